// What fennaway-cli tells a user on the terminal: every message names its
// file and explains itself in English, an edit that writes something other
// than what was asked says so on one line, help and version answer at once,
// and info describes how the picture is stored. The exit status is what
// scripts go by: 0 done (adjustments stated), 1 not done, 2 usage.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "cli_run.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::fixture;
using test::q;
using test::run;
using test::runCli;
using test::tempDir;

// Matches whole lines only: getline drops each '\n', so a line must equal `line` exactly, and a
// trailing '\r' or extra text makes it fail. Empty text gives false.
bool hasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l == line) return true;
  return false;
}

// Each case runs the CLI once and checks the exit status plus one complete stderr line, which
// holds the Japanese message with its English explanation in brackets.
TEST(CliMessages, EachProblemAndAdjustmentHasItsLineAndStatus) {
  const std::string dir = tempDir();
  // Gives the --date case a settings file with no keys in it.
  test::writeFile(dir + "/empty.ini", {});
  // photo.png is a real PNG, so decode fails at the start-of-image check rather than at reading;
  // the ASSERT stops the test if the conversion cannot run.
  ASSERT_EQ(run("convert-im6.q16 -size 40x30 xc:red " + q(dir + "/photo.png")), 0);
  const std::string in = fixture("s2x2_320x240.jpg");  // 16 x 16 MCUs
  const std::string odd = fixture("s2x2_127x93.jpg");  // partial MCUs at both edges
  const std::string out = dir + "/out.jpg";
  struct Case {
    std::string args;
    int status;
    std::string line;  // a whole line of stderr
  };
  // The stated adjustments follow 16-pixel blocks. Crop start 45,50 drops to 32,48 and the size
  // stays. Crop 100x100 at 256,192 clips to 320-256 by 240-192, which is 64x48. With --block-unit,
  // 250 drops to 240, 100x20 cuts to 96x16, then clips to 80x16. For 127x93, whole blocks are 112
  // and 80 pixels. A 90° turn trims only the bottom and gives 80x127, while a 180° turn trims both
  // edges and gives 112x80.
  const Case cases[] = {
      {"info " + q(dir + "/missing.jpg"), 1,
       "fennaway-cli: " + dir + "/missing.jpg: 読めません (cannot read the file: No such file or directory)"},
      {"info " + q(dir), 1, "fennaway-cli: " + dir + ": 読めません (cannot read the file: Is a directory)"},
      {"decode " + q(dir + "/photo.png") + " " + q(dir + "/o.bmp"), 1,
       "fennaway-cli: " + dir + "/photo.png: 画像データの開始マークがみつかりません (not a JPEG file: no start-of-image marker)"},
      {"edit " + q(in) + " " + q(out) + " --crop 400,0,10,10 --overwrite", 1,
       "fennaway-cli: " + in + ": 変換エラー：18 (nothing left to write: empty picture or a crop outside it)"},
      {"edit " + q(in) + " " + q(dir + "/none/out.jpg") + " --grey", 1,
       "fennaway-cli: " + dir + "/none/out.jpg: 書き込みできません。 (cannot write the file: cannot create a file in " +
           dir + "/none: No such file or directory)"},
      {"edit " + q(in) + " " + q(out) + " --crop 45,50,101,77 --overwrite", 0,
       "fennaway-cli: " + in + ": crop 101x77+45+50 writes 101x77+32+48 (start moved onto the 16x16 block grid)"},
      {"edit " + q(in) + " " + q(out) + " --crop 256,192,100,100 --overwrite", 0,
       "fennaway-cli: " + in + ": crop 100x100+256+192 writes 64x48+256+192 (clipped at the picture's edge)"},
      {"edit " + q(in) + " " + q(out) + " --crop 250,0,100,20 --block-unit --overwrite", 0,
       "fennaway-cli: " + in + ": crop 100x20+250+0 writes 80x16+240+0 (start moved onto the 16x16 block grid, "
       "size cut to whole blocks, clipped at the picture's edge)"},
      {"edit " + q(in) + " " + q(out) + " --cutoff 1:1 --overwrite", 0,
       "fennaway-cli: " + in + ": cut-off 1:1 of 320x240 writes 240x240+48+0"},
      {"edit " + q(odd) + " " + q(out) + " --rotate 90 --overwrite", 0,
       "fennaway-cli: " + odd + ": 原画の下端が切り取られます (the partial blocks of the bottom edge are cut off: "
       "127x93 becomes 80x127)"},
      {"edit " + q(odd) + " " + q(out) + " --rotate 180 --overwrite", 0,
       "fennaway-cli: " + odd + ": 原画の右端と下端が切り取られます (the partial blocks of the right and bottom edges "
       "are cut off: 127x93 becomes 112x80)"},
      {"edit " + q(in) + " " + q(out) + " --date --overwrite --ini " + q(dir + "/empty.ini"), 0,
       "fennaway-cli: " + in + ": 日付情報がありません。 (the picture has no Exif date; saved without it)"},
      {"edit " + q(in), 2, "fennaway-cli edit: needs an input and an output file"},
  };
  // The args and the full stderr are streamed into each failure message, so a mismatch shows which
  // run failed and what it printed.
  for (const Case& c : cases) {
    const test::CliRun r = runCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_TRUE(hasLine(r.err, c.line)) << c.args << "\n" << r.err;
  }
  // A picture whose edges fall on the grid is turned without a word.
  const test::CliRun whole = runCli("edit " + q(in) + " " + q(out) + " --rotate 90 --overwrite");
  // 320x240 splits into whole blocks, so a turn needs no adjustment and stderr must be empty, not
  // just free of one line.
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.err, "");
}

