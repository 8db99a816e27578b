// Finding dead pixels and computing their corrections.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "codec/message_sink.h"
#include "ops/hole_finder.h"
#include "ops/pixel_pictures.h"
#include "res/string_table.h"

namespace fnw {
namespace {

using test::flatPicture;

// Pixels are three bytes each, row after row. Channel 0 is the one these tests call blue.
uint8_t* px(PixelImage& img, int x, int y) { return img.row(y) + x * 3; }
const uint8_t* px(const PixelImage& img, int x, int y) { return img.row(y) + x * 3; }

void setChannel(PixelImage& img, int x, int y, int channel, uint8_t v) { px(img, x, y)[channel] = v; }

std::vector<std::pair<int, int>> found(const PixelImage& img, int sensitivity = 200) {
  CollectingSink sink;
  std::vector<HoleEntry> holes;
  // Each call checks that the search succeeded silently and that each hole is reported with size
  // 0.
  EXPECT_TRUE(findHoles(img, sensitivity, holes, sink));
  EXPECT_TRUE(sink.messages.empty());
  std::vector<std::pair<int, int>> xy;
  for (const HoleEntry& h : holes) {
    EXPECT_EQ(h.size, 0);
    xy.emplace_back(h.x, h.y);
  }
  return xy;
}

using Points = std::vector<std::pair<int, int>>;

TEST(FindHoles, SinglePixelsAgainstTheThreshold) {
  struct Case {
    const char* what;
    uint8_t background, hole;
    int channel, sensitivity;
    bool expected;
  } cases[] = {
      {"bright in blue, difference 100", 100, 200, 0, 200, true},
      {"bright in red", 100, 200, 2, 200, true},
      {"difference 50 below T = 56", 150, 200, 1, 200, false},
      {"difference 57 just above", 143, 200, 1, 200, true},
      {"difference 56 equal", 144, 200, 1, 200, false},
      {"dark in green", 200, 100, 1, 200, true},
      {"dark, difference 50", 150, 100, 0, 200, false},
      {"lower sensitivity, T = 156", 100, 200, 0, 100, false},
      {"sensitivity out of range counts as 200", 100, 200, 0, 0, true},
  };
  for (const Case& c : cases) {
    // (7, 5) lies well inside the 16 x 12 picture, so only the threshold decides.
    PixelImage img = flatPicture(16, 12, c.background);
    setChannel(img, 7, 5, c.channel, c.hole);
    EXPECT_EQ(found(img, c.sensitivity), (c.expected ? Points{{7, 5}} : Points{})) << c.what;
  }
}

TEST(FindHoles, PairsCountOnceAtTheLeftOrUpperPixel) {
  PixelImage img = flatPicture(20, 20, 90);
  // A bright horizontal pair, a dark vertical pair (on green) and a single.
  setChannel(img, 4, 3, 0, 250);
  setChannel(img, 5, 3, 0, 230);
  setChannel(img, 10, 8, 1, 5);
  setChannel(img, 10, 9, 1, 20);
  setChannel(img, 15, 15, 2, 200);
  EXPECT_EQ(found(img), (Points{{4, 3}, {10, 8}, {15, 15}}));
}

TEST(FindHoles, ThreeInARowIsNoHole) {
  PixelImage img = flatPicture(20, 20, 90);
  // Columns 4 to 6 are all bright; a run of three is no hole at all.
  for (int x = 4; x < 7; ++x) setChannel(img, x, 5, 0, 250);
  EXPECT_EQ(found(img), Points{});
}

TEST(FindHoles, BorderPixelsAreNeverFound) {
  PixelImage img = flatPicture(12, 10, 100);
  setChannel(img, 0, 4, 0, 250);   // column 0
  setChannel(img, 11, 4, 0, 250);  // last column
  setChannel(img, 5, 0, 0, 250);   // first row
  setChannel(img, 5, 9, 0, 250);   // last row
  EXPECT_EQ(found(img), Points{});
  // A pair reaching the last column is refused; a single next to it is not.
  PixelImage edge = flatPicture(12, 10, 100);
  // Column 10 is the last interior column of a 12-wide picture, so a single there is found.
  setChannel(edge, 10, 4, 0, 250);
  EXPECT_EQ(found(edge), (Points{{10, 4}}));
  // With column 11 bright too, the pair touches the border and is dropped.
  setChannel(edge, 11, 4, 0, 250);
  EXPECT_EQ(found(edge), Points{});
}

TEST(FindHoles, TinyPicturesHaveNoInterior) {
  // With either side under 3 there is no pixel with neighbours on every side.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 5}, std::pair{5, 2}}) {
    PixelImage img = flatPicture(w, h, 0);
    EXPECT_EQ(found(img), Points{});
  }
}

TEST(FindHoles, AHundredthHoleEmptiesTheListWith294) {
  auto plant = [](int count) {
    PixelImage img = flatPicture(64, 64, 100);
    // Holes sit 3 apart, 20 to a row, from (2, 2). 100 holes fill rows 2 to 14, and no two touch,
    // so each counts as a single.
    for (int i = 0; i < count; ++i) setChannel(img, 2 + (i % 20) * 3, 2 + (i / 20) * 3, 0, 250);
    return img;
  };
  EXPECT_EQ(found(plant(99)).size(), 99u);

  CollectingSink sink;
  // The list starts non-empty to show that a failed search clears it rather than leaving old
  // entries.
  std::vector<HoleEntry> holes(3);
  EXPECT_FALSE(findHoles(plant(100), 200, holes, sink));
  EXPECT_TRUE(holes.empty());
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], stringText(294));
}

