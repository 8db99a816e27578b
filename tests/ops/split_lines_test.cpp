// The split-line model: where drawn lines end, how divisions and merging
// place them, which moves are allowed, and the pieces the lines cut out.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ops/split_lines.h"

namespace fnw {
namespace {

std::vector<PixelRect> rects(std::initializer_list<std::array<int, 4>> list) {
  std::vector<PixelRect> out;
  for (const auto& r : list) out.push_back({r[0], r[1], r[2], r[3]});
  return out;
}

void expectPieces(const SplitLines& lines, const std::vector<PixelRect>& want) {
  const std::vector<PixelRect> got = lines.pieces();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].left, want[i].left) << "piece " << i + 1;
    EXPECT_EQ(got[i].top, want[i].top) << "piece " << i + 1;
    EXPECT_EQ(got[i].right, want[i].right) << "piece " << i + 1;
    EXPECT_EQ(got[i].bottom, want[i].bottom) << "piece " << i + 1;
  }
}

std::vector<SplitLine> stored(const SplitLines& lines) {
  std::vector<SplitLine> out;
  for (const SplitLine& l : lines.slots())
    if (l.kind != LineKind::Empty) out.push_back(l);
  return out;
}

TEST(SplitLines, OneVerticalLineGivesTwoPieces) {
  SplitLines lines(640, 480, 16, 16);
  EXPECT_EQ(lines.addLine(320, 100, 320, 200), 0);
  const auto s = stored(lines);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, LineKind::Vertical);
  EXPECT_EQ(s[0].from, 0);  // no horizontal line: runs edge to edge
  EXPECT_EQ(s[0].to, 480);
  expectPieces(lines, rects({{0, 0, 320, 480}, {320, 0, 640, 480}}));
}

TEST(SplitLines, HalfLineEndsAtTheLineItStartsOn) {
  SplitLines lines(640, 480, 16, 16);
  lines.addLine(320, 0, 320, 480);
  // Drawn right of the vertical line: runs from it to the right edge.
  lines.addLine(400, 240, 500, 240);
  const auto s = stored(lines);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].from, 320);
  EXPECT_EQ(s[1].to, 640);
  const auto corners = lines.pieceCorners();
  ASSERT_EQ(corners.size(), 3u);
  EXPECT_EQ(corners[2], (PieceCorner{320, 240}));
  expectPieces(lines, rects({{0, 0, 320, 480}, {320, 0, 640, 240}, {320, 240, 640, 480}}));
}

TEST(SplitLines, CrossingLinesAddACornerEach) {
  SplitLines lines(640, 480, 16, 16);
  lines.addLine(320, 0, 320, 480);
  // Drawn across the vertical line: it runs edge to edge and crosses it.
  lines.addLine(100, 240, 500, 240);
  EXPECT_EQ(stored(lines)[1].from, 0);
  EXPECT_EQ(stored(lines)[1].to, 640);
  expectPieces(lines, rects({{0, 0, 320, 240}, {320, 0, 640, 240}, {0, 240, 320, 480}, {320, 240, 640, 480}}));
}

TEST(SplitLines, TwelvePiecesUseTwoDigitNames) {
  SplitLines lines(640, 480, 16, 16);
  for (int x : {160, 320, 480}) lines.addLine(x, 0, x, 480);
  for (int y : {160, 320}) lines.addLine(0, y, 640, y);
  const auto pieces = lines.pieces();
  ASSERT_EQ(pieces.size(), 12u);
  EXPECT_EQ(pieces[5].left, 160);
  EXPECT_EQ(pieces[5].top, 160);
  EXPECT_EQ(pieces[5].right, 320);
  EXPECT_EQ(pieces[5].bottom, 320);
  EXPECT_EQ(pieceName("dir/base", 1, 12, "jpg"), "dir/base01.jpg");
  EXPECT_EQ(pieceName("dir/base", 12, 12, "jpg"), "dir/base12.jpg");
}

