// Block re-encoding: only the blocks that receive a new pixel change, the
// pasted pixels come back close to their values, the whole chain matches
// cjpeg's own encoding, and the paste command's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/open_image.h"
#include "ops/bmp_file.h"
#include "ops/document.h"
#include "ops/paste_command.h"
#include "ops/paste_pixels.h"
#include "pixel_edit_support.h"
#include "res/string_table.h"

namespace fnw {
namespace {

using test::coefficientsOf;
using test::fixture;
using test::makeImage;
using test::openForEdit;

// withBackground false: the document has no decoded picture, so blocks are
// rebuilt from their own decoded samples.
std::vector<uint8_t> pasted(const OpenImage& original, const std::vector<PixelImage>& images,
                            const std::vector<PixelRect>& rects, uint32_t transparent,
                            bool withBackground = true) {
  OpenImage image = original;
  if (!withBackground) image.bitmap = PixelImage{};
  CollectingSink sink;
  int code = -1;
  EXPECT_TRUE(runPastePass(image, images, rects, transparent, sink, &code)) << code;
  EXPECT_TRUE(sink.messages.empty());
  return image.jpegBuffer;
}

PixelRect at(int x, int y, const PixelImage& img) { return {x, y, x + img.width, y + img.height}; }

// Which blocks of each component differ between two coefficient images.
std::vector<std::vector<std::pair<int, int>>> changedBlocks(const CoefficientImage& a,
                                                            const CoefficientImage& b) {
  std::vector<std::vector<std::pair<int, int>>> out(a.planes.size());
  for (std::size_t c = 0; c < a.planes.size(); ++c) {
    const FrameComponent& fc = a.frame.components[c];
    for (int r = 0; r < fc.heightInBlocks; ++r)
      for (int col = 0; col < fc.widthInBlocks; ++col)
        if (!test::sameBlock(a.planes[c], r, col, b.planes[c], r, col)) out[c].push_back({r, col});
  }
  return out;
}

TEST(PastePixels, AnImageOfOnlyTheTransparentColourChangesNothing) {
  for (const char* name : {"s2x2_320x240.jpg", "s1x1_320x240.jpg", "s4x1_127x93.jpg", "grey_127x93.jpg"}) {
    const OpenImage original = openForEdit(fixture(name));
    const PixelImage clear = makeImage(40, 30, [](int, int) { return 0x102030u; });
    for (bool withBackground : {true, false}) {
      EXPECT_EQ(pasted(original, {clear}, {at(37, 21, clear)}, 0x102030, withBackground),
                test::plainPassOf(original))
          << name << " " << withBackground;
    }
  }
}

TEST(PastePixels, OneOpaquePixelRebuildsOnlyTheBlocksUnderIt) {
  const OpenImage original = openForEdit(fixture("s2x2_320x240.jpg"));
  const std::vector<uint8_t> plain = test::plainPassOf(original);
  const PixelImage dot = makeImage(1, 1, [](int, int) { return 0x00FF00u; });
  for (bool withBackground : {true, false}) {
  SCOPED_TRACE(withBackground ? "over the decoded picture" : "over the blocks' own samples");
  const std::vector<uint8_t> after = pasted(original, {dot}, {at(17, 9, dot)}, kNoTransparency, withBackground);

  const auto changed = changedBlocks(coefficientsOf(plain), coefficientsOf(after));
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(changed[0], (std::vector<std::pair<int, int>>{{1, 2}}));  // luma row 1, column 2
  // One pixel among the 256 that a chroma block averages may not move every
  // quantised value; when a chroma block changes it is row 0, column 1.
  const std::vector<std::pair<int, int>> chroma{{0, 1}};
  for (int c : {1, 2}) EXPECT_TRUE(changed[c].empty() || changed[c] == chroma) << c;
  EXPECT_FALSE(changed[1].empty() && changed[2].empty());

  // Decoded without smoothing, no pixel outside that MCU moves.
  const test::Bmp a = test::decodedBlocky(plain);
  const test::Bmp b = test::decodedBlocky(after);
  ASSERT_EQ(a.width, 320);
  ASSERT_EQ(b.width, 320);
  int inside = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inMcu = x >= 16 && x < 32 && y < 16;
      const bool same = test::pixelDistance(test::bmpPixel(a, x, y), test::bmpPixel(b, x, y)) == 0;
      if (!inMcu) {
        ASSERT_TRUE(same) << x << "," << y;
      } else if (!same) {
        ++inside;
      }
    }
  }
  EXPECT_GT(inside, 0);
  }
}

