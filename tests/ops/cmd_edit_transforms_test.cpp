// fennaway-cli edit with the orientation, colour and brightness flags: each
// flag does what its jpegtran counterpart does, flags combine as the
// rotate/colour dialog combines them, and bad values are usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/jpeg_segments.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::djpegPixels;
using test::fixture;
using test::readFile;
using test::run;
using test::tempDir;

struct CliRun {
  int status = 0;
  std::string out;
  std::string err;
};

CliRun cli(const std::string& args) {
  const std::string dir = tempDir();
  CliRun r;
  r.status = run(std::string(FNW_CLI_PATH) + " edit " + args + " 2>'" + dir + "/err'", &r.out);
  const std::vector<uint8_t> err = readFile(dir + "/err");
  r.err.assign(err.begin(), err.end());
  return r;
}

std::string exifTag(const std::string& file, const std::string& tag) {
  std::string out;
  run("exiftool -s3 -n -" + tag + " '" + file + "'", &out);
  return out;
}

TEST(EditTransforms, EachOrientationFlagIsItsJpegtranOperation) {
  struct Case {
    const char* ours;
    const char* theirs;
  } cases[] = {
      {"--rotate 90", "-rotate 90"},       {"--rotate 180", "-rotate 180"},
      {"--rotate 270", "-rotate 270"},     {"--mirror h", "-flip horizontal"},
      {"--mirror v", "-flip vertical"},    {"--transpose", "-transpose"},
      {"--transverse", "-transverse"},
  };
  const std::string dir = tempDir();
  const std::string src = fixture("s2x1_127x93.jpg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ours);
    ASSERT_EQ(cli("'" + src + "' '" + dir + "/o.jpg' --overwrite " + c.ours).status, 0);
    ASSERT_EQ(run("jpegtran -trim " + std::string(c.theirs) + " -outfile '" + dir + "/r.jpg' '" + src + "'"), 0);
    EXPECT_EQ(djpegPixels(dir + "/o.jpg"), djpegPixels(dir + "/r.jpg"));
  }
}

// One orientation and the colour boxes go into one pass; its result is the
// turned picture of the colour edit.
TEST(EditTransforms, OrientationAndColourCombineAsTheDialogDoes) {
  const std::string dir = tempDir();
  const std::string src = fixture("s2x2_127x93.jpg");
  ASSERT_EQ(cli("'" + src + "' '" + dir + "/o.jpg' --rotate 270 --grey --invert").status, 0);
  ASSERT_EQ(run("jpegtran -trim -grayscale -rotate 270 -outfile '" + dir + "/g.jpg' '" + src + "'"), 0);
  // Inverting the grey reference again must give our picture.
  ASSERT_EQ(cli("'" + dir + "/g.jpg' '" + dir + "/r.jpg' --invert").status, 0);
  EXPECT_EQ(djpegPixels(dir + "/o.jpg"), djpegPixels(dir + "/r.jpg"));
  // Flags that exclude each other, bad values and two orientations.
  for (const char* bad : {"--grey --tint 0,0", "--rotate 90 --mirror h", "--rotate 45",
                          "--mirror x", "--tint 200,0", "--tint 5", "--brightness x",
                          "--rotate"}) {
    SCOPED_TRACE(bad);
    const CliRun r = cli("'" + src + "' '" + dir + "/bad.jpg' " + bad);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: fennaway-cli edit"), std::string::npos);
  }
  EXPECT_EQ(run("test -e '" + dir + "/bad.jpg'"), 1);
}

