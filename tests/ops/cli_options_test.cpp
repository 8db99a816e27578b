// fennaway-cli as a photographer's script uses it: the coding of the saved
// file, the overwrite rule, the date's style from the command line and the
// ICC profile. Each checked against what the written files really hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_run.h"
#include "codec/jpeg_segments.h"
#include "test_support.h"

namespace fnw {
namespace {

namespace fs = std::filesystem;
using test::fixture;
using test::q;
using test::readFile;
using test::run;
using test::runCli;
using test::tempDir;

// How a file is coded, read from its markers: SOF2 for progressive, any
// Huffman table other than the usual ones for optimised, DRI with a
// non-zero interval for restart markers.
struct Coding {
  bool progressive = false;
  bool optimised = false;
  bool restart = false;
};

Coding codingOf(const std::string& file) {
  // Code-length counts of the usual tables: DC and AC, luma (id 0) and chroma.
  static const std::vector<uint8_t> kUsual[2][2] = {
      {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
       {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
      {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
       {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}}};
  Coding c;
  for (const test::Segment& s : test::splitSegments(readFile(file))) {
    if (s.marker == 0xC2) c.progressive = true;
    if (s.marker == 0xDD && s.body.size() >= 2 && (s.body[0] | s.body[1]) != 0) c.restart = true;
    if (s.marker != 0xC4) continue;
    for (std::size_t p = 0; p + 17 <= s.body.size();) {
      const int cls = s.body[p] >> 4, id = s.body[p] & 15;
      const std::vector<uint8_t> counts(s.body.begin() + static_cast<long>(p + 1),
                                        s.body.begin() + static_cast<long>(p + 17));
      if (cls > 1 || id > 1 || counts != kUsual[cls][id]) c.optimised = true;
      std::size_t values = 0;
      for (uint8_t n : counts) values += n;
      p += 17 + values;
    }
  }
  return c;
}

std::string exiftoolTag(const std::string& file, const std::string& tag) {
  std::string out;
  run("exiftool -s -s -s '-" + tag + "' " + q(file), &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A turn without coding flags writes the file as its source was coded; each
// flag asks for the other way. The source's coding is read from the source
// with the same parser, and exiftool confirms the process of every output.
TEST(CliOptions, EditKeepsTheSourceCodingUnlessAFlagSaysOtherwise) {
  struct Case {
    const char* picture;
    const char* flags;
    Coding expected;
  } cases[] = {
      {"s2x2_prog.jpg", "", {true, true, false}},
      {"s2x2_prog.jpg", "--baseline --standard-tables", {false, false, false}},
      {"s2x2_opt.jpg", "", {false, true, false}},
      {"s2x2_opt.jpg", "--standard-tables", {false, false, false}},
      {"s2x2_rst1.jpg", "", {false, false, true}},
      {"s2x2_rst1.jpg", "--no-restart --progressive", {true, true, false}},
      {"s2x2_127x93.jpg", "", {false, false, false}},
      {"s2x2_127x93.jpg", "--optimize --restart", {false, true, true}},
  };
  const std::string dir = tempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.flags);
    const std::string src = fixture(c.picture), out = dir + "/o.jpg";
    if (!*c.flags) {
      // The fixture really is coded the way the case says of its source.
      const Coding source = codingOf(src);
      EXPECT_EQ(source.progressive, c.expected.progressive);
      EXPECT_EQ(source.optimised, c.expected.optimised);
      EXPECT_EQ(source.restart, c.expected.restart);
    }
    const test::CliRun r =
        runCli("edit " + q(src) + " " + q(out) + " --rotate 90 --overwrite " + c.flags);
    ASSERT_EQ(r.status, 0) << r.err;
    const Coding got = codingOf(out);
    EXPECT_EQ(got.progressive, c.expected.progressive);
    EXPECT_EQ(got.optimised, c.expected.optimised);
    EXPECT_EQ(got.restart, c.expected.restart);
    EXPECT_EQ(exiftoolTag(out, "EncodingProcess"),
              c.expected.progressive ? "Progressive DCT, Huffman coding" : "Baseline DCT, Huffman coding");
  }
  // A flag and its opposite together is a usage mistake.
  EXPECT_EQ(runCli("edit " + q(fixture("s2x2_prog.jpg")) + " " + q(dir + "/x.jpg") +
                   " --progressive --baseline")
                .status,
            2);
}

// edit and split replace nothing without --overwrite (standard input is no
// terminal here, so nobody is asked); batch leaves existing outputs alone
// and counts them at the end. The refused file keeps its bytes.
TEST(CliOptions, OneOverwriteRuleForEveryCommand) {
  const std::string dir = tempDir();
  const std::string src = fixture("s2x2_127x93.jpg");
  const std::string in = dir + "/in", outDir = dir + "/out";
  fs::create_directories(in);
  fs::copy_file(src, in + "/a.jpg");
  test::writeFile(dir + "/x.ini", {});
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  struct Case {
    std::string command;
    std::string existing;  // made before the run when not empty
    int status;
    std::string err;  // a part of stderr; empty: stderr is empty
  } cases[] = {
      {"edit " + q(src) + " " + q(dir + "/e.jpg") + " --invert", dir + "/e.jpg", 1,
       dir + "/e.jpg exists; use --overwrite to replace it"},
      {"edit " + q(src) + " " + q(dir + "/e.jpg") + " --invert --overwrite", dir + "/e.jpg", 0, ""},
      {"split " + q(src) + " " + q(dir + "/s.jpg") + " --line x=64 --no-html --img-dir ''", dir + "/s1.jpg", 1,
       "s1.jpg exists; use --overwrite to replace it"},
      {"split " + q(src) + " " + q(dir + "/s.jpg") + " --line x=64 --no-html --img-dir '' --overwrite",
       dir + "/s1.jpg", 0, ""},
      // The mirror cuts off the right edge's partial blocks, which batch says as edit does.
      {"batch " + q(in) + " " + q(outDir) + " --mirror h --ini " + q(dir + "/x.ini"), "", 0,
       "right edge are cut off: 127x93 becomes 112x93"},
      {"batch " + q(in) + " " + q(outDir) + " --mirror h --ini " + q(dir + "/x.ini"), "", 0,
       "skipped 1 file whose output exists; use --overwrite to replace them"},
      {"batch " + q(dir + "/none") + " " + q(dir + "/made") + " --ini " + q(dir + "/x.ini"), "", 1,
       "the input folder " + dir + "/none does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (!c.existing.empty()) test::writeFile(c.existing, old);
    const test::CliRun r = runCli(c.command + " </dev/null");
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    if (!c.existing.empty()) {
      EXPECT_EQ(readFile(c.existing) == old, c.status != 0);
    }
  }
  // A missing input folder makes no output folder either.
  EXPECT_FALSE(fs::exists(dir + "/made"));
}

// The date style flags give the very file a settings file with the same
// keys gives, in edit and in batch; wrong values are usage mistakes, and a
// settings file named but missing stops the run.
TEST(CliOptions, DateStyleFromTheCommandLine) {
  const std::string dir = tempDir();
  const std::string src = fixture("exif_o6_date.jpg");
  const std::string ini = dir + "/style.ini", empty = dir + "/empty.ini";
  const std::string text =
      "[User]\r\nDateSize=5\r\nDateOrigin=0\r\nDateOffsetX=2\r\nDateOffsetY=4\r\nDatePercent=0\r\n"
      "DateColor=00ff00\r\nDateFrame=1\r\nDateTall=1\r\nDateBold=1\r\n";
  test::writeFile(ini, std::vector<uint8_t>(text.begin(), text.end()));
  test::writeFile(empty, {});
  const std::string flags =
      "--date-size 5 --date-corner tl --date-offset 2,4 --date-percent off --date-colour 00FF00 "
      "--date-frame black --date-tall --date-bold";
  auto edit = [&](const std::string& out, const std::string& args) {
    return runCli("edit " + q(src) + " " + q(dir + "/" + out) + " --date " + args).status;
  };
  ASSERT_EQ(edit("by_ini.jpg", "--ini " + q(ini)), 0);
  ASSERT_EQ(edit("by_flags.jpg", "--ini " + q(empty) + " " + flags), 0);
  ASSERT_EQ(edit("plain.jpg", "--ini " + q(empty)), 0);
  EXPECT_EQ(readFile(dir + "/by_flags.jpg"), readFile(dir + "/by_ini.jpg"));
  EXPECT_NE(test::djpegPixels(dir + "/by_flags.jpg"), test::djpegPixels(dir + "/plain.jpg"));

  const std::string in = dir + "/in", outDir = dir + "/out";
  fs::create_directories(in);
  fs::copy_file(src, in + "/a.jpg");
  ASSERT_EQ(runCli("batch " + q(in) + " " + q(outDir) + " --date --ini " + q(empty) + " " + flags)
                .status,
            0);
  EXPECT_EQ(test::djpegPixels(outDir + "/a.jpg"), test::djpegPixels(dir + "/by_ini.jpg"));

  struct Bad {
    std::string args;
    int status;
    const char* err;
  } bad[] = {
      {"--date-colour 12345", 2, "six hex digits"},
      {"--date-colour 12345G", 2, "six hex digits"},
      {"--date-colour '#00FF00'", 2, "six hex digits"},
      {"--date-size 11", 2, "--date-size takes 1..10"},
      {"--date-size 0", 2, "--date-size takes 1..10"},
      {"--date-corner middle", 2, "--date-corner takes tl, tr, bl or br"},
      {"--date-offset 3", 2, "--date-offset takes X,Y"},
      {"--date-offset 1,11", 2, "--date-offset takes X,Y"},
      {"--date-percent yes", 2, "--date-percent takes on or off"},
      {"--date-frame red", 2, "--date-frame takes none, black or white"},
      {"--ini " + q(dir + "/missing.ini"), 1, "missing.ini cannot be read"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.args);
    const test::CliRun r = runCli("edit " + q(src) + " " + q(dir + "/bad.jpg") + " --date " + b.args);
    EXPECT_EQ(r.status, b.status);
    EXPECT_NE(r.err.find(b.err), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/bad.jpg"));
    const test::CliRun batch =
        runCli("batch " + q(in) + " " + q(dir + "/bad_out") + " --date " + b.args);
    EXPECT_EQ(batch.status, b.status);
    EXPECT_NE(batch.err.find(b.err), std::string::npos) << batch.err;
  }
}

// --keep icc keeps the ICC profile when the other segments go; a save that
// drops it says so once. exiftool reads the profile's description back.
TEST(CliOptions, KeepIccAndTheNoteWhenItIsDropped) {
  const std::string dir = tempDir();
  const std::string src = dir + "/icc.jpg";
  ASSERT_EQ(run("convert-im6.q16 " + q(fixture("s2x2_127x93.jpg")) +
                " -profile /usr/share/color/icc/ghostscript/srgb.icc " + q(src)),
            0);
  const std::string description = exiftoolTag(src, "ProfileDescription");
  ASSERT_FALSE(description.empty());
  struct Case {
    const char* keep;  // nullptr: no --keep flag
    bool kept;
  } cases[] = {
      {nullptr, true}, {"icc", true}, {"exif,icc", true}, {"other", true},
      {"''", false},   {"exif,comment", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep ? c.keep : "(none)");
    const std::string out = dir + "/o.jpg";
    const test::CliRun r = runCli("edit " + q(src) + " " + q(out) + " --rotate 180 --overwrite" +
                                  (c.keep ? std::string(" --keep ") + c.keep : ""));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(exiftoolTag(out, "ProfileDescription"), c.kept ? description : "");
    EXPECT_EQ(r.err.find("ICC colour profile was not kept") != std::string::npos, !c.kept) << r.err;
  }
  const test::CliRun wrong = runCli("edit " + q(src) + " " + q(dir + "/w.jpg") + " --keep colour");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("exif, comment, other and icc"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace fnw