TEST(PastePixels, PastedPixelsDecodeCloseToTheirValues) {
  struct Case {
    const char* name;
    int x, y;
    int mcuW, mcuH;
  };
  // Unaligned and aligned places, every sampling.
  const Case cases[] = {{"s1x1_320x240.jpg", 33, 17, 8, 8}, {"s2x2_320x240.jpg", 48, 32, 16, 16},
                        {"s2x1_320x240.jpg", 101, 77, 16, 8}, {"s4x1_320x240.jpg", 64, 40, 32, 8},
                        {"s1x2_320x240.jpg", 5, 180, 8, 16}};
  // A smooth picture: colour ramps that survive subsampling.
  const PixelImage ramp = makeImage(96, 48, [](int x, int y) {
    return (uint32_t(60 + x) << 16) | (uint32_t(90 + 2 * y) << 8) | uint32_t(150 - x / 2);
  });
  for (const Case& c : cases) for (bool withBackground : {true, false}) {
    const OpenImage original = openForEdit(fixture(c.name));
    const test::Bmp got = test::decodedBlocky(
        pasted(original, {ramp}, {at(c.x, c.y, ramp)}, kNoTransparency, withBackground));
    int worst = 0;
    int count = 0;
    // Blocks that also hold some of the (noisy) picture ring with it; the
    // MCUs wholly covered are the pasted picture alone.
    for (int y = 0; y < ramp.height; ++y) {
      for (int x = 0; x < ramp.width; ++x) {
        const int px = c.x + x, py = c.y + y;
        const int mx = px / c.mcuW * c.mcuW, my = py / c.mcuH * c.mcuH;
        if (mx < c.x || my < c.y || mx + c.mcuW > c.x + ramp.width || my + c.mcuH > c.y + ramp.height)
          continue;
        worst = std::max(worst, test::pixelDistance(test::bmpPixel(got, px, py), ramp.row(y) + 3 * x));
        ++count;
      }
    }
    EXPECT_GT(count, 500) << c.name;
    EXPECT_LE(worst, 6) << c.name << " " << withBackground;
  }
}

TEST(PastePixels, ImagesPartlyOutsideThePictureAreClipped) {
  const OpenImage original = openForEdit(fixture("s1x1_127x93.jpg"));
  const std::vector<uint8_t> plain = test::plainPassOf(original);
  // Saturated green on a red-blue picture: every touched block changes in
  // every component.
  const PixelImage bar = makeImage(40, 20, [](int, int) { return 0x00FF00u; });
  const std::vector<uint8_t> after =
      pasted(original, {bar, bar}, {at(-20, 5, bar), at(110, 85, bar)}, kNoTransparency);
  const auto changed = changedBlocks(coefficientsOf(plain), coefficientsOf(after));
  // Left: pixels 0..19 x 5..24 -> block columns 0..2, rows 0..3. Bottom
  // right: 110..126 x 85..92 -> columns 13..15, row 10..11 (the last row
  // holds 88..92 of a 93-high picture).
  std::vector<std::pair<int, int>> expected;
  for (int r = 0; r <= 3; ++r)
    for (int c = 0; c <= 2; ++c) expected.push_back({r, c});
  for (int r = 10; r <= 11; ++r)
    for (int c = 13; c <= 15; ++c) expected.push_back({r, c});
  for (std::size_t comp = 0; comp < 3; ++comp) EXPECT_EQ(changed[comp], expected) << comp;
}