TEST(SplitLines, PieceNameDigitsFollowTheCount) {
  struct Case {
    int number, count;
    const char* name;
  } cases[] = {{1, 2, "b1.jpg"},      {9, 9, "b9.jpg"},        {1, 10, "b01.jpg"},
               {7, 100, "b007.jpg"},  {7, 999, "b007.jpg"},    {7, 1000, "b0007.jpg"},
               {7, 9999, "b0007.jpg"}, {7, 10000, "b00007.jpg"}};
  for (const Case& c : cases) EXPECT_EQ(pieceName("b", c.number, c.count, "jpg"), c.name);
}

TEST(SplitLines, DivisionsSnapToTheMcuGrid) {
  SplitLines lines(640, 480, 16, 16);
  lines.addLine(100, 0, 100, 480, 2);
  auto s = stored(lines);
  ASSERT_EQ(s.size(), 2u);  // the drawn line itself is not kept
  EXPECT_EQ(s[0].position, 208);  // 213 snapped
  EXPECT_EQ(s[1].position, 432);  // 426 snapped

  // Divisions between existing parallel lines divide only that space.
  SplitLines between(640, 480, 8, 8);
  between.addLine(0, 100, 640, 100);
  between.addLine(0, 400, 640, 400);
  between.addLine(0, 200, 640, 200, 1);
  s = stored(between);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[2].position, 248);  // 100 + 300/2 = 250, nearest multiple of 8
}

TEST(SplitLines, DivisionsNeverLandOnAnEdge) {
  // 8 divisions of a 48-pixel span with a 16-pixel MCU: several positions
  // snap onto the same lines or onto the edges; no empty piece results.
  SplitLines lines(48, 48, 16, 16);
  lines.addLine(10, 0, 10, 48, 8);
  for (const PixelRect& r : lines.pieces()) {
    EXPECT_GT(r.width(), 0);
    EXPECT_GT(r.height(), 0);
  }
  EXPECT_EQ(lines.pieces().size(), 3u);
}

TEST(SplitLines, LinesOnTheEdgeAreNotStored) {
  SplitLines lines(640, 480, 16, 16);
  EXPECT_EQ(lines.addLine(0, 0, 0, 480), -1);
  EXPECT_EQ(lines.addLine(0, 480, 640, 480), -1);
  EXPECT_TRUE(lines.empty());
}

TEST(SplitLines, TouchingSegmentsMerge) {
  SplitLines lines(640, 480, 16, 16);
  lines.addLine(0, 240, 640, 240);                 // full horizontal
  const int upper = lines.addLine(320, 0, 320, 100);  // 0..240
  const int lower = lines.addLine(320, 300, 320, 400);  // 240..480, touches the upper one
  EXPECT_EQ(upper, lower);
  const auto s = stored(lines);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].from, 0);
  EXPECT_EQ(s[1].to, 480);
}

TEST(SplitLines, FullTableStoresNothingMore) {
  SplitLines lines(4000, 4000, 8, 8);
  for (int i = 1; i <= kSplitLineSlots; ++i) ASSERT_GE(lines.addLine(8 * i, 0, 8 * i, 4000), 0);
  EXPECT_EQ(lines.addLine(8 * 101, 0, 8 * 101, 4000), -1);
  // A line that merges into a stored one still works.
  EXPECT_GE(lines.addLine(8, 10, 8, 20), 0);
}

TEST(SplitLines, MovesStopBeforeParallelLinesAndEdges) {
  SplitLines lines(640, 480, 16, 16);
  const int a = lines.addLine(160, 0, 160, 480);
  lines.addLine(320, 0, 320, 480);
  struct Case {
    int to;
    bool ok;
  } cases[] = {{304, true}, {320, false}, {400, false}, {16, true}, {0, false}, {-16, false}};
  for (const Case& c : cases) EXPECT_EQ(lines.canMoveLine(a, c.to), c.ok) << c.to;
  EXPECT_FALSE(lines.canMoveLine(50, 100));  // empty slot

  // A parallel line that does not share the extent is no obstacle.
  SplitLines apart(640, 480, 16, 16);
  apart.addLine(0, 240, 640, 240);
  const int top = apart.addLine(160, 0, 160, 100);
  apart.addLine(320, 300, 320, 400);
  EXPECT_TRUE(apart.canMoveLine(top, 400));
}

