// fennaway-cli edit with --paste, --crop, --cutoff and --fixed: results
// against jpegtran, the moved-start message, the order of the edits, and the
// refusals of bad flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixel_edit_support.h"

namespace fnw {
namespace {

using test::fixture;
using test::readFile;

// Exit status and whole stderr text of one command-line run.
struct Cli {
  int status = -1;
  std::string err;
};

// Runs the command-line binary's edit subcommand with stderr sent to a file and stdout discarded,
// then reads the file back; each call overwrites the previous stderr.
Cli edit(const std::string& args) {
  const std::string errFile = test::tempDir() + "/stderr";
  Cli r;
  r.status = test::run(std::string(FNW_CLI_PATH) + " edit " + args + " 2>'" + errFile + "' >/dev/null");
  const std::vector<uint8_t> e = readFile(errFile);
  r.err.assign(e.begin(), e.end());
  return r;
}

// Width and height as djpeg decodes them.
std::pair<int, int> sizeOf(const std::string& jpeg) {
  const test::Bmp b = test::djpegBmp(jpeg);
  return {b.width, b.height};
}

class EditPasteCrop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both jpegtran and the ImageMagick converter are needed, so the test is skipped without
    // either.
    if (!test::haveTool("jpegtran") || !test::haveTool("convert-im6.q16")) GTEST_SKIP();
    dir = test::tempDir();
    src = fixture("s2x2_320x240.jpg");
  }
  std::string out(const std::string& name) const { return dir + "/" + name; }
  // Builds the reference crop with no metadata copied, using jpegtran's WxH+X+Y geometry; every
  // call overwrites jt.jpg.
  std::string jpegtranCrop(const std::string& geometry) const {
    const std::string o = out("jt.jpg");
    EXPECT_EQ(test::run("jpegtran -copy none -crop " + geometry + " -outfile '" + o + "' '" + src + "'"), 0);
    return o;
  }
  std::string dir, src;
};

TEST_F(EditPasteCrop, CropOnTheGridMatchesJpegtranAndAnOffGridStartMovesWithAMessage) {
  // --crop takes x,y,width,height; 32 and 48 are multiples of 16, so nothing moves.
  Cli r = edit("'" + src + "' '" + out("a.jpg") + "' --crop 32,48,101,77");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(test::djpegPixels(out("a.jpg")) == test::djpegPixels(jpegtranCrop("101x77+32+48")));

  // 45 and 50 move down to 32 and 48, the nearest grid lines below them.
  r = edit("'" + src + "' '" + out("b.jpg") + "' --crop 45,50,101,77");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "fennaway-cli: " + src + ": crop 101x77+45+50 writes 101x77+32+48 (start moved onto the 16x16 block grid)\n"
                   "fennaway-cli: " + src + ": 切り抜き位置を移動しました。 (the crop was moved onto the block grid)\n");
  // After the move the output matches the on-grid crop byte for byte.
  EXPECT_EQ(readFile(out("b.jpg")), readFile(out("a.jpg")));

  // Block unit: 101 x 77 becomes 96 x 64.
  r = edit("'" + src + "' '" + out("c.jpg") + "' --crop 32,48,101,77 --block-unit");
  ASSERT_EQ(r.status, 0) << r.err;
  // Each side shrinks to whole 16-pixel blocks: 101 falls to 96 and 77 falls to 64.
  EXPECT_EQ(sizeOf(out("c.jpg")), std::make_pair(96, 64));
}

TEST_F(EditPasteCrop, CutOffCentresTheRatioOnTheGrid) {
  // The largest 1:1 square in 320x240 is 240 wide; its exact centre would start at x 40, and the
  // expected start is 48, on the grid.
  Cli r = edit("'" + src + "' '" + out("a.jpg") + "' --cutoff 1:1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(test::djpegPixels(out("a.jpg")) == test::djpegPixels(jpegtranCrop("240x240+48+0")));

  // Turned to 240 x 320 first; with --auto-portrait 3:2 becomes 2:3:
  // 213 wide at left 16, or 208 in whole MCUs.
  r = edit("'" + src + "' '" + out("b.jpg") + "' --rotate 90 --cutoff 3:2 --auto-portrait");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sizeOf(out("b.jpg")), std::make_pair(213, 320));
  r = edit("'" + src + "' '" + out("c.jpg") + "' --rotate 90 --cutoff 3:2 --auto-portrait --block-unit");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sizeOf(out("c.jpg")), std::make_pair(208, 320));
  // Without --auto-portrait the ratio stays landscape, so the full 240 width gives a height of
  // 160.
  r = edit("'" + src + "' '" + out("d.jpg") + "' --rotate 90 --cutoff 3:2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sizeOf(out("d.jpg")), std::make_pair(240, 160));
}