// The whole chain (colour tables, DCT, quantisation) equals cjpeg's integer
// encoding of the same pixels with the same tables: pasting a whole new
// picture over a 4:4:4 or greyscale picture gives cjpeg's coefficients.
TEST(PastePixels, AWholePicturePasteEqualsCjpegsEncoding) {
  if (!test::haveTool("convert-im6.q16") || !test::haveTool("cjpeg")) GTEST_SKIP();
  const std::string dir = test::tempDir();
  ASSERT_EQ(test::run("cd '" + dir + "' && convert-im6.q16 -size 320x240 gradient:'#30C020-#F04080' "
                      "-swirl 120 -seed 3 -attenuate 0.3 +noise Gaussian -depth 8 new.ppm && "
                      "convert-im6.q16 new.ppm BMP3:new.bmp"),
            0);
  CollectingSink sink;
  const auto picture = readBmpFile(dir + "/new.bmp", sink);
  ASSERT_TRUE(picture.has_value());
  struct Case {
    const char* fixtureName;
    const char* cjpegFlags;
  };
  for (const Case& c : {Case{"s1x1_320x240.jpg", "-sample 1x1"}, Case{"grey_320x240.jpg", "-grayscale"}}) {
    const std::string made = dir + "/cjpeg.jpg";
    ASSERT_EQ(test::run(std::string("cjpeg -quality 85 -dct int ") + c.cjpegFlags + " -outfile '" + made +
                        "' '" + dir + "/new.ppm'"),
              0);
    const OpenImage original = openForEdit(fixture(c.fixtureName));
    const CoefficientImage ours =
        coefficientsOf(pasted(original, {*picture}, {at(0, 0, *picture)}, kNoTransparency));
    const CoefficientImage theirs = coefficientsOf(test::readFile(made));
    ASSERT_EQ(ours.planes.size(), theirs.planes.size()) << c.fixtureName;
    for (std::size_t p = 0; p < ours.planes.size(); ++p) {
      EXPECT_TRUE(changedBlocks(ours, theirs)[p].empty()) << c.fixtureName << " component " << p;
    }
  }
}

// A canvas of one MCU with every step 1, to read the samples a paste makes
// straight from the DC values.
struct TinyCanvas {
  std::vector<BlockArray> arrays;
  QuantValues ones{};
  PasteCanvas canvas;
  TinyCanvas(ColourType colour, int planes) : arrays(static_cast<std::size_t>(planes)) {
    ones.fill(1);
    canvas.width = 8;
    canvas.height = 8;
    canvas.colour = colour;
    for (BlockArray& a : arrays) {
      a.allocate(1, 1);
      canvas.planes.push_back({1, 1, &ones, &a});
    }
  }
  int level(int plane) const { return arrays[static_cast<std::size_t>(plane)].coef[0] / 8 + 128; }
};

TEST(PastePixels, ComponentSamplesFollowTheColourSpace) {
  const PixelImage solid = makeImage(8, 8, [](int, int) { return 0xC86432u; });  // 200, 100, 50
  struct Case {
    ColourType colour;
    int planes;
    std::vector<int> levels;
  };
  // Y 124, Cb 86, Cr 182 for (200, 100, 50).
  const Case cases[] = {
      {ColourType::YCbCr, 3, {124, 86, 182}},
      {ColourType::Grey, 1, {124}},
      {ColourType::YCCK, 4, {131, 169, 73, 255}},  // stored inverted, K white
      {ColourType::RGB, 3, {200, 100, 50}},
      {ColourType::CMYK, 4, {200, 100, 50, 255}},
  };
  for (const Case& c : cases) {
    TinyCanvas t(c.colour, c.planes);
    int code = 0;
    ASSERT_TRUE(pastePixels(t.canvas, PixelImage{}, {solid}, {at(0, 0, solid)}, kNoTransparency, code));
    for (int p = 0; p < c.planes; ++p) EXPECT_EQ(t.level(p), c.levels[p]) << static_cast<int>(c.colour) << " " << p;
  }
}

TEST(PastePixels, TheLumaDcStaysWithinReachOfThePicturesExtremes) {
  struct Case {
    uint32_t colour;
    DcRange range;
    int dc;
  };
  const Case cases[] = {
      {0xFFFFFF, {}, 1016},                 // no extremes recorded: untouched
      {0xFFFFFF, {-1500, -2000}, 47},       // far above: min + 2047
      {0x000000, {2000, 1500}, -47},        // far below: max - 2047
      {0xFFFFFF, {-1000, -1031}, 1016},     // 2047 away: allowed
      {0x000000, {1000, 900}, -1024},
  };
  for (const Case& c : cases) {
    TinyCanvas t(ColourType::Grey, 1);
    t.canvas.lumaDc = c.range;
    const PixelImage solid = makeImage(8, 8, [&](int, int) { return c.colour; });
    int code = 0;
    ASSERT_TRUE(pastePixels(t.canvas, PixelImage{}, {solid}, {at(0, 0, solid)}, kNoTransparency, code));
    EXPECT_EQ(t.arrays[0].coef[0], c.dc) << c.range.minimum << ".." << c.range.maximum;
  }
}

TEST(PastePixels, AMissingBlockArrayStopsWithCode12) {
  TinyCanvas t(ColourType::YCbCr, 3);
  t.canvas.planes[2].blocks = nullptr;
  const PixelImage solid = makeImage(8, 8, [](int, int) { return 0u; });
  int code = 0;
  EXPECT_FALSE(pastePixels(t.canvas, PixelImage{}, {solid}, {at(0, 0, solid)}, kNoTransparency, code));
  EXPECT_EQ(code, 12);
}