TEST(EditTransforms, AutoRotateComposesWithTheExifOrientation) {
  const std::string dir = tempDir();
  const std::string src = fixture("exif_o6_date.jpg");
  // Orientation 6 and "unchanged": a quarter turn clockwise, orientation 1.
  CliRun r = cli("'" + src + "' '" + dir + "/o.jpg' --auto-rotate");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "【自動回転】　\n");
  ASSERT_EQ(run("jpegtran -trim -rotate 90 -outfile '" + dir + "/r.jpg' '" + src + "'"), 0);
  EXPECT_EQ(djpegPixels(dir + "/o.jpg"), djpegPixels(dir + "/r.jpg"));
  EXPECT_EQ(exifTag(dir + "/o.jpg", "Orientation"), "1\n");
  // With a quarter turn asked on top: a half turn.
  r = cli("'" + src + "' '" + dir + "/o2.jpg' --auto-rotate --rotate 90");
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(run("jpegtran -trim -rotate 180 -outfile '" + dir + "/r2.jpg' '" + src + "'"), 0);
  EXPECT_EQ(djpegPixels(dir + "/o2.jpg"), djpegPixels(dir + "/r2.jpg"));
  // A picture without the tag is left alone and nothing is logged.
  r = cli("'" + fixture("s2x2_127x93.jpg") + "' '" + dir + "/o3.jpg' --auto-rotate");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(djpegPixels(dir + "/o3.jpg"), djpegPixels(fixture("s2x2_127x93.jpg")));
  // Without --auto-rotate the tag stays as it was.
  ASSERT_EQ(cli("'" + src + "' '" + dir + "/o4.jpg'").status, 0);
  EXPECT_EQ(exifTag(dir + "/o4.jpg", "Orientation"), "6\n");
}

// The last edit and the save run as one pass; the file is the one an
// in-memory pass and a save would give, options included.
TEST(EditTransforms, TurnWithSaveOptionsAndAfterwardsBrightness) {
  const std::string dir = tempDir();
  const std::string src = fixture("s2x2_prog.jpg");
  ASSERT_EQ(cli("'" + src + "' '" + dir + "/p.jpg' --rotate 90 --progressive --optimize").status, 0);
  ASSERT_EQ(run("jpegtran -copy none -trim -rotate 90 -progressive -outfile '" + dir + "/r.jpg' '" + src + "'"), 0);
  EXPECT_EQ(djpegPixels(dir + "/p.jpg"), djpegPixels(dir + "/r.jpg"));
  EXPECT_GE(test::findSegment(test::splitSegments(readFile(dir + "/p.jpg")), 0xC2), 0);
  // Brightness 0 after the turn changes no sample.
  ASSERT_EQ(cli("'" + src + "' '" + dir + "/b.jpg' --rotate 90 --brightness 0").status, 0);
  EXPECT_EQ(djpegPixels(dir + "/b.jpg"), djpegPixels(dir + "/r.jpg"));
}

TEST(EditTransforms, BrightnessWithinTheSliderRangeOnly) {
  const std::string dir = tempDir();
  const std::string src = fixture("grey_127x93.jpg");
  ASSERT_EQ(cli("'" + src + "' '" + dir + "/up.jpg' --brightness 10").status, 0);
  const std::string a = djpegPixels(src), b = djpegPixels(dir + "/up.jpg");
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 127u * 93u);
  // Ten levels brighter wherever the source was not near white.
  const std::size_t body = a.size() - 127u * 93u;
  int brighter = 0;
  for (std::size_t i = body; i < a.size(); ++i) {
    const int d = static_cast<uint8_t>(b[i]) - static_cast<uint8_t>(a[i]);
    if (static_cast<uint8_t>(a[i]) < 240) {
      ASSERT_NEAR(d, 10, 1) << i;
      ++brighter;
    }
  }
  EXPECT_GT(brighter, 1000);
  const CliRun far = cli("'" + src + "' '" + dir + "/far.jpg' --brightness 500");
  EXPECT_EQ(far.status, 2);
  EXPECT_NE(far.err.find("--brightness"), std::string::npos);
  EXPECT_EQ(run("test -e '" + dir + "/far.jpg'"), 1);
  // Not offered for RGB pictures.
  EXPECT_EQ(cli("'" + fixture("rgb_127x93.jpg") + "' '" + dir + "/rgb.jpg' --brightness 5").status, 1);
}

}  // namespace
}  // namespace fnw
