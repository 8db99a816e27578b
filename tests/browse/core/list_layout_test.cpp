#include "browse/core/list_layout.h"

#include <gtest/gtest.h>

namespace fnw::browse {
namespace {

struct LayoutCase {
  int width;
  int count;
  int columns;
  int cellWidth;
  int boxOffset;
  int captionWidth;
};

TEST(ListLayout, ColumnsCellsAndCaptions) {
  const LayoutCase cases[] = {
      {320, 10, 3, 104, 4, 96},     // three cells fill the width exactly
      {330, 10, 3, 107, 5, 99},     // the spare pixels widen every cell
      {112, 10, 1, 104, 4, 96},     // exactly one cell
      {111, 10, 1, 111, 4, 107},    // less than one cell: the window's width
      {100, 5, 1, 100, 4, 96},      // narrower than a cell: the window's width
      {1000, 2, 2, 496, 200, 488},  // two files share a wide window
      {1000, 1, 1, 992, 448, 984},
      {1000, 0, 1, 1000, 4, 996},   // nothing listed
      {0, 3, 1, 0, 4, -4},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " wide, " << c.count << " files");
    const ListLayout l = ListLayout::compute(c.width, c.count);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.cellWidth, c.cellWidth);
    EXPECT_EQ(l.boxOffset, c.boxOffset);
    EXPECT_EQ(l.captionWidth, c.captionWidth);
  }
}

TEST(ListLayout, ThumbnailIsCentredAndBottomAlignedInItsBox) {
  const ListLayout l = ListLayout::compute(320, 10);
  // 50 x 30 in the first cell: box from x 8, bottom edge at 102.
  EXPECT_EQ(thumbnailOrigin(l, 0, 0, 50, 30), (ListPoint{8 + 23, 72}));
  // A full box in the second row, third column, scrolled by 40.
  EXPECT_EQ(thumbnailOrigin(l, 5, 40, 96, 96), (ListPoint{2 * 104 + 8, 130 + 6 - 40}));
  // Two files sharing 1000 pixels: the second box is centred in its half.
  const ListLayout wide = ListLayout::compute(1000, 2);
  EXPECT_EQ(thumbnailOrigin(wide, 1, 0, 96, 72), (ListPoint{496 + 200 + 4, 30}));
  EXPECT_EQ(captionRect(wide, 1, 0), (ListRect{504, 104, 504 + 488, 134}));
  EXPECT_EQ(popupAnchor(wide, 1, 0), (ListPoint{504, 100}));
}

TEST(ListLayout, ScrollRangeCountsWholeRowsOfTheUnlimitedColumnCount) {
  EXPECT_EQ(scrollRange(10, 320, 200), 4 * 130 - 200);
  EXPECT_EQ(scrollRange(9, 320, 200), 3 * 130 - 200);
  EXPECT_EQ(scrollRange(2, 1000, 100), 130 - 100);  // nine columns, one row
  EXPECT_EQ(scrollRange(2, 1000, 500), 0);
  EXPECT_EQ(scrollRange(3, 50, 200), 3 * 130 - 200);  // one column at least
  EXPECT_EQ(scrollRange(0, 320, 200), 0);
}

TEST(ListLayout, HitTestBandsAndEdges) {
  const ListLayout l = ListLayout::compute(320, 7);  // 3 columns of 104
  struct Case {
    int x, y, scroll;
    ListHit hit;
  } cases[] = {
      {8, 4, 0, {0, HitBand::Thumbnail}},     // the box's top-left pixel
      {103, 99, 0, {0, HitBand::Thumbnail}},  // its bottom-right pixel
      {104, 50, 0, {}},                       // right of the box, before the next cell's
      {7, 50, 0, {}},                         // left of the box
      {8, 100, 0, {0, HitBand::Caption}},     // the caption band starts 96 below
      {103, 133, 0, {0, HitBand::Caption}},
      {104, 120, 0, {}},                      // past the caption's width
      {3, 50, 0, {}},                         // x' < 0
      {50, 3, 0, {}},                         // y - 4 < 0, even when scrolled
      {50, 3, 200, {}},
      {112 + 104, 4, 0, {2, HitBand::Thumbnail}},
      {8, 134, 0, {3, HitBand::Thumbnail}},   // the next row
      {8, 4, 130, {3, HitBand::Thumbnail}},   // the same, scrolled
      {112, 140, 0, {4, HitBand::Thumbnail}},
      {112 + 104, 140, 0, {5, HitBand::Thumbnail}},
      {8, 270, 0, {6, HitBand::Thumbnail}},
      {112, 270, 0, {}},                      // no eighth file
      {320 - 4, 50, 0, {}},                   // past the last column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << "," << c.y << ") scroll " << c.scroll);
    EXPECT_EQ(hitTest(l, 7, c.x, c.y, c.scroll), c.hit);
  }
  EXPECT_EQ(hitTest(l, 0, 8, 4, 0), ListHit{});
}

TEST(ListLayout, HitTestInOneColumnIgnoresTheColumnArithmetic) {
  const ListLayout l = ListLayout::compute(60, 3);  // narrower than a cell
  EXPECT_EQ(hitTest(l, 3, 8, 10, 0), (ListHit{0, HitBand::Thumbnail}));
  EXPECT_EQ(hitTest(l, 3, 59, 110, 0), (ListHit{0, HitBand::Caption}));
  EXPECT_EQ(hitTest(l, 3, 10, 140, 0), (ListHit{1, HitBand::Thumbnail}));
}

TEST(ListLayout, VisibleCellsIncludeACaptionReachingIntoTheBand) {
  const ListLayout l = ListLayout::compute(320, 20);
  EXPECT_EQ(visibleCells(l, 20, 0, 0, 130).first, 0);
  EXPECT_EQ(visibleCells(l, 20, 0, 0, 130).end, 3);
  // Rows 0 and 1 reach y 131..133 with row 0's caption.
  EXPECT_EQ(visibleCells(l, 20, 0, 132, 140).first, 0);
  EXPECT_EQ(visibleCells(l, 20, 0, 134, 140).first, 3);
  EXPECT_EQ(visibleCells(l, 20, 260, 0, 400).first, 3);
  EXPECT_EQ(visibleCells(l, 20, 260, 0, 400).end, 18);  // rows 2 to 5
  EXPECT_EQ(visibleCells(l, 20, 260, 0, 600).end, 20);
}

}  // namespace
}  // namespace fnw::browse
