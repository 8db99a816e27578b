#include "shell/core/rotate_colour_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ops/colour_ops.h"
#include "ops/rotate_preview.h"
#include "test_pictures.h"

namespace fnw::shell {
namespace {

using testing::patternColour;
using testing::patterned;

uint32_t pixelAt(const PixelImage& img, int x, int y) {
  const uint8_t* p = img.row(y) + 3 * static_cast<std::size_t>(x);
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

RotateColourSource sourceOf(const PixelImage& bitmap, int mcu, ColourType type = ColourType::YCbCr) {
  return {bitmap.width, bitmap.height, mcu, mcu, type, &bitmap};
}

RotateColourModel modelFor(const PixelImage& bitmap, int mcu, RotateColourChoice last = {},
                           ColourType type = ColourType::YCbCr) {
  return RotateColourModel(sourceOf(bitmap, mcu, type), last, settings::Settings{});
}

// Where output pixel (x, y) of each picture comes from in the kept part
// (keptW x keptH, from the top-left corner) of the source, in picture
// coordinates: the eight orientations as a person would draw them.
struct From {
  int x, y;
};
From sourceOfPixel(int choice, int x, int y, int keptW, int keptH) {
  switch (choice) {
    case 0: return {x, y};
    case 1: return {y, keptH - 1 - x};              // 90° clockwise
    case 2: return {keptW - 1 - x, keptH - 1 - y};  // 180°
    case 3: return {keptW - 1 - y, x};              // 270° clockwise
    case 4: return {keptW - 1 - x, y};              // left-right
    case 5: return {keptW - 1 - y, keptH - 1 - x};  // transverse
    case 6: return {x, keptH - 1 - y};              // top-bottom
    default: return {y, x};                         // transposed
  }
}

TEST(RotateColourPreview, EachPictureTurnsThePictureAndLeavesOutTheEdgesItCuts) {
  // 37 x 21 with 16-pixel MCUs: 5 columns and 5 rows of partial MCU.
  const PixelImage src = patterned(37, 21, 9);
  const struct {
    int choice;
    bool cutsRight, cutsBottom;
  } cases[] = {{0, false, false}, {1, false, true}, {2, true, true},  {3, true, false},
               {4, true, false},  {5, true, true},  {6, false, true}, {7, false, false}};
  for (const auto& c : cases) {
    RotateColourModel m = modelFor(src, 16, {c.choice, ColourFlags::None});
    const PixelImage& p = m.preview();
    const int keptW = c.cutsRight ? 32 : 37;
    const int keptH = c.cutsBottom ? 16 : 21;
    const bool turned = c.choice == 1 || c.choice == 3 || c.choice == 5 || c.choice == 7;
    ASSERT_EQ(p.width, turned ? keptH : keptW) << c.choice;
    ASSERT_EQ(p.height, turned ? keptW : keptH) << c.choice;
    int bad = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const From f = sourceOfPixel(c.choice, x, y, keptW, keptH);
        if (pixelAt(p, x, y) != patternColour(f.x, f.y, 9)) ++bad;
      }
    EXPECT_EQ(bad, 0) << "picture " << c.choice;
  }
}

TEST(RotateColourPreview, ABigPictureIsTheWalkShrunkToTheBoxWithTheColoursOnIt) {
  // Wider, taller, and wider only than the box; partial MCUs everywhere.
  const PixelImage pictures[] = {patterned(701, 455, 1), patterned(300, 699, 2),
                                 patterned(333, 100, 3)};
  for (const PixelImage& src : pictures) {
    for (int choice = 0; choice < 8; ++choice) {
      RotateColourModel m = modelFor(src, 16, {choice, ColourFlags::Invert});
      PixelImage expected = shrinkToBox(walkPreview(src, kOrientationCodes[choice], 16, 16),
                                        RotateColourModel::kPreviewWidth,
                                        RotateColourModel::kPreviewHeight);
      applyPreviewColours(expected, ColourFlags::Invert, 0, 0);
      const PixelImage& p = m.preview();
      EXPECT_LE(p.width, RotateColourModel::kPreviewWidth);
      EXPECT_LE(p.height, RotateColourModel::kPreviewHeight);
      ASSERT_EQ(p.width, expected.width) << src.width << "x" << src.height << " " << choice;
      ASSERT_EQ(p.height, expected.height);
      EXPECT_EQ(p.bytes, expected.bytes) << src.width << "x" << src.height << " " << choice;
    }
  }
}

TEST(RotateColourPreview, ColourOptionsChangeTheShownPreviewAtOnce) {
  PixelImage src;
  src.allocate(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) testing::setPixel(src, x, y, x < 8 ? 0x808080 : 0x2050C0);
  RotateColourModel m = modelFor(src, 8);
  const PixelImage plain = m.preview();

  m.setInvert(true);
  const PixelImage inverted = m.preview();
  ASSERT_EQ(inverted.bytes.size(), plain.bytes.size());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(pixelAt(inverted, x, y), ~pixelAt(plain, x, y) & 0xFFFFFF) << x << "," << y;
  m.setInvert(false);

  m.setGrey(true);
  const uint32_t g = pixelAt(m.preview(), 12, 3);
  // (30 * 0x20 + 59 * 0x50 + 11 * 0xC0) / 100 = 7792 / 100 = 77
  EXPECT_EQ(g, 0x4D4D4Du);
  m.setGrey(false);

  // Single colour on the mid grey half: Y = 128 plus the JFIF chroma terms.
  m.setSingle(true);
  m.setTint({-30, 50});
  const uint32_t t = pixelAt(m.preview(), 2, 2);
  const double r = 128 + 1.402 * 50, gr = 128 - 0.344136 * -30 - 0.714136 * 50,
               b = 128 + 1.772 * -30;
  EXPECT_NEAR(static_cast<int>(t >> 16), r, 1.0);
  EXPECT_NEAR(static_cast<int>((t >> 8) & 0xFF), gr, 1.0);
  EXPECT_NEAR(static_cast<int>(t & 0xFF), b, 1.0);
  // A new tint after a preview was shown is shown too.
  m.setTint({0, 0});
  EXPECT_EQ(pixelAt(m.preview(), 2, 2), 0x808080u);
}

TEST(RotateColourRules, GreyAndSingleColourNeedAPictureWhoseChromaCanGo) {
  const PixelImage src = patterned(16, 16, 0);
  const struct {
    ColourType type;
    bool allowed;
  } cases[] = {{ColourType::Grey, true},  {ColourType::YCbCr, true}, {ColourType::YCCK, true},
               {ColourType::RGB, false},  {ColourType::CMYK, false},
               {ColourType::Unrecognised, false}};
  for (const auto& c : cases) {
    // Kept from a picture that allowed it: not carried to one that does not.
    RotateColourModel m = modelFor(src, 8, {0, ColourFlags::Tint | ColourFlags::Invert}, c.type);
    EXPECT_EQ(m.greyEnabled(), c.allowed && !m.single()) << static_cast<int>(c.type);
    EXPECT_EQ(m.singleEnabled(), c.allowed) << static_cast<int>(c.type);
    EXPECT_EQ(m.swatchEnabled(), c.allowed);
    EXPECT_EQ(m.single(), c.allowed);
    EXPECT_EQ(m.beginColourChoice(), c.allowed);
    m.setSingle(false);
    m.setGrey(true);
    EXPECT_EQ(m.grey(), c.allowed);
    const ColourFlags expected =
        c.allowed ? ColourFlags::Invert | ColourFlags::Grey : ColourFlags::Invert;
    EXPECT_EQ(m.flags(), expected) << static_cast<int>(c.type);
  }
}

TEST(RotateColourRules, GreyAndSingleColourExcludeEachOther) {
  const PixelImage src = patterned(16, 16, 0);
  RotateColourModel m = modelFor(src, 8);
  EXPECT_TRUE(m.greyEnabled());
  EXPECT_TRUE(m.singleEnabled());

  m.setGrey(true);
  EXPECT_FALSE(m.singleEnabled());
  m.setSingle(true);  // refused while grey is on
  EXPECT_FALSE(m.single());
  EXPECT_EQ(m.flags(), ColourFlags::Grey);

  m.setGrey(false);
  m.setSingle(true);
  EXPECT_TRUE(m.single());
  EXPECT_FALSE(m.greyEnabled());
  m.setGrey(true);
  EXPECT_FALSE(m.grey());

  // The swatch turns single colour on and grey off before the colour choice.
  m.setSingle(false);
  m.setGrey(true);
  ASSERT_TRUE(m.beginColourChoice());
  EXPECT_TRUE(m.single());
  EXPECT_FALSE(m.grey());
  EXPECT_EQ(m.flags(), ColourFlags::Tint);

  // A kept choice holding both (made by hand) opens with grey alone.
  RotateColourModel both = modelFor(src, 8, {0, ColourFlags::Grey | ColourFlags::Tint});
  EXPECT_EQ(both.flags(), ColourFlags::Grey);
}

TEST(RotateColourRules, OpensWithTheLastChoiceAndTheStoredTintAndCopiesTheTintBack) {
  const PixelImage src = patterned(16, 16, 0);
  settings::Settings s;
  s.MCCb = -43;
  s.MCCr = 127;
  RotateColourModel m(sourceOf(src, 8), {5, ColourFlags::Invert | ColourFlags::Tint}, s);
  EXPECT_EQ(m.choice(), 5);
  EXPECT_EQ(m.code(), 0x1282);
  EXPECT_EQ(m.tint(), (CbCr{-43, 127}));
  EXPECT_EQ(m.result(), (RotateColourChoice{5, ColourFlags::Invert | ColourFlags::Tint}));

  m.setChoice(8);  // no such picture
  m.setChoice(-1);
  EXPECT_EQ(m.choice(), 5);

  m.setTint({10, -20});
  settings::Settings out;
  m.copyBack(out);
  EXPECT_EQ(out.MCCb, 10);
  EXPECT_EQ(out.MCCr, -20);

  // Stored values outside -128..127 read as 0; so does a tint set out of range.
  s.MCCb = 128;
  s.MCCr = -129;
  RotateColourModel wild(sourceOf(src, 8), {}, s);
  EXPECT_EQ(wild.tint(), (CbCr{0, 0}));
  EXPECT_EQ(wild.result(), RotateColourChoice{});
  wild.setTint({300, -7});
  EXPECT_EQ(wild.tint(), (CbCr{0, -7}));
}

TEST(RotateColourRules, TheNoteNamesTheEdgesEachPictureCutsOff) {
  const std::string right = "原画の右端が切り取られます";
  const std::string bottom = "原画の下端が切り取られます";
  const std::string both = "原画の右端と下端が切り取られます";
  // 37 x 21 with 16-pixel MCUs has partial MCUs on both sides; 37 x 32 only
  // on the right; 32 x 21 only at the bottom; 32 x 32 none.
  const struct {
    int w, h;
    std::string notes[8];
  } cases[] = {
      {37, 21, {"", bottom, both, right, right, both, bottom, ""}},
      {37, 32, {"", "", right, right, right, right, "", ""}},
      {32, 21, {"", bottom, bottom, "", "", bottom, bottom, ""}},
      {32, 32, {"", "", "", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    const PixelImage src = patterned(c.w, c.h, 0);
    RotateColourModel m = modelFor(src, 16);
    for (int choice = 0; choice < 8; ++choice) {
      m.setChoice(choice);
      EXPECT_EQ(m.edgeNote(), c.notes[choice]) << c.w << "x" << c.h << " picture " << choice;
    }
  }
}

}  // namespace
}  // namespace fnw::shell