// The trimmed sizes the lines above state are those jpegtran writes.
TEST(CliMessages, StatedTurnSizesAreTheWrittenOnes) {
  // Our output and jpegtran's -trim output of the same turn are measured by identify; the trailing
  // "-" makes identify read the piped JPEG from stdin.
  const std::string dir = tempDir();
  const std::string odd = fixture("s2x2_127x93.jpg");
  for (const char* turn : {"90", "180"}) {
    ASSERT_EQ(runCli("edit " + q(odd) + " " + q(dir + "/t.jpg") + " --overwrite --rotate " + turn).status, 0);
    std::string ours, theirs;
    run("identify-im6.q16 -format %wx%h " + q(dir + "/t.jpg"), &ours);
    run(std::string("jpegtran -trim -rotate ") + turn + " " + q(odd) + " | identify-im6.q16 -format %wx%h -",
        &theirs);
    EXPECT_EQ(ours, theirs) << turn;
    // Pins both sizes to the numbers stated in the messages of the first test.
    EXPECT_EQ(ours, std::string(turn) == "90" ? "80x127" : "112x80");
  }
}

TEST(CliMessages, HelpAndVersion) {
  // The expected version comes from the project() line of the build file, so the test needs no
  // edit when the version changes.
  std::ifstream cmake(std::string(FNW_SOURCE_DIR) + "/CMakeLists.txt");
  std::stringstream text;
  text << cmake.rdbuf();
  std::smatch m;
  const std::string all = text.str();
  // Captures the digits and dots after VERSION; the ASSERT stops here if that line is absent.
  ASSERT_TRUE(std::regex_search(all, m, std::regex(R"(project\(Fennaway VERSION ([0-9.]+))")));
  const test::CliRun version = runCli("--version");
  EXPECT_EQ(version.status, 0);
  // The version goes to stdout as exactly one line, with nothing before or after it.
  EXPECT_EQ(version.out, "fennaway-cli " + m[1].str() + "\n");

  struct Case {
    const char* command;
    // An empty line means only the usage prefix is checked for that command.
    const char* line;  // one of its flag lines, words included
  };
  const Case cases[] = {
      {"edit", "  [--auto-rotate]                       turn upright as the Exif orientation says"},
      {"batch", "  [--jobs N]                            pictures worked on at once"},
      {"split", "  [--divisions N]                       divide into N equal parts (for every --line)"},
      {"holes", "  [--sensitivity N]                     hole detection sensitivity 1..255"},
      {"verify", "  [--block-unit]                        round the crop's size down to whole blocks"},
      {"thumb", "  [--no-autorotate]                     keep the thumbnail as stored"},
      {"info", ""},
      {"decode", ""},
      {"settings", "  [--ini PATH]                          the settings file to read"},
  };
  // The stray "x" before --help stands in the place of a real argument, so help must win over both
  // the position of --help and the missing arguments.
  for (const Case& c : cases) {
    // --help wins wherever it stands, and over missing arguments.
    const test::CliRun r = runCli(std::string(c.command) + " x --help");
    EXPECT_EQ(r.status, 0) << c.command;
    // rfind with position 0 equals 0 only when stdout begins with the usage prefix.
    EXPECT_EQ(r.out.rfind(std::string("usage: fennaway-cli ") + c.command + " ", 0), 0u) << r.out;
    if (*c.line) {
      EXPECT_TRUE(hasLine(r.out, c.line)) << c.command << "\n" << r.out;
    }
    // Help is written to stdout alone.
    EXPECT_EQ(r.err, "") << c.command;
  }
  // The save flags, shared by batch and split, are listed one by one.
  EXPECT_TRUE(hasLine(runCli("split --help").out,
                      "  [--progressive]                       write a progressive JPEG (edit: or --baseline; else as the source)"));
}

