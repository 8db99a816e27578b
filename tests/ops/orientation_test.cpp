// The rotate/colour dialog's logic: picture codes to operations, the Exif
// composition table, the edge note, the preview walk and shrink, the preview
// colours, and the CbCr colour choice.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ops/cbcr_colour.h"
#include "ops/colour_ops.h"
#include "ops/orientation.h"
#include "ops/rotate_preview.h"

namespace fnw {
namespace {

// Each dialog picture as a map of picture coordinates (y down) around the
// centre: (x, y) -> (a x + b y, c x + d y).
using Mat = std::array<int, 4>;
const Mat kPictures[8] = {
    {1, 0, 0, 1},    // unchanged
    {0, -1, 1, 0},   // 90 clockwise
    {-1, 0, 0, -1},  // 180
    {0, 1, -1, 0},   // 270 clockwise
    {-1, 0, 0, 1},   // mirrored left-right
    {0, -1, -1, 0},  // transverse
    {1, 0, 0, -1},   // mirrored top-bottom
    {0, 1, 1, 0},    // transposed
};

Mat times(const Mat& a, const Mat& b) {
  return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
          a[2] * b[1] + a[3] * b[3]};
}

int pictureOf(const Mat& m) {
  for (int i = 0; i < 8; ++i) {
    if (kPictures[i] == m) return i;
  }
  return -1;
}

TEST(Orientation, SelectOpForEveryPicture) {
  const EditOp expected[8] = {EditOp::None,       EditOp::Rotate90,   EditOp::Rotate180,
                              EditOp::Rotate270,  EditOp::MirrorHorizontal, EditOp::Transverse,
                              EditOp::MirrorVertical, EditOp::Transpose};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(selectOp(kOrientationCodes[i], ColourFlags::Invert), expected[i]) << i;
  }
  EXPECT_FALSE(selectOp(kOrientationCodes[0], ColourFlags::None).has_value());
  EXPECT_EQ(selectOp(0x0000, ColourFlags::Grey), EditOp::None);
  // First match wins.
  EXPECT_EQ(selectOp(0x1003, ColourFlags::None), EditOp::MirrorHorizontal);
  EXPECT_EQ(selectOp(0x0006, ColourFlags::None), EditOp::Rotate90);
}

// The camera's orientation o is corrected by one picture; the composed
// choice is the user's picture applied after that correction.
TEST(Orientation, CompositionTableIsTheChoiceAfterTheExifCorrection) {
  const int correction[9] = {0, 0, 4, 2, 6, 7, 1, 5, 3};
  for (int o = 2; o <= 8; ++o) {
    for (int choice = 0; choice < 8; ++choice) {
      const int want = pictureOf(times(kPictures[choice], kPictures[correction[o]]));
      EXPECT_EQ(composeWithExif(choice, o), want) << "orientation " << o << " choice " << choice;
    }
  }
  for (int o : {0, 1, 9, -1}) EXPECT_EQ(composeWithExif(5, o), 5);
}

TEST(Orientation, EdgeNoteNamesTheEdgesCutOff) {
  struct Case {
    int choice, width, height;
    const char* note;
  } cases[] = {
      {0, 127, 93, ""},
      {1, 127, 93, "原画の下端が切り取られます"},
      {2, 127, 93, "原画の右端と下端が切り取られます"},
      {3, 127, 93, "原画の右端が切り取られます"},
      {4, 127, 93, "原画の右端が切り取られます"},
      {5, 127, 96, "原画の右端が切り取られます"},
      {6, 128, 93, "原画の下端が切り取られます"},
      {7, 127, 93, ""},
      {2, 128, 96, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edgeNote(kOrientationCodes[c.choice], c.width, c.height, 16, 16), c.note)
        << c.choice << " " << c.width << "x" << c.height;
  }
  const EdgeRemainders r = edgeRemainders(kOrientationCodes[2], 127, 93, 16, 16);
  EXPECT_EQ(r.right, 15);
  EXPECT_EQ(r.bottom, 13);
}

// A picture whose every pixel carries its own coordinates.
PixelImage numbered(int w, int h) {
  PixelImage img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 7;
    }
  }
  return img;
}

// With nothing cut off, the walk of every code is the picture's own map.
TEST(RotatePreview, WalkTurnsThePictureAsTheCodeSays) {
  const int w = 5, h = 3;
  const PixelImage src = numbered(w, h);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const PixelImage out = walkPreview(src, kOrientationCodes[i], 1, 1);
    const Mat& m = kPictures[i];
    const bool swaps = m[0] == 0;
    ASSERT_EQ(out.width, swaps ? h : w);
    ASSERT_EQ(out.height, swaps ? w : h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Doubled centred coordinates keep the map integral.
        const int cx = 2 * x - (w - 1), cy = 2 * y - (h - 1);
        const int dx = m[0] * cx + m[1] * cy, dy = m[2] * cx + m[3] * cy;
        const int ox = (dx + out.width - 1) / 2, oy = (dy + out.height - 1) / 2;
        const uint8_t* p = out.row(oy) + 3 * ox;
        ASSERT_EQ(p[0], x) << "at " << ox << "," << oy;
        ASSERT_EQ(p[1], y);
      }
    }
  }
}