TEST_F(EditPasteCrop, FixedSizeCentresTheCropOnTheMarginColour) {
  // A 100x60 crop goes onto a 200x100 canvas; the margin is given as RRGGBB.
  Cli r = edit("'" + src + "' '" + out("a.jpg") + "' --crop 0,0,100,60 --fixed 200x100 --margin 4080FF");
  ASSERT_EQ(r.status, 0) << r.err;
  const test::Bmp b = test::djpegBmp(out("a.jpg"), "-nosmooth");
  ASSERT_EQ(b.width, 200);
  ASSERT_EQ(b.height, 100);
  const uint8_t orange[3] = {0xFF, 0x80, 0x40};  // blue, green, red
  // The two corners plus points near each edge all lie outside the pasted content; a tolerance of
  // 4 absorbs JPEG loss.
  for (auto [x, y] : {std::pair{0, 0}, {199, 99}, {10, 50}, {190, 50}, {100, 5}, {100, 95}}) {
    EXPECT_LE(test::pixelDistance(test::bmpPixel(b, x, y), orange), 4) << x << "," << y;
  }
  // The content (offset 48, 16) is the crop's.
  const test::Bmp whole = test::djpegBmp(src, "-nosmooth");
  // Exact equality: the pixel at (20, 20) of the source appears at (68, 36) once the content
  // offset of 48, 16 is added.
  EXPECT_EQ(test::pixelDistance(test::bmpPixel(b, 48 + 20, 16 + 20), test::bmpPixel(whole, 20, 20)), 0);

  // Without a crop the whole picture goes on the canvas.
  r = edit("'" + src + "' '" + out("b.jpg") + "' --fixed 400x300");
  ASSERT_EQ(r.status, 0) << r.err;
  // A canvas larger than the picture takes the whole 320x240 image with no crop.
  EXPECT_EQ(sizeOf(out("b.jpg")), std::make_pair(400, 300));
}

TEST_F(EditPasteCrop, PasteLaysABmpFileIntoTheTouchedMcusOnly) {
  // A solid green 20x10 BMP to paste.
  ASSERT_EQ(test::run("cd '" + dir + "' && convert-im6.q16 -size 20x10 xc:'#00FF00' green.bmp"), 0);
  Cli r = edit("'" + src + "' '" + out("plain.jpg") + "'");
  ASSERT_EQ(r.status, 0);
  // The paste argument is the file name, then @x,y for the top-left corner.
  r = edit("'" + src + "' '" + out("a.jpg") + "' --paste '" + out("green.bmp") + "'@17,9");
  ASSERT_EQ(r.status, 0) << r.err;
  const test::Bmp before = test::djpegBmp(out("plain.jpg"), "-nosmooth");
  const test::Bmp after = test::djpegBmp(out("a.jpg"), "-nosmooth");
  ASSERT_EQ(after.width, 320);
  // 17..36 x 9..18 touches MCUs 16..47 x 0..31.
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Pixels outside the touched blocks must match the unedited save exactly.
      if (x < 16 || x >= 48 || y >= 32) {
        ASSERT_EQ(test::pixelDistance(test::bmpPixel(before, x, y), test::bmpPixel(after, x, y)), 0);
      }
    }
  }
  const uint8_t green[3] = {0x00, 0xFF, 0x00};
  // (26, 13) is the middle of the pasted area; 24 allows for JPEG loss.
  EXPECT_LE(test::pixelDistance(test::bmpPixel(after, 26, 13), green), 24);

  // The same picture as transparent colour changes nothing.
  r = edit("'" + src + "' '" + out("b.jpg") + "' --paste '" + out("green.bmp") + "'@17,9 --transparent 00FF00");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(out("b.jpg")), readFile(out("plain.jpg")));
}

TEST_F(EditPasteCrop, RefusalsAndTheirExitStatuses) {
  ASSERT_EQ(test::run("cd '" + dir + "' && convert-im6.q16 -size 4x4 xc:red p.bmp"), 0);
  const std::string io = "'" + src + "' '" + out("x.jpg") + "' ";
  struct Case {
    std::string args;
    int status;
    std::string errStart;
  };
  // Status 2 marks a bad or conflicting flag, refused before any file is read; status 1 marks a
  // failure while working, such as a missing paste file or a crop starting past the 320-pixel
  // width.
  const Case cases[] = {
      {"--crop 1,2,3", 2, "fennaway-cli edit: --crop"},
      {"--crop 0,0,0,10", 2, "fennaway-cli edit: --crop"},
      {"--cutoff 0:1", 2, "fennaway-cli edit: --cutoff"},
      {"--cutoff 3x2", 2, "fennaway-cli edit: --cutoff"},
      {"--fixed 0x10", 2, "fennaway-cli edit: --fixed"},
      {"--fixed 640x480 --margin GG0000", 2, "fennaway-cli edit: --margin"},
      {"--margin 000000", 2, "fennaway-cli edit: --margin needs --fixed"},
      {"--transparent 000000", 2, "fennaway-cli edit: --transparent needs --paste"},
      {"--crop 0,0,10,10 --cutoff 1:1", 2, "fennaway-cli edit: --crop and --cutoff"},
      {"--block-unit", 2, "fennaway-cli edit: --block-unit needs"},
      {"--paste p.bmp", 2, "fennaway-cli edit: --paste"},
      {"--paste '" + out("missing.bmp") + "'@0,0", 1, "fennaway-cli: " + out("missing.bmp") + ": 読めません (cannot read the file: No such file or directory)"},
      {"--crop 400,0,10,10", 1, "fennaway-cli: " + src + ": 変換エラー：18"},
  };
  for (const Case& c : cases) {
    const Cli r = edit(io + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    // Only the start of stderr is checked, since the rest of the wording can vary.
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << c.args;
  }
  // Pictures other than YCbCr and greyscale take no paste.
  const Cli r = edit("'" + fixture("rgb_127x93.jpg") + "' '" + out("y.jpg") + "' --paste '" + out("p.bmp") + "'@0,0");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fennaway-cli: " + fixture("rgb_127x93.jpg") +
                       ": この形式の画像には貼り付けできません。 (this kind of picture cannot take the paste or the date)\n");
  // A refused paste leaves no output bytes behind.
  EXPECT_TRUE(readFile(out("y.jpg")).empty());
}

}  // namespace
}  // namespace fnw