TEST(PasteCommand, OnlyYCbCrAndGreyPicturesTakeAPaste) {
  for (ColourType t : {ColourType::YCbCr, ColourType::Grey}) {
    CollectingSink sink;
    EXPECT_TRUE(checkPasteAllowed(t, sink));
    EXPECT_TRUE(sink.messages.empty());
  }
  for (ColourType t : {ColourType::RGB, ColourType::CMYK, ColourType::YCCK, ColourType::Unrecognised}) {
    CollectingSink sink;
    EXPECT_FALSE(checkPasteAllowed(t, sink));
    EXPECT_EQ(sink.messages, std::vector<std::string>{"この形式の画像には貼り付けできません。"});
  }
}

TEST(PasteCommand, TheTransparentColourComesFromTheChosenCorner) {
  const PixelImage img = makeImage(5, 4, [](int x, int y) { return uint32_t(x * 16 + y); });
  EXPECT_EQ(cornerColour(img, 0), 0x00u);  // top left
  EXPECT_EQ(cornerColour(img, 1), 0x40u);  // top right
  EXPECT_EQ(cornerColour(img, 2), 0x03u);  // bottom left
  EXPECT_EQ(cornerColour(img, 3), 0x43u);  // bottom right
  EXPECT_EQ(cornerColour(img, 9), 0x00u);  // out of range: top left
  EXPECT_EQ(cornerColour(PixelImage{}, 3), 0u);
  EXPECT_STREQ(kTransparentCornerLabels[2], "左下");

  PasteSession s = beginPaste(img, 3, 4, 3, false);
  EXPECT_EQ(s.transparentColour(), kNoTransparency);
  s.toggleTransparency();
  EXPECT_EQ(s.transparentColour(), 0x43u);
  EXPECT_TRUE(beginPaste(img, 0, 0, 0, true).transparent);
}

TEST(PasteCommand, ASessionWithTransparencyOnSkipsTheCornerColour) {
  const OpenImage original = openForEdit(fixture("s2x2_127x93.jpg"));
  // A frame of the corner colour around an opaque 2x2 patch at (10, 10) of
  // the image, placed at (40, 40): only the MCU under (50, 50) changes. (A
  // single pixel's change of colour can vanish in the chroma quantisation.)
  const PixelImage framed = makeImage(21, 21, [](int x, int y) {
    return (x == 10 || x == 11) && (y == 10 || y == 11) ? 0x00FF00u : 0x123456u;
  });
  PasteSession s = beginPaste(framed, 40, 40, 0, true);
  OpenImage image = original;
  CollectingSink sink;
  ASSERT_TRUE(runPastePass(image, s, sink));
  const auto changed = changedBlocks(coefficientsOf(test::plainPassOf(original)), coefficientsOf(image.jpegBuffer));
  EXPECT_EQ(changed[0], (std::vector<std::pair<int, int>>{{6, 6}}));
  EXPECT_EQ(changed[1], (std::vector<std::pair<int, int>>{{3, 3}}));
}

// The document form: the in-memory pass, then a new decode, whether the
// document keeps a decoded picture (the shell) or not (the batch, the tool).
TEST(PasteCommand, PastingIntoADocumentReplacesItsStreamAndDecodesItAgain) {
  for (bool display : {true, false}) {
    Document doc;
    doc.displayDecode = display;
    CollectingSink sink;
    ASSERT_TRUE(openDocument(doc, fixture("s2x2_320x240.jpg"), sink));
    const std::vector<uint8_t> before = doc.image.jpegBuffer;
    const PixelImage green = makeImage(32, 32, [](int, int) { return 0x00FF00u; });
    ASSERT_TRUE(pasteIntoDocument(doc, {green}, {at(64, 32, green)}, kNoTransparency, false, sink));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_NE(doc.image.jpegBuffer, before);
    const test::Bmp got = test::decodedBlocky(doc.image.jpegBuffer);
    const uint8_t bgr[3] = {0x00, 0xFF, 0x00};
    EXPECT_LE(test::pixelDistance(test::bmpPixel(got, 80, 48), bgr), 4) << display;
    if (display) {
      // The view's picture is the new one.
      const uint8_t* shown = doc.image.bitmap.row(48) + 3 * 80;
      EXPECT_LE(test::pixelDistance(shown, bgr), 4);
    }
  }
}

}  // namespace
}  // namespace fnw
