#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "test_support.h"

namespace fnw::test {
namespace {

// Runs `fennaway-cli settings` on an INI file holding `iniText`; returns the
// printed keys as "Section/Key" -> value.
std::map<std::string, std::string> cliSettings(const std::string& iniText, std::string* raw = nullptr) {
  const std::string path = tempDir() + "/Fennaway.ini";
  writeFile(path, std::vector<uint8_t>(iniText.begin(), iniText.end()));
  std::string out;
  EXPECT_EQ(run(std::string(FNW_CLI_PATH) + " settings --ini '" + path + "'", &out), 0);
  if (raw) *raw = out;
  std::map<std::string, std::string> keys;
  std::istringstream lines(out);
  std::string line, section;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.front() == '[') {
      section = line.substr(1, line.size() - 2);
    } else if (auto eq = line.find('='); eq != std::string::npos) {
      keys[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return keys;
}

TEST(CliSettings, EdgeCasesAreRepairedAsWritten) {
  struct Case {
    const char* ini;
    const char* key;
    const char* written;
  } cases[] = {
      {"[Fnwy]\nMFLeft=100\nMFRight=200\n", "Fnwy/MFRight", "356"},
      {"[User]\nInitScale=8\n", "User/InitScale", "8"},
      {"[User]\nInitScale=3\n", "User/InitScale", "0"},
      {"[User]\nDateOffsetX=48\n", "User/DateOffsetX", "3"},
      {"[User]\nDateOffsetX=200\n", "User/DateOffsetX", "3"},
      {"[User]\nDateFrame=-1\n", "User/DateFrame", "0"},
      {"[User]\nDateFrmWidth=5\n", "User/DateFrmWidth", "2"},
      {"[User]\nDateFrmWidth=-2\n", "User/DateFrmWidth", "-2"},
      {"[Fnwy]\nCropW=100,-1,200\n", "Fnwy/CropW", "100,200,-1,-1,-1"},
      {"[User]\nJpegExt=JPEG\n", "User/JpegExt", "JPEG"},
      {"[User]\nJpegExt=png\n", "User/JpegExt", "jpg"},
      {"[User]\nBGColor=abcdef\n", "User/BGColor", "ABCDEF"},
      {"[User]\nMgnColor=00ff00\n", "User/MgnColor", "00FF00"},
      {"[User]\nDateColor=FF00AA\n", "User/DateColor", "ff00aa"},
      {"[user]\nfhth=12px\n", "User/FHTH", "12"},
  };
  for (const auto& c : cases) {
    auto keys = cliSettings(c.ini);
    EXPECT_EQ(keys[c.key], c.written) << c.ini;
  }
}

TEST(CliSettings, MissingFilePrintsEveryWrittenKeyWithDefaults) {
  const std::string dir = std::filesystem::canonical(tempDir()).string();
  std::string out;
  ASSERT_EQ(run("cd '" + dir + "' && " + FNW_CLI_PATH + " settings --ini '" + dir + "/none.ini'", &out), 0);
  auto keys = cliSettings("");
  EXPECT_EQ(keys.size(), 64u);  // 21 "Fnwy", 39 "User" (all but TNUseRsInt), 4 "Batch"
  EXPECT_EQ(keys.count("User/TNUseRsInt"), 0u);
  EXPECT_EQ(out.rfind("[Fnwy]\nMFTop=0\nMFLeft=0\nMFBottom=460\nMFRight=640\n", 0), 0u) << out;
  // Folders default to the folder current at start-up.
  EXPECT_NE(out.find("SrcDir=" + dir + "\nDstDir=" + dir + "\nDirTree=\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[Batch]\nSrcDir=" + dir + "\nDstDir=" + dir + "\nSuffix=\nOption=3584\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("DateColor=ffcc00\nBGColor=808080\n"), std::string::npos) << out;
}

TEST(CliSettings, RejectsUnknownArguments) {
  EXPECT_EQ(run(std::string(FNW_CLI_PATH) + " settings --bogus 2>/dev/null"), 2);
  EXPECT_EQ(run(std::string(FNW_CLI_PATH) + " settings --ini 2>/dev/null"), 2);
}

// Run by an ordinary user, a settings file that is a pipe or far too large
// is refused at once: the defaults are printed, a huge file is named with the
// reason, and both are left as they are. (The huge file is sparse: it costs
// no disk, but reading it used to take its size in memory several times.)
TEST(CliSettings, PipeAndHugeFileGiveTheDefaults) {
  const std::string dir = tempDir();
  handToOrdinaryUser(dir);
  const std::string fifo = dir + "/fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const std::string huge = dir + "/huge.ini";
  writeFile(huge, {'\n'});
  ASSERT_EQ(::truncate(huge.c_str(), off_t{100} << 20), 0);
  const std::string defaults = [] {
    std::string out;
    run(std::string("cd / && ") + FNW_CLI_PATH + " settings --ini /nonexistent/none.ini", &out);
    return out;
  }();
  struct Case {
    std::string path;
    const char* message;
  } cases[] = {{fifo, ""}, {huge, "大きすぎて読めません (file too large to read into memory: "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string errors = dir + "/errors";
    std::string out;
    EXPECT_EQ(run("cd / && timeout 20 " + asOrdinaryUser() + FNW_CLI_PATH + " settings --ini '" + c.path +
                      "' 2>'" + errors + "'",
                  &out),
              0);
    const auto err = readFile(errors);
    const std::string stderrText(err.begin(), err.end());
    const std::string start = *c.message ? "fennaway-cli: " + c.path + ": " + c.message : "";
    EXPECT_EQ(stderrText.rfind(start, 0), 0u) << stderrText;
    if (*c.message == '\0') {
      EXPECT_EQ(stderrText, "");
    }
    // The folder defaults follow the current folder, "/" in both runs.
    EXPECT_EQ(out, defaults);
  }
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::stat(huge.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, off_t{100} << 20);
}

}  // namespace
}  // namespace fnw::test