TEST(CliMessages, SplitDivisionsCountWhereverTheyStand) {
  const std::string dir = tempDir();
  const std::string in = fixture("s2x2_320x240.jpg");
  // Each run writes into its own folder. The returned text lists the sorted file names plus one
  // md5 of all their bytes, concatenated in that order, so equal strings mean the same files with
  // the same contents.
  const auto pieces = [&](const std::string& name, const std::string& flags) {
    const std::string outDir = dir + "/" + name;
    run("mkdir -p " + q(outDir));
    EXPECT_EQ(runCli("split " + q(in) + " " + q(outDir + "/p.jpg") + " --no-html " + flags).status, 0)
        << flags;
    std::string list;
    run("cd " + q(outDir) + " && find . -type f | sort && find . -type f | sort | xargs cat | md5sum", &list);
    return list;
  };
  const std::string before = pieces("before", "--divisions 4 --line x=100");
  const std::string after = pieces("after", "--line x=100 --divisions 4");
  const std::string none = pieces("none", "--line x=100");
  // The order of --divisions and --line does not change the pieces.
  EXPECT_EQ(after, before);
  // Without --divisions the pieces differ, so the flag really is applied in both orders.
  EXPECT_NE(after, none);
}

TEST(CliMessages, InfoDescribesHowThePictureIsStored) {
  const std::string dir = tempDir();
  // A 4:2:0 progressive picture with an Exif thumbnail and an orientation.
  const std::string photo = dir + "/photo.jpg";
  // Builds the sample: a copy of the progressive fixture, with a thumbnail encoded by cjpeg and
  // embedded by exiftool along with Orientation written as the raw number 6. The && chain makes
  // any failing step fail the ASSERT.
  ASSERT_EQ(run("cp " + q(fixture("s2x2_prog.jpg")) + " " + q(photo) +
                " && cjpeg -quality 70 -outfile " + q(dir + "/t.jpg") + " " + q(fixture("src_127x93.ppm")) +
                " && exiftool -q -overwrite_original -Orientation#=6 '-ThumbnailImage<=" + dir + "/t.jpg' " +
                q(photo)),
            0);
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  // The photo's thumbnail line is left out here because its byte count is checked after the loop.
  const Case cases[] = {
      {photo,
       {"sampling: 4:2:0 (2x2,1x1,1x1)", "coding: progressive, optimised Huffman tables, no restart markers",
        "orientation: 6 (turn 90° clockwise to view)", "icc profile: none"}},
      {fixture("grey_127x93.jpg"),
       {"sampling: greyscale (1x1)", "coding: sequential, standard Huffman tables, no restart markers",
        "orientation: none", "exif thumbnail: none", "icc profile: none"}},
      {fixture("s2x1_rst1.jpg"),
       {"sampling: 4:2:2 (2x1,1x1,1x1)", "coding: sequential, standard Huffman tables, restart markers every 8 MCUs"}},
  };
  for (const Case& c : cases) {
    const test::CliRun r = runCli("info " + q(c.file));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& line : c.lines) EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;
    // Opening with ios::ate puts the position at the end, so tellg gives the file's size in bytes.
    std::ifstream f(c.file, std::ios::binary | std::ios::ate);
    EXPECT_TRUE(hasLine(r.out, "file size: " + std::to_string(f.tellg()) + " bytes")) << r.out;
  }
  const test::CliRun r = runCli("info " + q(photo));
  std::string thumbLength;
  // exiftool -b writes the thumbnail's raw bytes, and wc -c counts them.
  run("exiftool -b -ThumbnailImage " + q(photo) + " | wc -c", &thumbLength);
  // stoi skips wc's padding and newline, and to_string gives the plain number the info line must
  // show.
  EXPECT_TRUE(hasLine(r.out, "exif thumbnail: yes, " + std::to_string(std::stoi(thumbLength)) + " bytes"))
      << r.out;
}

}  // namespace
}  // namespace fnw
