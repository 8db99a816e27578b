// Crop and write: crops on the MCU grid decode to jpegtran's crops, starts
// off the grid snap, partial edge blocks stay whole, and fixed-size canvases
// centre the content with a flat margin that blends into the cut MCUs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/open_image.h"
#include "ops/crop.h"
#include "pixel_edit_support.h"
#include "res/string_table.h"

namespace fnw {
namespace {

using test::coefficientsOf;
using test::fixture;
using test::openForEdit;
using test::readFile;

// Outcome of one crop pass: whether runSavePass succeeded, the code it wrote back, the sink's
// messages in order, and the output path. The path is kept even on failure, so a refused crop can
// still be checked for an empty output.
struct CropRun {
  bool ok = false;
  int code = 0;
  std::vector<std::string> messages;
  std::string path;
};

struct Fixed {
  int width = 0, height = 0;
  // Margin colour packed as 0x00BBGGRR; the default 0xFFFFFF is white whichever byte order is
  // read.
  uint32_t margin = 0xFFFFFF;
};

// Builds a CropWrite SaveRequest for a single rectangle and runs one save pass. With a null fixed
// the request keeps its own fixedSize default. With withBackground false no decoded bitmap is
// handed over, so the pass has to work from the coefficients alone.
CropRun cropTo(OpenImage& image, PixelRect rect, const Fixed* fixed = nullptr,
               bool withBackground = true) {
  CropRun run;
  // Every call writes the same crop.jpg, so a test must read one run's file before it calls cropTo
  // again.
  run.path = test::tempDir() + "/crop.jpg";
  SaveRequest r;
  r.image = &image;
  r.op = EditOp::CropWrite;
  r.path = run.path;
  r.rectangles = {rect};
  if (withBackground) r.background = &image.bitmap;
  if (fixed) {
    r.fixedSize = true;
    r.fixedWidth = fixed->width;
    r.fixedHeight = fixed->height;
    r.marginColour = fixed->margin;
  }
  CollectingSink sink;
  run.ok = runSavePass(r, sink, &run.code);
  run.messages = sink.messages;
  return run;
}

// Turns position and size into edges, e.g. box(13, 5, 100, 60) gives left 13, top 5, right 113,
// bottom 65.
PixelRect box(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// Runs jpegtran on the same rectangle as a reference, with the geometry in WxH+X+Y form, e.g.
// "101x37+32+48". It drops all markers and overwrites jt.jpg on each call.
std::string jpegtranCrop(const std::string& src, int x, int y, int w, int h) {
  const std::string out = test::tempDir() + "/jt.jpg";
  const std::string geometry = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                               std::to_string(y);
  EXPECT_EQ(test::run("jpegtran -copy none -crop " + geometry + " -outfile '" + out + "' '" + src + "'"), 0);
  return out;
}

TEST(CropWrite, GridCropsDecodeToJpegtransCropsInEverySampling) {
  // The whole comparison depends on jpegtran, so without it the test is skipped rather than
  // failed.
  if (!test::haveTool("jpegtran")) GTEST_SKIP();
  const char* names[] = {"s1x1_320x240.jpg", "s2x1_320x240.jpg", "s1x2_320x240.jpg", "s2x2_320x240.jpg",
                         "s4x1_320x240.jpg", "grey_320x240.jpg", "s2x2_127x93.jpg", "s4x1_127x93.jpg"};
  for (const char* name : names) {
    OpenImage image = openForEdit(fixture(name));
    // MCU size in pixels for this fixture's sampling, e.g. 16 x 16 for 2x2. Every crop below
    // starts on this grid, so no snap message is expected.
    const int mw = image.mcu.mcuWidth, mh = image.mcu.mcuHeight;
    const int w = image.width, h = image.height;
    // For s2x2_127x93 (16-pixel MCUs) the last-MCU crop is at (112, 80), size 15 x 13. The
    // partial-block crop is at (32, 48), size 95 x 37, because 127 - 32 = 95 limits the width.
    const PixelRect crops[] = {
        box(2 * mw, 3 * mh, std::min(101, w - 2 * mw), std::min(37, h - 3 * mh)),  // partial blocks
        box(mw, 0, 17, 9),                                          // tiny
        box(0, 0, w, h),                                            // whole
        box((w - 1) / mw * mw, (h - 1) / mh * mh, w - (w - 1) / mw * mw, h - (h - 1) / mh * mh),  // last MCU
        box(0, mh, w, 2 * mh + 3),                                  // full width strip
    };
    for (const PixelRect& c : crops) {
      const CropRun ours = cropTo(image, c);
      ASSERT_TRUE(ours.ok) << name << " code " << ours.code;
      EXPECT_TRUE(ours.messages.empty()) << name;
      const std::string theirs = jpegtranCrop(fixture(name), c.left, c.top, c.width(), c.height());
      // Decoded pixels are compared, not file bytes, so differences in headers or markers do not
      // matter.
      const std::string a = test::djpegPixels(ours.path), b = test::djpegPixels(theirs);
      // Without this guard, two failed decodes would compare equal and pass.
      ASSERT_FALSE(a.empty());
      EXPECT_TRUE(a == b) << name << " crop " << c.left << "," << c.top << " " << c.width() << "x" << c.height();
    }
  }
}

TEST(CropWrite, AStartOffTheGridMovesToItOnceWithTheSameSize) {
  OpenImage image = openForEdit(fixture("s2x2_320x240.jpg"));
  // On the 16-pixel grid of 2x2 sampling, (13, 5) snaps to (0, 0) and the size stays 100 x 60. The
  // result must then match a crop made at (0, 0) byte for byte.
  const CropRun moved = cropTo(image, box(13, 5, 100, 60));
  ASSERT_TRUE(moved.ok);
  EXPECT_EQ(moved.messages, std::vector<std::string>{std::string(stringText(msg::kCropMoved))});
  const std::vector<uint8_t> movedFile = readFile(moved.path);
  const CropRun snapped = cropTo(image, box(0, 0, 100, 60));
  ASSERT_TRUE(snapped.ok);
  EXPECT_TRUE(snapped.messages.empty());
  EXPECT_EQ(movedFile, readFile(snapped.path));

  // Only one direction off the grid: still one message, and the other
  // direction keeps its start.
  const CropRun oneWay = cropTo(image, box(32, 21, 50, 50));
  // x 32 is on the grid and y 21 snaps to 16, so only y moves, with a single message.
  EXPECT_EQ(oneWay.messages.size(), 1u);
  const std::vector<uint8_t> oneWayFile = readFile(oneWay.path);
  EXPECT_EQ(oneWayFile, readFile(cropTo(image, box(32, 16, 50, 50)).path));
}

// A 100-pixel-wide crop ends mid-block: luma needs 13 blocks (100 / 8 rounded up) and chroma 7 (50
// chroma pixels / 8 rounded up). The frame still declares exactly 100 x 50.
TEST(CropWrite, PartialEdgeBlocksStayWholeAndTheFrameDeclaresTheWidth) {
  OpenImage image = openForEdit(fixture("s2x2_320x240.jpg"));
  const CropRun run = cropTo(image, box(16, 16, 100, 50));
  ASSERT_TRUE(run.ok);
  const CoefficientImage out = coefficientsOf(readFile(run.path));
  const CoefficientImage src = coefficientsOf(image.jpegBuffer);
  EXPECT_EQ(out.frame.width, 100);
  EXPECT_EQ(out.frame.height, 50);
  EXPECT_EQ(out.frame.components[0].widthInBlocks, 13);
  EXPECT_EQ(out.frame.components[1].widthInBlocks, 7);
  // Every output block, including the partial right and bottom ones, must equal the source block
  // shifted by the crop's whole-block offset.
  for (std::size_t c = 0; c < 3; ++c) {
    const FrameComponent& fc = out.frame.components[c];
    const int shift = c == 0 ? 2 : 1;  // 16 pixels in blocks of this component
    for (int r = 0; r < fc.heightInBlocks; ++r)
      for (int col = 0; col < fc.widthInBlocks; ++col)
        ASSERT_TRUE(test::sameBlock(out.planes[c], r, col, src.planes[c], r + shift, col + shift))
            << c << " " << r << "," << col;
  }
}

TEST(CropWrite, RectanglesReachingPastThePictureKeepOnlyThePartInside) {
  OpenImage image = openForEdit(fixture("s1x1_320x240.jpg"));
  // On 320 x 240, this rectangle is clipped to the 16 x 16 corner at (304, 224), which jpegtran
  // must reproduce.
  const CropRun run = cropTo(image, box(304, 224, 100, 100));
  ASSERT_TRUE(run.ok) << run.code;
  if (test::haveTool("jpegtran")) {
    EXPECT_EQ(test::djpegPixels(run.path), test::djpegPixels(jpegtranCrop(fixture("s1x1_320x240.jpg"), 304, 224, 16, 16)));
  }
  // A rectangle wholly outside the picture fails with code 18 and leaves nothing to read at the
  // output path.
  const CropRun outside = cropTo(image, box(400, 0, 10, 10));
  EXPECT_FALSE(outside.ok);
  EXPECT_EQ(outside.code, 18);
  EXPECT_TRUE(readFile(outside.path).empty());
  // A zero-width rectangle is refused as well.
  const CropRun empty = cropTo(image, box(0, 0, 0, 10));
  EXPECT_FALSE(empty.ok);
}

// A 1000 x 800 4:2:0 picture for the fixed-size cases.
class FixedSize : public ::testing::Test {
 protected:
  // Runs once for the suite: ImageMagick draws a noisy swirled gradient, and cjpeg encodes it as
  // 1000 x 800 4:2:0 at quality 85, so every block carries texture.
  static void SetUpTestSuite() {
    dir_ = new std::string(test::tempDir());
    ASSERT_EQ(test::run("cd '" + *dir_ + "' && convert-im6.q16 -size 1000x800 gradient:'#2060A0-#E0C040' "
                        "-swirl 200 -seed 9 -attenuate 0.4 +noise Gaussian -depth 8 big.ppm && "
                        "cjpeg -quality 85 -sample 2x2 -outfile big.jpg big.ppm"),
              0);
  }
  static std::string path() { return *dir_ + "/big.jpg"; }
  // Shared by all tests of the suite; SetUpTestSuite sets it before any of them runs.
  static std::string* dir_;
};
std::string* FixedSize::dir_ = nullptr;

TEST_F(FixedSize, ALargerCropKeepsItsCentreOnTheGridUntouched) {
  OpenImage image = openForEdit(path());
  const Fixed fixed{640, 480, 0xFFFFFF};
  // Centring 1000 x 800 in 640 x 480 gives offsets 180 and 160. On the 16-pixel grid these become
  // 176 and 160, matching the block offsets checked below and the plan test at the end.
  const CropRun run = cropTo(image, box(0, 0, 1000, 800), &fixed);
  ASSERT_TRUE(run.ok) << run.code;
  const CoefficientImage out = coefficientsOf(readFile(run.path));
  const CoefficientImage src = coefficientsOf(image.jpegBuffer);
  ASSERT_EQ(out.frame.width, 640);
  ASSERT_EQ(out.frame.height, 480);
  // Offsets 176 and 160: luma blocks 22 and 20 in, chroma 11 and 10.
  for (std::size_t c = 0; c < 3; ++c) {
    const FrameComponent& fc = out.frame.components[c];
    const int dx = c == 0 ? 22 : 11, dy = c == 0 ? 20 : 10;
    for (int r = 0; r < fc.heightInBlocks; ++r)
      for (int col = 0; col < fc.widthInBlocks; ++col)
        ASSERT_TRUE(test::sameBlock(out.planes[c], r, col, src.planes[c], r + dy, col + dx)) << c;
  }
  if (test::haveTool("jpegtran")) {
    // The same 640 x 480 window cut by jpegtran at (176, 160) must decode to identical pixels.
    EXPECT_TRUE(test::djpegPixels(run.path) == test::djpegPixels(jpegtranCrop(path(), 176, 160, 640, 480)));
  }
}

// The label only tags failure output.
struct MarginCase {
  const char* what;
  uint32_t margin;  // 0x00BBGGRR
};

TEST_F(FixedSize, ASmallerCropSitsCentredOnAFlatMarginThatBlendsIntoTheCutMcus) {
  OpenImage image = openForEdit(path());
  const CoefficientImage src = coefficientsOf(image.jpegBuffer);
  const test::Bmp srcPixels = test::djpegBmp(path(), "-nosmooth");
  // Without a decoded picture (the batch and the command line keep none) the
  // cut MCUs are rebuilt from their own samples.
  for (bool withBackground : {true, false})
  for (const MarginCase& m : {MarginCase{"orange", 0x4080FF}, MarginCase{"black", 0}, MarginCase{"white", 0xFFFFFF}}) {
    SCOPED_TRACE(withBackground ? "over the decoded picture" : "over the blocks' own samples");
    const Fixed fixed{640, 480, m.margin};
    // 300 x 200 centred in 640 x 480 gives 170 and 140, which land on the grid at 176 and 144.
    // Content MCUs then span 304 x 208, and the last column and row are cut by the content edge.
    const CropRun run = cropTo(image, box(32, 48, 300, 200), &fixed, withBackground);
    ASSERT_TRUE(run.ok) << m.what << " " << run.code;
    const CoefficientImage out = coefficientsOf(readFile(run.path));
    ASSERT_EQ(out.frame.width, 640);
    ASSERT_EQ(out.frame.height, 480);

    // Content at (176, 144); its last MCU column (288..303 of the content)
    // and row (192..207) were repainted; every other kept block is a copy.
    for (std::size_t c = 0; c < 3; ++c) {
      const int per = c == 0 ? 1 : 2;  // pixels of a 16-pixel MCU per block side: 16 / (8 * per)
      // 300 / 16 leaves 18 whole MCU columns and 200 / 16 leaves 12 whole rows. That is 36 x 24
      // luma blocks or 18 x 12 chroma blocks, each expected to be a verbatim copy.
      const int keptCols = 18 * 2 / per, keptRows = 12 * 2 / per;
      for (int r = 0; r < keptRows; ++r)
        for (int col = 0; col < keptCols; ++col)
          ASSERT_TRUE(test::sameBlock(out.planes[c], 144 / (8 * per) + r, 176 / (8 * per) + col, src.planes[c],
                                      48 / (8 * per) + r, 32 / (8 * per) + col))
              << m.what << " component " << c << " block " << r << "," << col;
    }
    // Margin blocks are flat: the margin's DC in the picture's steps.
    int dc[4];
    // DC of the margin colour per component. Dividing by each component's DC quantiser step must
    // give exactly the stored DC of a margin block.
    marginDcValues(m.margin, ColourType::YCbCr, 3, dc);
    for (std::size_t c = 0; c < 3; ++c) {
      const int step = out.quant.values[out.frame.components[c].quantTable][0];
      // Block (0, 0) lies in the margin because the content starts at (176, 144); its 63 AC terms
      // must all be zero, so the block is flat.
      const int16_t* corner = out.planes[c].block(0, 0);
      EXPECT_EQ(corner[0], dc[c] / step) << m.what << " " << c;
      for (int k = 1; k < 64; ++k) ASSERT_EQ(corner[k], 0);
    }

    // -nosmooth turns off djpeg's fancy upsampling, so chroma is not interpolated across the
    // content's edge into the margin.
    const test::Bmp got = test::djpegBmp(run.path, "-nosmooth");
    ASSERT_EQ(got.width, 640);
    // BMP pixels are blue, green, red, so with 0x00BBGGRR the top byte comes first.
    const uint8_t marginBgr[3] = {static_cast<uint8_t>(m.margin >> 16), static_cast<uint8_t>(m.margin >> 8),
                                  static_cast<uint8_t>(m.margin)};
    int worstMargin = 0, worstCutMargin = 0, worstKept = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const uint8_t* p = test::bmpPixel(got, x, y);
        // Each pixel falls into one of four classes: margin outside the content MCUs (within 4 of
        // the margin colour), margin inside a cut MCU (within 40), content inside a cut MCU
        // (within 48 of the source), and content in an untouched MCU (an exact match).
        const int cx = x - 176, cy = y - 144;
        const bool content = cx >= 0 && cx < 300 && cy >= 0 && cy < 200;
        const bool inContentMcus = cx >= 0 && cx < 304 && cy >= 0 && cy < 208;
        const bool cutMcu = inContentMcus && (cx >= 288 || cy >= 192);
        if (!inContentMcus) {
          worstMargin = std::max(worstMargin, test::pixelDistance(p, marginBgr));
        } else if (cutMcu && !content) {
          worstCutMargin = std::max(worstCutMargin, test::pixelDistance(p, marginBgr));
        } else if (cutMcu) {
          worstKept = std::max(worstKept, test::pixelDistance(p, test::bmpPixel(srcPixels, 32 + cx, 48 + cy)));
        } else {
          ASSERT_EQ(test::pixelDistance(p, test::bmpPixel(srcPixels, 32 + cx, 48 + cy)), 0) << x << "," << y;
        }
      }
    }
    EXPECT_LE(worstMargin, 4) << m.what;
    EXPECT_LE(worstCutMargin, 40) << m.what;
    EXPECT_LE(worstKept, 48) << m.what;  // ringing of the re-encoded edge
  }
}

// A 16-pixel MCU grid (hmax = vmax = 2) on 1000 x 800 with a 640 x 480 canvas. The whole picture
// yields the source window 176..816 x 160..640 with offset 0, since the crop fills the canvas.
TEST(CropPlan, FixedSizeOffsetsOfTheWorkedExamples) {
  FrameInfo frame;
  frame.width = 1000;
  frame.height = 800;
  frame.hmax = frame.vmax = 2;
  TransformRequest r;
  r.op = EditOp::CropWrite;
  r.fixedSize = true;
  r.fixedWidth = 640;
  r.fixedHeight = 480;
  r.rectangles = {box(0, 0, 1000, 800)};
  CropPlan p = planCrop(frame, r);
  EXPECT_TRUE(p.valid);
  EXPECT_EQ(p.source.left, 176);
  EXPECT_EQ(p.source.right, 816);
  EXPECT_EQ(p.source.top, 160);
  EXPECT_EQ(p.source.bottom, 640);
  EXPECT_EQ(p.offsetX, 0);

  // A start off the grid snaps to (0, 0) and keeps width 300. The 300 x 200 content sits at (176,
  // 144) on a 640-wide frame.
  r.rectangles = {box(13, 5, 300, 200)};
  p = planCrop(frame, r);
  EXPECT_TRUE(p.moved);
  EXPECT_EQ(p.source.left, 0);
  EXPECT_EQ(p.source.top, 0);
  EXPECT_EQ(p.source.width(), 300);
  EXPECT_EQ(p.offsetX, 176);
  EXPECT_EQ(p.offsetY, 144);
  EXPECT_EQ(p.frameWidth, 640);
}

}  // namespace
}  // namespace fnw

