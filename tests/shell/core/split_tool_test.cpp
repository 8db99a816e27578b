/*
 * Tests the split-line editor. SplitLines holds up to a hundred horizontal and vertical lines,
 * each running to the picture edge or to the nearest perpendicular line. splitHitTest finds the
 * slot under a point within a tolerance. SplitTool turns press, move and release into drawing,
 * moving or stretching a line in the FrameState, using ViewGeometry to snap window points to the
 * MCU grid. Each call returns a ViewResult carrying status text, a redraw area, a pointer warp or
 * a posted command. hover sets the selection that doubleClick and deleteSelected act on.
 */
#include "shell/core/split_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "shell/core/command_table.h"

namespace fnw::shell {
namespace {

// A split line the tests can compare and print.
struct Line {
  // Mirrors SplitLine's fields so rows compare with == and print readably when an expectation
  // fails.
  LineKind kind;
  int position, from, to;
  bool operator==(const Line&) const = default;
  friend void PrintTo(const Line& l, std::ostream* os) {
    *os << "{" << static_cast<int>(l.kind) << ", " << l.position << ", " << l.from << ".." << l.to
        << "}";
  }
};

Line of(const SplitLine& l) { return {l.kind, l.position, l.from, l.to}; }

constexpr LineKind H = LineKind::Horizontal;
constexpr LineKind V = LineKind::Vertical;

// A 640 x 480 picture with an 8-pixel MCU at 1/1 with room to spare, so
// window and unsnapped picture pixels coincide.
class SplitToolTest : public ::testing::Test {
 protected:
  // A 1000 x 1000 client area holds the whole 640 x 480 picture at scale 1, so no scrolling shifts
  // coordinates.
  SplitToolTest() {
    view.setClientSize(1000, 1000);
    view.setPicture(640, 480, 8, 8);
    state.mode = EditMode::Split;
    state.lines.reset(640, 480, 8, 8);
  }
  // The digit passed to release asks for that many evenly spaced lines instead of one.
  ViewResult draw(Point from, Point to, int digits = 0) {
    tool.press(from);
    tool.move(to);
    return tool.release(digits);
  }
  std::vector<Line> lines() const {
    std::vector<Line> out;
    for (const SplitLine& l : state.lines.slots())
      if (l.kind != LineKind::Empty) out.push_back(of(l));
    return out;
  }
  // at() throws on an index such as -1, so a missing selection fails the test instead of reading
  // out of range.
  Line slot(int i) const { return of(state.lines.slots().at(static_cast<std::size_t>(i))); }

