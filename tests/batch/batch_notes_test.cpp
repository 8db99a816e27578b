// fennaway-cli batch says on stderr what edit says of a file whose output
// differs from what was asked, one line per file and adjustment, while the
// log on stdout stays the window's word for word.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "../ops/cli_run.h"
#include "test_support.h"

namespace fnw::batch {
namespace {

namespace fs = std::filesystem;
using test::fixture;
using test::q;
using test::runCli;
using test::tempDir;

// The ICC profile note of edit, after the file name.
constexpr const char* kIccNote =
    "note: the ICC colour profile was not kept, so the picture may look different; "
    "--keep icc keeps it";

TEST(BatchNotes, AdjustmentsOnStderrLogUnchanged) {
  const std::string dir = tempDir();
  const std::string ini = dir + "/none.ini";
  std::ofstream(ini) << "";  // the defaults, not the user's settings
  // The same picture with an ICC profile, made as the --keep icc test makes it.
  const std::string icc = dir + "/icc.jpg";
  ASSERT_EQ(test::run("convert-im6.q16 " + q(fixture("s2x2_127x93.jpg")) +
                      " -profile /usr/share/color/icc/ghostscript/srgb.icc " + q(icc)),
            0);
  const std::string noDate = std::string("日付情報がありません。");
  const std::string moved = "切り抜き位置を移動しました。";
  struct Case {
    const char* flags;
    bool withIcc;          // the input is the picture with a profile
    std::string stderrLine;  // after "fennaway-cli: IN/a.jpg: "; empty: nothing said
    std::string log;       // stdout, as the log was before these lines existed
    bool editSaysSame;     // edit prints the very line for the same flags (among its others)
  } cases[] = {
      {"--crop 16,16,64,48", false, "", "1. a.jpg  \n", false},
      {"--crop 8,8,64,48", false,
       "crop 64x48+8+8 writes 64x48+0+0 (start moved onto the 16x16 block grid)",
       "1. a.jpg " + moved + " \n", true},
      // Edit clips a crop that sticks out; the batch moves it back in first.
      {"--crop 96,0,64,48", false,
       "crop 64x48+96+0 writes 64x48+48+0 (moved back inside the picture, start moved onto "
       "the 16x16 block grid)",
       "1. a.jpg " + moved + moved + " \n", false},
      {"--crop 0,0,40,40 --block-unit", false,
       "crop 40x40+0+0 writes 32x32+0+0 (size cut to whole blocks)", "1. a.jpg  \n", true},
      {"--cutoff 1:1", false, "cut-off 1:1 of 127x93 writes 93x93+16+0", "1. a.jpg  \n", true},
      {"--rotate 90", false, "TURN", "1. a.jpg  \n", true},
      {"--date", false, noDate + " (the picture has no Exif date; saved without it)",
       "1. a.jpg " + noDate + " \n", true},
      {"--keep exif", true, kIccNote, "1. a.jpg  \n", false},
      {"--keep exif,icc", true, "", "1. a.jpg  \n", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const std::string in = dir + "/in" + std::to_string(n);
    const std::string out = dir + "/out" + std::to_string(n++);
    fs::create_directories(in);
    fs::copy_file(c.withIcc ? icc : fixture("s2x2_127x93.jpg"), in + "/a.jpg");
    const test::CliRun r = runCli("batch " + q(in) + " " + q(out) + " --ini " + q(ini) +
                                  " --jobs 2 " + c.flags);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.log + "--- 終了 ---\n");
    const std::string prefix = "fennaway-cli: " + in + "/a.jpg: ";
    if (c.stderrLine.empty()) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    if (c.stderrLine == "TURN") {
      // The window's edge note, then the sizes: 127x93 loses its 13 rows of
      // partial blocks at the bottom, which a quarter turn makes a side.
      EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
      EXPECT_NE(r.err.find("127x93 becomes 80x127)\n"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    } else {
      EXPECT_EQ(r.err, prefix + c.stderrLine + "\n");
    }
    if (c.editSaysSame) {
      const test::CliRun edit =
          runCli("edit " + q(in + "/a.jpg") + " " + q(out + "/edit.jpg") + " --ini " + q(ini) +
                 " " + c.flags);
      EXPECT_EQ(edit.status, 0) << edit.err;
      EXPECT_NE(edit.err.find(r.err), std::string::npos) << edit.err;
    }
  }
}

// Several files on several workers: every file's line comes out whole and
// once, whatever order the workers finish in.
TEST(BatchNotes, LinesStayWholeOnSeveralWorkers) {
  const std::string dir = tempDir();
  const std::string in = dir + "/in", out = dir + "/out";
  fs::create_directories(in);
  constexpr int kFiles = 12;
  std::string log;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".jpg";
    fs::copy_file(fixture("s2x2_127x93.jpg"), in + "/" + name);
    log += std::to_string(i + 1) + ". " + name + "  \n";
  }
  const std::string ini = dir + "/none.ini";
  std::ofstream(ini) << "";
  const test::CliRun r = runCli("batch " + q(in) + " " + q(out) + " --ini " + q(ini) +
                                " --jobs 4 --cutoff 1:1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, log + "--- 終了 ---\n");
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".jpg";
    const std::string line =
        "fennaway-cli: " + in + "/" + name + ": cut-off 1:1 of 127x93 writes 93x93+16+0\n";
    const std::size_t at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << name << "\n" << r.err;
    EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << name;
  }
  EXPECT_EQ(static_cast<int>(std::count(r.err.begin(), r.err.end(), '\n')), kFiles);
}

}  // namespace
}  // namespace fnw::batch