TEST(RotatePreview, WalkLeavesOutTheEdgesThatAreCut) {
  const PixelImage src = numbered(10, 7);
  // 180 with a 4x4 MCU: 2 columns at the right and 3 rows at the bottom go.
  const PixelImage half = walkPreview(src, kOrientationCodes[2], 4, 4);
  ASSERT_EQ(half.width, 8);
  ASSERT_EQ(half.height, 4);
  EXPECT_EQ(half.row(0)[0], 7);  // top-left shows the kept part's bottom-right
  EXPECT_EQ(half.row(0)[1], 3);
  // 90 clockwise cuts the bottom: the left column shows source row 3.
  const PixelImage quarter = walkPreview(src, kOrientationCodes[1], 4, 4);
  ASSERT_EQ(quarter.width, 4);
  ASSERT_EQ(quarter.height, 10);
  EXPECT_EQ(quarter.row(0)[0], 0);
  EXPECT_EQ(quarter.row(0)[1], 3);
  EXPECT_EQ(quarter.row(9)[3 * 3 + 0], 9);
  EXPECT_EQ(quarter.row(9)[3 * 3 + 1], 0);
}

TEST(RotatePreview, ShrinkKeepsTheAspectAndSmallPicturesAsTheyAre) {
  const PixelImage big = numbered(200, 50);
  const PixelImage s = shrinkToBox(big, 100, 100);
  EXPECT_EQ(s.width, 100);
  EXPECT_EQ(s.height, 25);
  // Every other row and column is dropped, in order.
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const uint8_t* p = s.row(y) + 3 * x;
      ASSERT_EQ(p[0], 2 * x);
      ASSERT_TRUE(p[1] == 2 * y || p[1] == 2 * y + 1) << y;
    }
  }
  const PixelImage tall = shrinkToBox(numbered(30, 120), 100, 60);
  EXPECT_EQ(tall.width, 15);
  EXPECT_EQ(tall.height, 60);
  const PixelImage small = shrinkToBox(numbered(40, 30), 100, 60);
  EXPECT_EQ(small.width, 40);
  EXPECT_EQ(small.bytes, numbered(40, 30).bytes);
}

TEST(RotatePreview, ColourOptionsOnThePreview) {
  PixelImage img;
  img.allocate(2, 1);
  uint8_t* p = img.row(0);
  const uint8_t px[6] = {10, 200, 50, 255, 0, 128};  // B G R, B G R
  std::copy(px, px + 6, p);
  PixelImage inv = img;
  applyPreviewColours(inv, ColourFlags::Invert, 0, 0);
  EXPECT_EQ(inv.row(0)[0], 245);
  EXPECT_EQ(inv.row(0)[2], 205);
  PixelImage grey = img;
  applyPreviewColours(grey, ColourFlags::Grey | ColourFlags::Invert, 0, 0);
  // Inverted to (R 205, G 55, B 245): (30*205 + 59*55 + 11*245) / 100 = 120.
  EXPECT_EQ(grey.row(0)[0], 120);
  EXPECT_EQ(grey.row(0)[1], 120);
  EXPECT_EQ(grey.row(0)[2], 120);
  PixelImage neutral = img;
  applyPreviewColours(neutral, ColourFlags::Tint, 0, 0);
  const int y0 = (30 * 50 + 59 * 200 + 11 * 10) / 100;
  EXPECT_EQ(neutral.row(0)[0], y0);
  EXPECT_EQ(neutral.row(0)[2], y0);
  PixelImage red = img;
  applyPreviewColours(red, ColourFlags::Tint, 0, 100);
  EXPECT_GT(red.row(0)[2], y0 + 100);  // Cr adds red ...
  EXPECT_LT(red.row(0)[1], y0);        // ... and takes green
}

TEST(CbCrColour, TextFormsAndTheirRange) {
  struct Case {
    const char* text;
    bool ok;
    int cb, cr;
  } cases[] = {
      {"#ff0000", true, -43, 127},  // pure red; divisions truncate toward zero
      {"#FF0000", true, -43, 127},
      {"255 0 0", true, -43, 127},
      {"#808080", true, 0, 0},
      {"0 0 255", true, 127, -20},
      {"10 -20", true, 10, -20},
      {"-128 127", true, -128, 127},
      {"128 0", false, 0, 0},
      {"256 0 0", false, 0, 0},
      {"#ff000", false, 0, 0},
      {"#ff00001", false, 0, 0},
      {"#gg0000", false, 0, 0},
      {"1 2 3 4", false, 0, 0},
      {"12", false, 0, 0},
      {"1x 2", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<CbCr> got = parseColourText(c.text);
    ASSERT_EQ(got.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*got, (CbCr{c.cb, c.cr})) << c.text;
    }
  }
}

TEST(CbCrColour, PickerPaletteChoiceAndLabel) {
  EXPECT_EQ(pickerColour(128, 128), (Rgb{128, 128, 128}));
  // Cb 127, Cr -128: G = 128 - 30*127/59 + 11*128/59 = 87.28...
  EXPECT_EQ(pickerColour(255, 0), (Rgb{0, 87, 255}));
  EXPECT_EQ(pickerColour(0, 255), (Rgb{255, 169, 0}));
  EXPECT_EQ(pickerChoice(10, 250, false), (CbCr{-118, 122}));
  EXPECT_EQ(pickerChoice(10, 250, true), (CbCr{0, 0}));
  EXPECT_EQ(cbcrLabel({-43, 127}), "Cb= -43  Cr= 127");
  EXPECT_EQ(clampTintSetting(127), 127);
  EXPECT_EQ(clampTintSetting(128), 0);
  EXPECT_EQ(clampTintSetting(-129), 0);
}

}  // namespace
}  // namespace fnw