// A picture whose blue channel says where each pixel is (10·x + y).
PixelImage numbered(int w, int h) {
  PixelImage img = flatPicture(w, h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Blue 10x + y stays under 256 for x, y under 10, so each blue value names its pixel.
      px(img, x, y)[0] = static_cast<uint8_t>(10 * x + y);
      px(img, x, y)[1] = 7;
      px(img, x, y)[2] = static_cast<uint8_t>(x + y);
    }
  }
  return img;
}

int blue(const PixelImage& img, int x, int y) { return px(img, x, y)[0]; }

TEST(CorrectHole, SizeOneTakesTheMeanOfTheEightNeighbours) {
  const PixelImage img = numbered(10, 10);
  HoleEntry e;
  e.x = 4;
  e.y = 5;
  e.size = 1;
  ASSERT_TRUE(correctHole(img, e));
  ASSERT_EQ(e.pixels.width, 1);
  int sum = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) sum += (dx || dy) ? blue(img, 4 + dx, 5 + dy) : 0;
  }
  // Around (4, 5), the eight blues add up to 320 + 40 = 360, and 360 / 8 = 45. The division
  // truncates.
  EXPECT_EQ(blue(e.pixels, 0, 0), sum / 8);
  EXPECT_EQ(px(e.pixels, 0, 0)[1], 7);
}

TEST(CorrectHole, SizeTwoFollowsTheRingTable) {
  const PixelImage img = numbered(10, 10);
  HoleEntry e;
  e.x = 4;
  e.y = 5;
  e.size = 2;  // the square (4..5, 5..6), (4, 5) its upper-left
  ASSERT_TRUE(correctHole(img, e));
  auto mean = [&](std::pair<int, int> a, std::pair<int, int> b, std::pair<int, int> c) {
    return (blue(img, a.first, a.second) + blue(img, b.first, b.second) + blue(img, c.first, c.second)) / 3;
  };
  // Square pixel (column, row) from three pixels next to the square.
  EXPECT_EQ(blue(e.pixels, 0, 1), mean({3, 7}, {5, 7}, {3, 5}));  // lower left
  EXPECT_EQ(blue(e.pixels, 1, 1), mean({4, 7}, {6, 7}, {6, 5}));  // lower right
  EXPECT_EQ(blue(e.pixels, 1, 0), mean({6, 6}, {4, 4}, {6, 4}));  // upper right
  EXPECT_EQ(blue(e.pixels, 0, 0), mean({3, 6}, {3, 4}, {5, 4}));  // upper left
}

TEST(CorrectHole, EverySizeRestoresAFlatArea) {
  // Bad middle pixels must not leak into the correction: each ring reads only
  // the ring outside it, and the centre its corrected neighbours.
  for (int n = 1; n <= kMaxHoleSize; ++n) {
    PixelImage img = flatPicture(32, 32, 77);
    const int x = 15, y = 16;
    px(img, x, y)[0] = 255;
    // Even sizes have a 2 x 2 middle, so all four middle pixels get damaged.
    if (n % 2 == 0) {
      px(img, x + 1, y)[1] = 0;
      px(img, x, y + 1)[2] = 255;
      px(img, x + 1, y + 1)[0] = 0;
    }
    HoleEntry e;
    e.x = x;
    e.y = y;
    e.size = n;
    ASSERT_TRUE(correctHole(img, e)) << n;
    for (int row = 0; row < n; ++row) {
      for (int col = 0; col < n; ++col) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(px(e.pixels, col, row)[c], 77) << n << ": " << col << "," << row;
      }
    }
  }
}

TEST(CorrectHole, CornersNoRingListsKeepTheirValues) {
  PixelImage img = flatPicture(16, 16, 77);
  const int x = 6, y = 7;  // size 4: columns 5..8, rows 6..9
  px(img, 5, 6)[0] = 5;
  HoleEntry e;
  e.x = x;
  e.y = y;
  e.size = 4;
  ASSERT_TRUE(correctHole(img, e));
  // (5, 6) is the size-4 square's top-left corner. It has no ring list, so it keeps 5.
  EXPECT_EQ(px(e.pixels, 0, 0)[0], 5);
  // Its neighbour on the top row is replaced, with the corner as one source.
  EXPECT_EQ(px(e.pixels, 1, 0)[0], (5 + 77 + 77) / 3);
}