  FrameState state;
  ViewGeometry view;
  SplitTool tool{state, view};
};

TEST(SplitHitTest, FirstLineWithinTheToleranceAcross) {
  SplitLines l(640, 480, 8, 8);
  l.addLine(0, 96, 10, 96);             // slot 0: horizontal y 96, whole width
  l.addLine(0, 304, 10, 304);           // slot 1: horizontal y 304
  // A short vertical drawn between the horizontals runs from y 96 to y 304, the nearest line on
  // each side.
  const int v = l.addLine(200, 150, 200, 160);  // vertical x 200 from 96 to 304
  ASSERT_EQ(v, 2);
  struct Case {
    int x, y, want;
  } cases[] = {
      {200, 200, 2}, {206, 200, 2}, {194, 200, 2}, {207, 200, -1}, {193, 200, -1},
      {200, 96, 0},  // near both: the lower slot wins
      {203, 90, 0},  {203, 310, 1}, {500, 102, 0}, {500, 103, -1}, {500, 150, -1},
  };
  // A hit needs a distance below the tolerance: 6 pixels off hits and 7 misses. Where two lines
  // qualify, the lower slot index wins.
  for (const Case& c : cases) EXPECT_EQ(splitHitTest(l, {c.x, c.y}, 7), c.want) << c.x << "," << c.y;
}

TEST(SplitHitTest, ToleranceReachesBeyondTheEndsAlongTheLine) {
  SplitLines l(640, 480, 8, 8);
  l.addLine(400, 200, 400, 210);  // 0 .. 480
  struct Case {
    int y, tolerance, want;
  } cases[] = {{-6, 7, 0}, {-7, 7, -1}, {486, 7, 0}, {487, 7, -1}, {-27, 28, 0}, {-28, 28, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(splitHitTest(l, {403, c.y}, c.tolerance), c.want) << c.y << " within " << c.tolerance;
}

TEST_F(SplitToolTest, DigitThreeDividesTheWidthIntoFour) {
  draw({100, 100}, {100, 300}, 3);
  const auto all = lines();
  ASSERT_EQ(all.size(), 3u);
  // 640 / 4 = 160, giving lines at 160, 320 and 480, and the last one added stays selected.
  EXPECT_EQ(all[0], (Line{V, 160, 0, 480}));
  EXPECT_EQ(all[1], (Line{V, 320, 0, 480}));
  EXPECT_EQ(all[2], (Line{V, 480, 0, 480}));
  EXPECT_EQ(tool.selected(), 2);
}

TEST_F(SplitToolTest, MostlyVerticalDragDrawsAVerticalLineBetweenTheHorizontals) {
  state.lines.addLine(0, 96, 10, 96);
  state.lines.addLine(0, 304, 10, 304);
  // dx 16 is smaller than dy 96: vertical, at the press point's x.
  draw({200, 150}, {216, 246});
  // The new line starts at the press point's x and ends on the two horizontals.
  EXPECT_EQ(slot(tool.selected()), (Line{V, 200, 96, 304}));
  EXPECT_EQ(lines().size(), 3u);
}

TEST_F(SplitToolTest, OverlappingHorizontalAtTheSameHeightMergesIntoOne) {
  draw({50, 240}, {150, 240});
  // dy 2 is smaller than dx 400, so the second drag is horizontal at 240. It overlaps the first
  // and the two merge into one whole-width line.
  draw({100, 240}, {500, 242});
  const auto all = lines();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (Line{H, 240, 0, 640}));
}

TEST_F(SplitToolTest, HundredFirstLineIsNotCreated) {
  // 50 verticals plus 50 horizontals reach the 100-line limit.
  for (int i = 1; i <= 50; ++i) state.lines.addLine(8 * i, 10, 8 * i, 20);
  for (int i = 1; i <= 50; ++i) state.lines.addLine(500, 8 * i, 510, 8 * i);
  ASSERT_EQ(state.lines.lineCount(), 100);
  const auto before = lines();
  draw({520, 440}, {520, 470});
  EXPECT_EQ(lines(), before);
  EXPECT_EQ(tool.selected(), -1);
}

TEST_F(SplitToolTest, MovingAcrossAParallelOverlappingLineIsRefused) {
  const int a = state.lines.addLine(200, 10, 200, 20);
  state.lines.addLine(320, 10, 320, 20);
  // Pressing on line a and dragging sideways moves it. Moving to 400 would cross the parallel line
  // at 320, so it is refused and a stays at 200, still selected. The drag to 280 does not cross
  // and is accepted.
  draw({200, 240}, {400, 240});
  EXPECT_EQ(slot(a), (Line{V, 200, 0, 480}));
  EXPECT_EQ(tool.selected(), a);
  draw({200, 240}, {280, 240});
  EXPECT_EQ(slot(tool.selected()), (Line{V, 280, 0, 480}));
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(SplitToolTest, MovingALineTakesTheEndsOfLinesThatMetIt) {
  state.lines.addLine(320, 10, 320, 20);
  // Drawn to the right of the vertical at 320, the horizontal starts on it and runs to the right
  // edge.
  const int h = state.lines.addLine(400, 240, 500, 240);  // from the vertical to the edge
  ASSERT_EQ(slot(h), (Line{H, 240, 320, 640}));
  draw({320, 100}, {256, 100});
  // Moving the vertical to 256 carries along the end of the horizontal that met it.
  EXPECT_EQ(slot(h), (Line{H, 240, 256, 640}));
}

TEST_F(SplitToolTest, AcrossWithinTheToleranceStretchesBeyondItMoves) {
  view.setScale(4);  // tolerance 28; window x 1 is picture x 4
  state.lines.reset(640, 480, 8, 8);
  state.lines.addLine(0, 240, 10, 240);
  const int v = state.lines.addLine(200, 10, 200, 20);  // 0 .. 240
  ASSERT_EQ(slot(v), (Line{V, 200, 0, 240}));
  tool.press({50, 20});  // picture (200, 80)
  tool.move({56, 100});  // dx 24: still stretching, to y 400 beyond the end
  EXPECT_EQ(tool.drag(), SplitTool::Drag::Stretch);
  EXPECT_EQ(tool.liveLine(), (PictureLine{200, 0, 200, 400}));
  tool.move({58, 100});  // dx 32: moving
  EXPECT_EQ(tool.drag(), SplitTool::Drag::Move);
  // Once moving, the live line keeps its 0 to 240 extent and jumps to x 232, that is 58 times the
  // scale of 4.
  EXPECT_EQ(tool.liveLine(), (PictureLine{232, 0, 232, 240}));
  tool.release(0);
  EXPECT_EQ(slot(v), (Line{V, 232, 0, 240}));
}

TEST_F(SplitToolTest, StretchedLineAttachesToThePerpendicularItEndsOn) {
  state.lines.addLine(0, 240, 10, 240);
  state.lines.addLine(0, 400, 10, 400);
  const int v = state.lines.addLine(320, 10, 320, 20);  // 0 .. 240
  ASSERT_EQ(slot(v), (Line{V, 320, 0, 240}));
  draw({320, 200}, {320, 400});
  // The stretched end lands on the horizontal at 400 and attaches there, giving 0 to 400.
  EXPECT_EQ(slot(tool.selected()), (Line{V, 320, 0, 400}));
  EXPECT_EQ(lines().size(), 3u);
}

TEST_F(SplitToolTest, ShortenedLineLetsTheLinesThatEndedOnItRunOn) {
  state.lines.addLine(0, 240, 10, 240);             // horizontal, whole width
  draw({320, 300}, {320, 400});                      // vertical 240 .. 480
  draw({320, 300}, {320, 104});                      // stretched up: 0 .. 480, across
  ASSERT_EQ(slot(tool.selected()), (Line{V, 320, 0, 480}));
  const int h = state.lines.addLine(10, 360, 100, 360);
  ASSERT_EQ(slot(h), (Line{H, 360, 0, 320}));       // ends on the vertical
  // Pressed inside and dragged up: the start stays, the end comes to y 240.
  draw({320, 300}, {320, 240});
  EXPECT_EQ(slot(tool.selected()), (Line{V, 320, 0, 240}));
  const auto all = lines();
  EXPECT_EQ(all.size(), 3u);
  // The horizontal at 360 had ended on the vertical. Once the vertical stops at 240, it runs on to
  // the edge.
  EXPECT_NE(std::find(all.begin(), all.end(), Line{H, 360, 0, 640}), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), Line{H, 240, 0, 640}), all.end());
}

TEST_F(SplitToolTest, StatusTextsOfDrawingMovingAndStretching) {
  tool.press({100, 100});  // snapped to (104, 104)
  // The first move is wider than it is tall, so the line is horizontal and Y is shown; the second
  // is taller, so it is vertical and X is shown.
  EXPECT_EQ(tool.move({300, 120}).status, "分割線作成\u3000Y = 104\n");
  EXPECT_EQ(tool.move({120, 300}).status, "分割線作成\u3000X = 104\n");
  tool.release(0);
  tool.press({104, 200});  // on the new vertical line
  EXPECT_EQ(tool.move({104, 250}).status, "分割線伸縮\u3000X = 104  Y = 248");
  EXPECT_EQ(tool.move({200, 250}).status, "分割線移動\u3000X = 200");
  tool.release(0);
  state.lines.addLine(10, 400, 20, 400);  // 0 .. 200
  tool.press({100, 400});
  EXPECT_EQ(tool.move({100, 440}).status, "分割線移動\u3000Y = 440");
  // The horizontal moves from y 440 to y 448. The redraw area covers both positions and reaches
  // one pixel past x 200.
  const ViewResult r = tool.move({100, 448});
  ASSERT_TRUE(r.redrawArea.has_value());
  EXPECT_EQ(r.redrawArea->top, 440);
  EXPECT_EQ(r.redrawArea->bottom, 449);
  EXPECT_EQ(r.redrawArea->right, 201);
}

TEST_F(SplitToolTest, PressNearAnEdgeMovesOneMcuInsideAndWarpsThePointer) {
  // x 3 lies within one MCU of the left edge, so the press moves to x 8 and the pointer is warped
  // there; (637, 477) likewise moves to (632, 472).
  ViewResult r = tool.press({3, 100});
  ASSERT_TRUE(r.warpPointer.has_value());
  EXPECT_EQ(*r.warpPointer, (Point{8, 104}));
  EXPECT_EQ(tool.liveLine(), (PictureLine{8, 104, 8, 104}));
  tool.release(0);
  r = tool.press({637, 477});
  EXPECT_EQ(r.warpPointer, (Point{632, 472}));
  tool.release(0);
  r = tool.press({100, 100});
  EXPECT_FALSE(r.warpPointer.has_value());
}

TEST_F(SplitToolTest, PressOrMovesOutsideThePictureAreIgnored) {
  // x 0 and x 700 are outside the picture's snapped inner area, so no drag starts.
  tool.press({0, 100});
  EXPECT_FALSE(tool.dragging());
  tool.press({700, 100});
  EXPECT_FALSE(tool.dragging());
  tool.press({100, 100});
  tool.move({100, 200});
  // y 478 snaps to the bottom edge, so the move is ignored and the live line keeps its end at 200.
  EXPECT_FALSE(tool.move({100, 478}).status.has_value());  // snaps to the bottom edge
  EXPECT_EQ(tool.liveLine(), (PictureLine{104, 104, 104, 200}));
}

TEST_F(SplitToolTest, ClickWithoutMovingAddsNothing) {
  tool.press({100, 100});
  // (101, 102) snaps to the same point as the press, so there is no line to add.
  tool.move({101, 102});  // the same snapped point
  tool.release(0);
  EXPECT_TRUE(lines().empty());
}

TEST_F(SplitToolTest, HoverSelectsTheLineUnderThePointer) {
  const int v = state.lines.addLine(200, 10, 200, 20);
  // Within tolerance of x 200, hovering selects the line; redrawAll is set only when the selection
  // changes, so the second hover on the same line leaves it false.
  ViewResult r = tool.hover({202, 240});
  EXPECT_EQ(tool.selected(), v);
  EXPECT_TRUE(r.redrawAll);
  EXPECT_EQ(r.status, "X = 200  Y = 240");
  EXPECT_EQ(tool.selectedOutline(), (PictureLine{200, 0, 200, 480}));
  r = tool.hover({202, 250});
  EXPECT_FALSE(r.redrawAll);
  tool.hover({300, 240});
  EXPECT_EQ(tool.selected(), -1);
  EXPECT_FALSE(tool.selectedOutline().has_value());
}

TEST_F(SplitToolTest, DoubleClickOnTheSelectedLineAsksForDelete) {
  state.lines.addLine(200, 10, 200, 20);
  tool.hover({200, 240});
  // The delete command is posted only when the double click falls on the currently selected line.
  EXPECT_EQ(tool.doubleClick({200, 240}).postCommand, cmd::kDeleteLine);
  EXPECT_EQ(tool.doubleClick({400, 240}).postCommand, 0);
  tool.hover({400, 240});
  EXPECT_EQ(tool.doubleClick({200, 240}).postCommand, 0);
}

TEST_F(SplitToolTest, DeleteRemovesTheSelectedLineAndReextendsTheOthers) {
  const int v = state.lines.addLine(320, 10, 320, 20);
  state.lines.addLine(400, 240, 500, 240);  // 320 .. 640, ends on the vertical
  tool.hover({320, 100});
  ASSERT_EQ(tool.selected(), v);
  // Removing the vertical lets the horizontal that ended on it run back to x 0. A second delete,
  // with nothing selected, is not handled.
  EXPECT_TRUE(tool.deleteSelected().redrawAll);
  EXPECT_EQ(tool.selected(), -1);
  const auto all = lines();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (Line{H, 240, 0, 640}));
  EXPECT_FALSE(tool.deleteSelected().handled);
}

TEST_F(SplitToolTest, ResetDropsSelectionAndDrag) {
  state.lines.addLine(200, 10, 200, 20);
  tool.press({200, 100});
  // A reset in the middle of a drag drops it, so the following release has nothing to draw or
  // redraw.
  tool.reset();
  EXPECT_FALSE(tool.dragging());
  EXPECT_EQ(tool.selected(), -1);
  EXPECT_FALSE(tool.release(0).redrawAll);
}

}  // namespace
}  // namespace fnw::shell