TEST(SplitLines, MoveDragsTheLinesThatEndOnIt) {
  SplitLines lines(640, 480, 16, 16);
  const int v = lines.addLine(320, 0, 320, 480);
  lines.addLine(400, 240, 500, 240);  // 320..640
  EXPECT_EQ(lines.moveLine(v, 256), v);
  const auto s = stored(lines);
  EXPECT_EQ(s[0].position, 256);
  EXPECT_EQ(s[1].from, 256);
  // Dragging the horizontal line's start past its end is refused.
  SplitLines short_(640, 480, 16, 16);
  const int v2 = short_.addLine(320, 0, 320, 480);
  short_.addLine(480, 0, 480, 480);
  short_.addLine(400, 240, 420, 240);  // 320..480
  EXPECT_EQ(short_.moveLine(v2, 496), -1);
  EXPECT_EQ(stored(short_)[0].position, 320);
}

TEST(SplitLines, DeletingALineLetsOthersRunOn) {
  SplitLines lines(640, 480, 16, 16);
  const int h = lines.addLine(0, 240, 640, 240);
  lines.addLine(320, 300, 320, 400);  // 240..480
  lines.addLine(160, 100, 160, 200);  // 0..240
  lines.deleteLine(h);
  const auto s = stored(lines);
  ASSERT_EQ(s.size(), 2u);
  for (const SplitLine& l : s) {
    EXPECT_EQ(l.from, 0);
    EXPECT_EQ(l.to, 480);
  }

  // The end that lay on a line which stays keeps its place.
  SplitLines kept(640, 480, 16, 16);
  kept.addLine(0, 160, 640, 160);
  const int lower = kept.addLine(0, 320, 640, 320);
  kept.addLine(100, 200, 100, 300);  // 160..320
  kept.deleteLine(lower);
  const auto k = stored(kept);
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[1].from, 160);
  EXPECT_EQ(k[1].to, 480);
}

// Whatever the lines went through (drawn anywhere, divided, moved,
// deleted), the pieces cover the picture exactly once and none is empty;
// otherwise the page would show gaps or a piece twice.
TEST(SplitLines, PiecesAlwaysTileThePicture) {
  std::mt19937 rng(7);
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int trial = 0; trial < 3000; ++trial) {
    const int w = 16 * (2 + below(20));
    const int h = 16 * (2 + below(20));
    SplitLines lines(w, h, 16, 16);
    for (int step = 1 + below(8); step > 0; --step) {
      const int what = below(10);
      if (what < 7) {
        const bool vertical = below(2) == 0;
        const int pos = below(vertical ? w : h);
        const int a = below(vertical ? h : w);
        const int b = vertical ? below(h) : a + 1 + below(w);
        const int divisions = below(4) == 0 ? 1 + below(3) : 0;
        if (vertical) {
          lines.addLine(pos, a, pos, b, divisions);
        } else {
          lines.addLine(a, pos, b, pos, divisions);
        }
      } else if (what < 9) {
        const int index = below(10);
        const int to = below(320);
        if (lines.canMoveLine(index, to)) lines.moveLine(index, to);
      } else {
        lines.deleteLine(below(10));
      }
    }
    const std::vector<PixelRect> pieces = lines.pieces();
    for (const PixelRect& p : pieces) {
      ASSERT_GT(p.width(), 0) << "trial " << trial;
      ASSERT_GT(p.height(), 0) << "trial " << trial;
    }
    for (int y = 0; y < h; y += 4) {
      for (int x = 0; x < w; x += 4) {
        int covering = 0;
        for (const PixelRect& p : pieces) {
          covering += x >= p.left && x < p.right && y >= p.top && y < p.bottom;
        }
        ASSERT_EQ(covering, 1) << "trial " << trial << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace fnw