TEST(CorrectHole, OddSizesCentreEvenSizesTakeTheUpperLeftMiddle) {
  EXPECT_EQ(holeSquare(10, 20, 1).left, 10);
  // An odd size centres on x: size 3 runs from 9. An even size puts x at the upper left of the
  // middle: size 4 runs 9 to 12, with right exclusive at 13.
  EXPECT_EQ(holeSquare(10, 20, 3).left, 9);
  EXPECT_EQ(holeSquare(10, 20, 4).left, 9);
  EXPECT_EQ(holeSquare(10, 20, 4).right, 13);
  // Size 10 runs from 20 - 4 = 16 to 26, exclusive.
  EXPECT_EQ(holeSquare(10, 20, 10).top, 16);
  EXPECT_EQ(holeSquare(10, 20, 10).bottom, 26);
}

TEST(CorrectHole, SquaresLeavingThePictureAndBadSizesAreRefused) {
  const PixelImage img = flatPicture(8, 6, 50);
  struct Case {
    int x, y, size;
    bool ok;
  } cases[] = {
      {1, 1, 3, true}, {0, 1, 3, false}, {1, 0, 3, false}, {6, 4, 3, true}, {7, 4, 3, false},
      {6, 4, 2, true}, {7, 4, 2, false}, {6, 5, 2, false}, {3, 3, 0, false}, {3, 3, 11, false},
      {3, 3, -1, false}, {-5, 3, 1, false},
  };
  for (const Case& c : cases) {
    HoleEntry e;
    e.x = c.x;
    e.y = c.y;
    e.size = c.size;
    EXPECT_EQ(correctHole(img, e), c.ok) << c.x << "," << c.y << " size " << c.size;
    // A refused square leaves pixels empty, which holePasteList relies on to skip it.
    EXPECT_EQ(e.pixels.empty(), !c.ok);
  }
}

TEST(CorrectHole, NeighboursOutsideThePictureReadAsGrey) {
  // A size-1 hole in the corner: five of its neighbours lie outside.
  const PixelImage img = flatPicture(4, 4, 50);
  HoleEntry e;
  // The default entry sits at (0, 0). Three neighbours are inside and five outside: (3 x 50 + 5 x
  // 128) / 8 = 98.
  e.size = 1;
  ASSERT_TRUE(correctHole(img, e));
  EXPECT_EQ(px(e.pixels, 0, 0)[0], (3 * 50 + 5 * 128) / 8);

  // The dialog's preview computes squares that leave the picture too.
  e.size = 3;
  EXPECT_FALSE(correctHole(img, e));
  // GreyOutside accepts the square that the default refuses, with pixels beyond the picture read
  // as 128.
  ASSERT_TRUE(correctHole(img, e, HoleBounds::GreyOutside));
  EXPECT_EQ(px(e.pixels, 0, 0)[0], 128);  // outside, from three outside pixels
  EXPECT_EQ(px(e.pixels, 2, 2)[0], 50);   // inside, from three inside pixels
  e.x = -1000000000;
  // Even GreyOutside refuses a square this far from the picture.
  EXPECT_FALSE(correctHole(img, e, HoleBounds::GreyOutside));
}

TEST(CorrectHole, PasteListHoldsTheCorrectedSquares) {
  const PixelImage img = flatPicture(32, 32, 10);
  std::vector<HoleEntry> entries(3);
  entries[0].x = 5, entries[0].y = 6, entries[0].size = 3;
  entries[1].x = 9, entries[1].y = 9, entries[1].size = 0;
  entries[2].x = 20, entries[2].y = 21, entries[2].size = 4;
  for (HoleEntry& e : entries) correctHole(img, e);
  std::vector<PixelImage> images;
  std::vector<PixelRect> rects;
  // entries[1] has size 0, so correctHole left it empty and it is skipped. Two squares remain, at
  // holeSquare positions such as (5, 6, 3) starting at (4, 5).
  holePasteList(entries, images, rects);
  ASSERT_EQ(images.size(), 2u);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].left, 4);
  EXPECT_EQ(rects[0].top, 5);
  EXPECT_EQ(rects[0].width(), 3);
  EXPECT_EQ(rects[1].left, 19);
  // The size-4 square at y = 21 covers rows 20 to 23, so bottom is 24.
  EXPECT_EQ(rects[1].bottom, 24);
  EXPECT_EQ(images[1].width, 4);
}

}  // namespace
}  // namespace fnw