namespace fnw {
namespace {

// Every sampling, greyscale included: a canvas larger than the crop in both
// directions has the margin colour in its corners and the crop's own pixels
// in the MCUs that the edge does not cut.
TEST(CropWrite, FixedCanvasesInEverySampling) {
  const char* names[] = {"s1x1_320x240.jpg", "s2x1_320x240.jpg", "s1x2_320x240.jpg",
                         "s4x1_320x240.jpg", "grey_320x240.jpg", "s2x2_prog.jpg"};
  for (const char* name : names) {
    for (bool withBackground : {true, false}) {
      // Reopened for each background setting, so the two runs share no state.
      OpenImage image = openForEdit(fixture(name));
      const bool grey = image.colourType == ColourType::Grey;
      const Fixed fixed{200, 150, 0x2060C0};  // red C0, green 60, blue 20
      // The crop starts one MCU in on both axes, and 70 x 45 exceeds every fixture's MCU, so the
      // content's first MCU is whole.
      const CropRun run = cropTo(image, box(image.mcu.mcuWidth, image.mcu.mcuHeight, 70, 45), &fixed,
                                 withBackground);
      ASSERT_TRUE(run.ok) << name << " " << run.code;
      // For greyscale, -rgb makes djpeg write three channels, so the same pixel reads and
      // distances apply.
      const test::Bmp got = test::djpegBmp(run.path, grey ? "-nosmooth -rgb" : "-nosmooth");
      ASSERT_EQ(got.width, 200) << name;
      ASSERT_EQ(got.height, 150) << name;
      uint8_t margin[3] = {0x20, 0x60, 0xC0};
      if (grey) {
        // BT.601 luma of the margin, rounded: (192·299 + 96·587 + 32·114 + 500) / 1000 = 117.
        const int y = (0xC0 * 299 + 0x60 * 587 + 0x20 * 114 + 500) / 1000;
        margin[0] = margin[1] = margin[2] = static_cast<uint8_t>(y);
      }
      // The canvas is larger than the crop on both axes, so all four corners must be margin.
      for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 149}, {199, 149}}) {
        EXPECT_LE(test::pixelDistance(test::bmpPixel(got, x, y), margin), 4) << name << " " << x << "," << y;
      }
      // The content's first MCU is a copy of the source's.
      const CropPlan plan = [&] {
        TransformRequest r;
        r.fixedSize = true;
        r.fixedWidth = 200;
        r.fixedHeight = 150;
        r.rectangles = {box(image.mcu.mcuWidth, image.mcu.mcuHeight, 70, 45)};
        return planCrop(coefficientsOf(image.jpegBuffer).frame, r);
      }();
      const test::Bmp src = test::djpegBmp(fixture(name), grey ? "-nosmooth -rgb" : "-nosmooth");
      // The first MCU of content must decode exactly like the source MCU at (mcuWidth, mcuHeight),
      // with zero distance.
      for (int y = 0; y < image.mcu.mcuHeight; ++y)
        for (int x = 0; x < image.mcu.mcuWidth; ++x)
          ASSERT_EQ(test::pixelDistance(test::bmpPixel(got, plan.offsetX + x, plan.offsetY + y),
                                        test::bmpPixel(src, image.mcu.mcuWidth + x, image.mcu.mcuHeight + y)),
                    0)
              << name;
    }
  }
}

}  // namespace
}  // namespace fnw
