/*
 * Tests how settings are read from an INI document, repaired, and written back, and how whole
 * settings files are loaded and saved. readSettings fills a Settings from a document, using the
 * given start folder as the folder default. storeSettings writes every saved key into a document.
 * LoadSettings and SaveSettings wrap these around a file path and report problems through an
 * optional string. Several tests drop to an ordinary user, so that file modes and pipes act as
 * they would for a user.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <vector>
#include <string>

#include "settings/ini_file.h"
#include "settings/settings_store.h"
#include "test_support.h"

namespace fnw::settings {
namespace {

// What a save writes for every key after the given file text is loaded.
IniDocument reloaded(const std::string& iniText) {
  // "/start" plays the folder current at start-up, which SrcDir and DstDir take when the file has
  // none.
  Settings s = readSettings(IniDocument::parse(iniText), "/start");
  // The "\n" passed here sets the line end, so the expected texts below use "\n".
  IniDocument out("\n");
  storeSettings(s, out);
  return out;
}

std::string fileText(const std::string& path) {
  const auto bytes = test::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Keys appear in the order storeSettings writes them, with the folder keys showing "/start".
// TNUseRsInt is absent.
const char* const kDefaultFile =
    "[Fnwy]\n"
    "MFTop=0\nMFLeft=0\nMFBottom=460\nMFRight=640\n"
    "DTTop=0\nDTLeft=0\nDTBottom=150\nDTRight=200\n"
    "MFMaxim=0\nToolPos=1\nSpltPos=440\n"
    "SrcDir=/start\nDstDir=/start\nDirTree=\nHoleList=\nMCCb=0\nMCCr=0\n"
    "CropX=0,32,64,96,128\nCropY=0,32,64,96,128\n"
    "CropW=320,768,640,800,1024\nCropH=240,512,480,600,768\n"
    "[User]\n"
    "JpegExt=jpg\nHtmlExt=htm\nImgDir=img\nHtml=1\nProgress=0\nOptimize=0\nLineRST=0\n"
    "FixSize=0\nFixedWidth=1024\nFixedHeight=768\nMgnColor=FFFFFF\nFHTH=200\n"
    "Comment=0\nExif=0\nEtcMark=0\nSaveOption=0\nSuccessive=1\nInsTrnBG=0\n"
    "Sorting=1\n"
    "DateSize=3\nDateOrigin=3\nDateOffsetX=3\nDateOffsetY=3\nDateFrame=0\nDateFrmWidth=0\n"
    "DateTall=0\nDateBold=0\nDatePercent=1\nDateColor=ffcc00\nBGColor=808080\n"
    "InitOper=0\nInitScale=0\nInitCrop=1\nTrpPos=0\nShowPopup=1\nAutoRotate=1\n"
    "ShowExtension=1\nResetExifOrient=0\nKeepThumbnail=0\n"
    "[Batch]\n"
    "SrcDir=/start\nDstDir=/start\nSuffix=\nOption=3584\n";

// TNUseRsInt still reads as 1 though it is never written. contrastColour is derived from BGColor
// 808080 and comes out white.
TEST(SettingsStore, EmptyFileGivesDefaultsWrittenInSaveOrder) {
  EXPECT_EQ(reloaded("").text(), kDefaultFile);
  const Settings s = readSettings(IniDocument(), "/start");
  EXPECT_EQ(s.TNUseRsInt, 1);
  EXPECT_EQ(s.contrastColour, 0xFFFFFFu);
}

// Each case is a one-key file. The written value shows the repair: a kept value stays, and one out
// of range takes a fixed value, usually the default. Examples: ToolPos keeps 1 to 4, and MCCb
// keeps -128 but 128 becomes 0. MgnColor keeps the low 24 bits of "1ABCDEF", yet BGColor "1000000"
// falls back to 808080. Unreadable hex gives 000000.
TEST(SettingsStore, ValuesAreRepairedAfterReading) {
  struct Case {
    const char* section;
    const char* key;
    const char* stored;
    const char* written;
  } cases[] = {
      {"Fnwy", "ToolPos", "0", "1"},          {"Fnwy", "ToolPos", "4", "4"},
      {"Fnwy", "ToolPos", "5", "1"},          {"Fnwy", "MFMaxim", "-1", "1"},
      {"Fnwy", "SpltPos", "-300", "-300"},    {"Fnwy", "MCCb", "-128", "-128"},
      {"Fnwy", "MCCb", "128", "0"},           {"Fnwy", "MCCr", "-129", "0"},
      {"User", "Html", "0", "0"},             {"User", "Progress", "7", "1"},
      {"User", "FixedWidth", "0", "1024"},    {"User", "FixedWidth", "30000", "30000"},
      {"User", "FixedHeight", "30001", "768"},{"User", "FHTH", "0", "200"},
      {"User", "FHTH", "255", "255"},         {"User", "FHTH", "256", "200"},
      {"User", "DateSize", "0", "3"},         {"User", "DateSize", "10", "10"},
      {"User", "DateSize", "11", "3"},        {"User", "DateOffsetY", "10", "10"},
      // Above 10 the value is taken as sixteenths first: 11 / 16 is 0.
      {"User", "DateOffsetY", "11", "0"},     {"User", "DateOffsetY", "170", "10"},
      {"User", "DateOffsetY", "-1", "3"},     {"User", "DateOrigin", "6", "2"},
      {"User", "DateOrigin", "-1", "3"},      {"User", "DateFrame", "4", "1"},
      {"User", "DateFrame", "-2", "2"},       {"User", "DateFrmWidth", "3", "0"},
      {"User", "DateFrmWidth", "-7", "-7"},   {"User", "MgnColor", "1ABCDEF", "ABCDEF"},
      {"User", "DateColor", "ABCDEF", "abcdef"},
      {"User", "BGColor", "FFFFFF", "FFFFFF"},{"User", "BGColor", "1000000", "808080"},
      {"User", "BGColor", "zz", "000000"},    {"User", "DateColor", "", "000000"},
      {"User", "InitOper", "5", "5"},         {"User", "InitOper", "6", "0"},
      {"User", "InitScale", "8", "8"},        {"User", "InitScale", "-1", "0"},
      {"User", "TrpPos", "3", "3"},           {"User", "TrpPos", "4", "0"},
      {"User", "HtmlExt", "HTML", "HTML"},    {"User", "HtmlExt", "xhtml", "htm"},
      {"User", "JpegExt", "JpE", "JpE"},      {"User", "JpegExt", "", "jpg"},
      {"Batch", "Option", "12345", "12345"},  {"Batch", "Suffix", "_s", "_s"},
      {"Fnwy", "CropH", "", "-1,-1,-1,-1,-1"},
  };
  for (const auto& c : cases) {
    const std::string ini = std::string("[") + c.section + "]\n" + c.key + "=" + c.stored + "\n";
    EXPECT_EQ(reloaded(ini).getString(c.section, c.key, "?"), c.written) << c.key << "=" << c.stored;
  }
}

// MFBottom is at least MFTop + 256 (10 + 256 = 266), and MFRight at least MFLeft + 256, so 300
// passes with MFLeft -40. DTBottom is at least DTTop + 128 (-20 + 128 = 108), and DTRight at least
// DTLeft + 128 (50 + 128 = 178).
TEST(SettingsStore, WindowSizesHaveFloors) {
  auto out = reloaded(
      "[Fnwy]\nMFTop=10\nMFBottom=265\nMFLeft=-40\nMFRight=300\n"
      "DTTop=-20\nDTBottom=100\nDTLeft=50\nDTRight=100\n");
  EXPECT_EQ(out.getInt("Fnwy", "MFBottom", 0), 266);
  EXPECT_EQ(out.getInt("Fnwy", "MFRight", 0), 300);
  EXPECT_EQ(out.getInt("Fnwy", "DTBottom", 0), 108);
  EXPECT_EQ(out.getInt("Fnwy", "DTRight", 0), 178);
  // A floor beyond the integer range stops at its end instead of wrapping.
  EXPECT_EQ(reloaded("[Fnwy]\nMFLeft=2147483600\n").getInt("Fnwy", "MFRight", 0), 2147483647);
}

// The colour holds red in the low byte. Per the cases, a luma above 200 gives black and 200 or
// below gives white.
TEST(SettingsStore, ContrastColourFollowsLumaOfWindowsColour) {
  EXPECT_EQ(ContrastColour(0xFFFFFF), 0x000000u);
  EXPECT_EQ(ContrastColour(0x808080), 0xFFFFFFu);  // luma 128
  EXPECT_EQ(ContrastColour(0xC8C8C8), 0xFFFFFFu);  // luma 200 is not above 200
  EXPECT_EQ(ContrastColour(0xC9C9C9), 0x000000u);
  // Red sits in the low byte: red + green is light, blue + green is not.
  EXPECT_EQ(ContrastColour(0x00FFFF), 0x000000u);  // luma 226
  EXPECT_EQ(ContrastColour(0xFFFF00), 0xFFFFFFu);  // luma 178
  // readSettings sets contrastColour from BGColor: white FFFFFF gives black 0.
  EXPECT_EQ(readSettings(IniDocument::parse("[User]\nBGColor=FFFFFF\n"), "").contrastColour, 0u);
}

// Loading repairs MFRight to 100 + 256 = 356. The save keeps "[Mine]", the unknown key and the
// hand-written TNUseRsInt line where they are, and adds new User keys after "Unknown=x".
TEST(SettingsStore, SaveKeepsTheRestOfTheFileAndRoundTrips) {
  const std::string path = test::tempDir() + "/Fennaway.ini";
  const std::string hand =
      "[Mine]\r\nA=1\r\n[User]\r\nTNUseRsInt=0\r\nUnknown=x\r\n[Fnwy]\r\nMFLeft=100\r\nMFRight=200\r\n";
  test::writeFile(path, std::vector<uint8_t>(hand.begin(), hand.end()));

  Settings s;
  LoadSettings(s, path, "/start");
  EXPECT_EQ(s.TNUseRsInt, 0);
  EXPECT_EQ(s.MFRight, 356);
  s.CropW = {100, 200, -1, -1, -1};
  s.Batch.Suffix = "_x";
  std::string error;
  ASSERT_TRUE(SaveSettings(s, path, &error)) << error;

  const std::string text = fileText(path);
  EXPECT_EQ(text.rfind("[Mine]\r\nA=1\r\n[User]\r\nTNUseRsInt=0\r\nUnknown=x\r\nJpegExt=jpg\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("[Fnwy]\r\nMFLeft=100\r\nMFRight=356\r\nMFTop=0\r\n"), std::string::npos) << text;

  // Reloading with another start folder must give the same stored text, because the saved SrcDir
  // and DstDir now come from the file.
  Settings again;
  LoadSettings(again, path, "/elsewhere");
  IniDocument first("\n"), second("\n");
  storeSettings(s, first);
  storeSettings(again, second);
  EXPECT_EQ(first.text(), second.text());
}

// TNUseRsInt is left out even when it differs from its default of 1.
TEST(SettingsStore, TNUseRsIntIsNeverWritten) {
  const std::string path = test::tempDir() + "/Fennaway.ini";
  Settings s;
  s.TNUseRsInt = 0;
  ASSERT_TRUE(SaveSettings(s, path));
  EXPECT_EQ(fileText(path).find("TNUseRsInt"), std::string::npos);
}

// Saves into a missing folder, or onto a path that is a folder, fail and say why.
TEST(SettingsStore, SaveFailuresAreReportedAndHarmNothing) {
  const std::string dir = test::tempDir();
  Settings s;
  std::string error;
  EXPECT_FALSE(SaveSettings(s, dir + "/missing/Fennaway.ini", &error));
  EXPECT_FALSE(error.empty());

  std::filesystem::create_directory(dir + "/dir.ini");
  error.clear();
  EXPECT_FALSE(SaveSettings(s, dir + "/dir.ini", &error));
  EXPECT_FALSE(error.empty());

  // A folder name holding a line break must not plant keys in the file; the
  // other keys are still saved and the omission is reported.
  const std::string path = dir + "/Fennaway.ini";
  s.DirTree = "/photos\r\n[User]\r\nFHTH=1";
  s.FHTH = 42;
  error.clear();
  // Only the DirTree key is refused, and the error names it. The planted "FHTH=1" never reaches
  // the file, so the reload reads 42 and an empty DirTree.
  EXPECT_FALSE(SaveSettings(s, path, &error));
  EXPECT_NE(error.find("DirTree"), std::string::npos) << error;
  Settings back;
  LoadSettings(back, path, "/start");
  EXPECT_EQ(back.FHTH, 42);
  EXPECT_EQ(back.DirTree, "");
}

// A settings file is small. One above the limit is not read (the defaults
// apply and the user is told), and it is kept as it is: neither a save nor a
// single key replaces it. One at the limit is an ordinary file.
TEST(SettingsStore, FileAboveTheSizeLimitIsRefusedAndKept) {
  const std::string head = "[User]\r\nProgress=1\r\n";
  // The limit itself must load and save. One byte more must be refused, and every route must leave
  // its bytes as they are.
  for (const std::size_t size : {kMaxIniBytes, kMaxIniBytes + 1}) {
    const bool refused = size > kMaxIniBytes;
    SCOPED_TRACE(size);
    const std::string path = test::tempDir() + "/Fennaway.ini";
    // The text is padded with newlines to exactly `size` bytes, with Progress=1 at the top as a
    // marker.
    std::string text = head + std::string(size - head.size(), '\n');
    test::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));

    Settings s;
    std::string problem;
    // LoadSettings returns false only when the file is refused. Progress then keeps its default 0,
    // while SrcDir takes the start folder in both runs.
    EXPECT_EQ(LoadSettings(s, path, "/start", &problem), !refused);
    EXPECT_EQ(s.Progress, refused ? 0 : 1);
    EXPECT_EQ(s.SrcDir, "/start");
    if (refused) {
      EXPECT_EQ(problem.rfind("大きすぎて読めません\n" + path + ": ", 0), 0u) << problem;
      std::string error;
      EXPECT_FALSE(SaveSettings(s, path, &error));
      EXPECT_FALSE(error.empty());
      // A single-key write is refused as well. The file text is then compared byte for byte.
      EXPECT_FALSE(writePrivateProfileString("User", "Progress", "0", path, &error));
      EXPECT_EQ(fileText(path), text);
    } else {
      EXPECT_TRUE(problem.empty());
      EXPECT_TRUE(SaveSettings(s, path));
    }
  }
}

// Making the file read-only is how a user freezes the settings: a save as
// that user fails with the reason and leaves the file as it was, though the
// folder would allow the rename. A writable file is saved as before.
TEST(SettingsStore, ReadOnlyFileIsNotRewritten) {
  const std::string before = "[User]\r\nProgress=1\r\n";
  // 0444 is the frozen file, and 0644 a control run that must save normally.
  for (const mode_t mode : {mode_t{0444}, mode_t{0644}}) {
    const bool readOnly = mode == 0444;
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    const std::string dir = test::tempDir();
    const std::string path = dir + "/Fennaway.ini";
    test::writeFile(path, std::vector<uint8_t>(before.begin(), before.end()));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    test::handToOrdinaryUser(dir);
    test::handToOrdinaryUser(path);
    // Status codes: 1 means the load missed Progress=1, 0 a save, 10 a failure naming "Permission
    // denied", and 2 any other failure.
    const int status = test::runAsOrdinaryUser([&] {
      Settings s;
      LoadSettings(s, path, "/start");
      if (s.Progress != 1) return 1;
      s.Progress = 0;
      std::string error;
      if (SaveSettings(s, path, &error)) return 0;
      return error.find("Permission denied") != std::string::npos ? 10 : 2;
    });
    EXPECT_EQ(status, readOnly ? 10 : 0);
    const std::string after = fileText(path);
    if (readOnly) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_NE(after.find("Progress=0"), std::string::npos) << after;
    }
    // After either run the folder holds only the settings file, with no leftover file from the
    // save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  }
}

// A pipe named as the settings file is neither waited on nor replaced: the
// defaults apply, silently as for any unreadable file, and a save refuses.
TEST(SettingsStore, PipeIsNeitherReadNorReplaced) {
  const std::string dir = test::tempDir();
  const std::string path = dir + "/Fennaway.ini";
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  test::handToOrdinaryUser(dir);
  test::handToOrdinaryUser(path);
  // Status 0 requires that the load succeeded with defaults (MFRight 640) and that the save was
  // refused. 1 and 2 mark the other outcomes.
  const int status = test::runAsOrdinaryUser(
      [&] {
        Settings s;
        std::string problem;
        if (!LoadSettings(s, path, "/start", &problem) || s.MFRight != 640) return 1;
        return SaveSettings(s, path) ? 2 : 0;
      },
      10);
  EXPECT_EQ(status, 0);
  struct stat st {};
  // The path must still be a pipe, not a regular file written over it.
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace fnw::settings
