/*
 * Checks the view arithmetic: snapping picture coordinates to the MCU grid, choosing and setting
 * the reduction scale, clamping scroll offsets as the scale or client size changes, mapping points
 * between window and picture, and copying the visible reduced picture into an RGB buffer. The view
 * helper builds a ViewGeometry from client size, then picture and MCU size, then scale. Each test
 * works on its own copy.
 */
#include "shell/core/view_geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_pictures.h"

namespace fnw::shell {
namespace {

TEST(Snap, NearestMultipleWithHalvesAwayFromZero) {
  struct Case {
    int v, step, want;
  } cases[] = {
      {23, 16, 16}, {24, 16, 32},   {0, 16, 0},     {7, 16, 0},     {8, 16, 16},
      {-7, 16, 0},  {-8, 16, -16},  {-23, 16, -16}, {-24, 16, -32}, {11, 8, 8},
      {12, 8, 16},  {-4, 8, -8},    {-3, 8, 0},     {5, 0, 5},      {-5, -8, -5},
  };
  // Halves go away from zero, so 8 by 16 gives 16 and -8 gives -16; a step of zero or below
  // returns the value unchanged, as for {5, 0} and {-5, -8}.
  for (const Case& c : cases) EXPECT_EQ(snap(c.v, c.step), c.want) << c.v << " by " << c.step;
}

TEST(FloorToStep, RoundsTowardMinusInfinity) {
  EXPECT_EQ(floorToStep(37, 16), 32);
  EXPECT_EQ(floorToStep(32, 16), 32);
  // Negative values go down, not toward zero: -1 floors to -16.
  EXPECT_EQ(floorToStep(-1, 16), -16);
  EXPECT_EQ(floorToStep(-16, 16), -16);
  EXPECT_EQ(floorToStep(9, 0), 9);
}

ViewGeometry view(int pw, int ph, int cw, int ch, int scale = 1, int mcu = 16) {
  ViewGeometry v;
  v.setClientSize(cw, ch);
  v.setPicture(pw, ph, mcu, mcu);
  v.setScale(scale);
  return v;
}

TEST(ViewGeometry, ClickAtPictureX23SnapsTo16And24To32) {
  const ViewGeometry v = view(640, 480, 1000, 1000);
  // At scale 1 the grid is the 16-pixel MCU: 23 is nearer 16, while 24 is the half and goes up;
  // pictureX leaves the point unsnapped.
  EXPECT_EQ(v.snappedX(23), 16);
  EXPECT_EQ(v.snappedX(24), 32);
  EXPECT_EQ(v.pictureX(23), 23);
}

TEST(ViewGeometry, AutomaticScaleIsTheLargestViewThatFitsBothAxes) {
  struct Case {
    int pw, ph, cw, ch, want;
  } cases[] = {
      {800, 600, 1000, 800, 1},   {1600, 1200, 1000, 800, 2}, {1000, 800, 1000, 800, 1},
      {4000, 600, 1000, 800, 4},  {1000, 3000, 1000, 800, 4}, {20000, 100, 1000, 800, 8},
      {1001, 100, 1000, 800, 2},  {640, 480, 0, 0, 8},
  };
  // The wanted scale is the smallest of 1, 2, 4 and 8 at which the reduced picture fits the client
  // on both axes. For example, 1600 x 1200 halves to 800 x 600 inside 1000 x 800, giving 2. Scale
  // 8 is the largest and is used even where it still does not fit, as for 20000 wide or a 0 x 0
  // client.
  for (const Case& c : cases) {
    ViewGeometry v = view(c.pw, c.ph, c.cw, c.ch);
    EXPECT_EQ(v.chooseInitialScale(0), c.want) << c.pw << "x" << c.ph << " in " << c.cw << "x" << c.ch;
    EXPECT_EQ(v.scale(), c.want);
  }
}

TEST(ViewGeometry, InitScaleIsTakenWhenValidElseAutomatic) {
  ViewGeometry v = view(1600, 1200, 1000, 800);
  EXPECT_EQ(v.chooseInitialScale(8), 8);
  // A valid init scale is taken even where the picture does not fit, as 1 here; 3 and -4 are not
  // valid and fall back to the automatic 2.
  EXPECT_EQ(v.chooseInitialScale(1), 1);
  EXPECT_EQ(v.chooseInitialScale(3), 2);
  EXPECT_EQ(v.chooseInitialScale(-4), 2);
}

TEST(ViewGeometry, ScaleSetsToleranceAndRefusesOtherValues) {
  ViewGeometry v = view(640, 480, 100, 100);
  EXPECT_TRUE(v.setScale(4));
  // In these cases tolerance is 7 times the scale: 28 at 4 and 7 at 1.
  EXPECT_EQ(v.tolerance(), 28);
  EXPECT_FALSE(v.setScale(3));
  EXPECT_FALSE(v.setScale(0));
  EXPECT_EQ(v.scale(), 4);
  EXPECT_TRUE(v.setScale(1));
  EXPECT_EQ(v.tolerance(), 7);
}

TEST(ViewGeometry, ScrollRangesFollowScaleAndClientAndClampTheOffsets) {
  ViewGeometry v = view(3000, 2000, 1000, 800);
  // At scale 1 the range is picture less client: 3000 - 1000 and 2000 - 800.
  EXPECT_EQ(v.maxScrollX(), 2000);
  EXPECT_EQ(v.maxScrollY(), 1200);
  v.scrollTo(5000, 1100);
  EXPECT_EQ(v.scrollX(), 2000);
  EXPECT_EQ(v.scrollY(), 1100);
  v.scrollTo(-3, -1);
  EXPECT_EQ(v.scrollX(), 0);
  v.scrollTo(2000, 1100);
  v.setScale(2);  // 1500 x 1000 shown in 1000 x 800
  // At scale 2 the shown picture is 1500 x 1000, so the range falls to 500 and 200, and the
  // offsets set before are pulled down to them.
  EXPECT_EQ(v.maxScrollX(), 500);
  EXPECT_EQ(v.maxScrollY(), 200);
  EXPECT_EQ(v.scrollX(), 500);
  EXPECT_EQ(v.scrollY(), 200);
  v.setScale(4);
  EXPECT_EQ(v.maxScrollX(), 0);
  EXPECT_FALSE(v.scrollBarEnabled(Axis::Horizontal));
  EXPECT_EQ(v.scrollX(), 0);
  v.setScale(1);
  v.scrollTo(2000, 1200);
  v.setClientSize(2500, 2500);  // a larger client shrinks the range under the offset
  // The range becomes 3000 - 2500 = 500 across and none down, since 2000 is shorter than 2500.
  EXPECT_EQ(v.scrollX(), 500);
  EXPECT_EQ(v.scrollY(), 0);
}

TEST(ViewGeometry, ScrollActionsMoveByLinePageThumbAndEnds) {
  struct Case {
    int start;
    ScrollAction action;
    int thumb;
    int wantOffset, wantDelta;
    bool atMaximum;
  } cases[] = {
      {0, ScrollAction::LineForward, 0, 32, 32, false},
      {100, ScrollAction::LineBack, 0, 68, -32, false},
      {10, ScrollAction::LineBack, 0, 0, -10, false},
      {0, ScrollAction::PageForward, 0, 968, 968, false},
      {1500, ScrollAction::PageForward, 0, 2000, 500, true},
      {0, ScrollAction::PageBack, 0, 0, 0, false},
      {0, ScrollAction::Thumb, 1234, 1234, 1234, false},
      {0, ScrollAction::Thumb, 9999, 2000, 2000, true},
      {700, ScrollAction::Top, 0, 0, -700, false},
      {700, ScrollAction::Bottom, 0, 2000, 1300, true},
      {2000, ScrollAction::Bottom, 0, 2000, 0, false},
  };
  // A line is 32 pixels and a page is the client less a line, 1000 - 32 = 968. delta is the
  // distance actually moved after clamping to 0 to 2000. atMaximum is true in these cases only
  // when a move ends on 2000, so Bottom from 2000 reports false.
  for (const Case& c : cases) {
    ViewGeometry v = view(3000, 2000, 1000, 800);
    v.scrollTo(c.start, 0);
    const ScrollChange ch = v.scrollBy(Axis::Horizontal, c.action, c.thumb);
    EXPECT_EQ(v.scrollX(), c.wantOffset) << c.start << " action " << static_cast<int>(c.action);
    EXPECT_EQ(ch.delta, c.wantDelta) << c.start;
    EXPECT_EQ(ch.atMaximum, c.atMaximum) << c.start;
    EXPECT_EQ(v.scrollY(), 0);
  }
}

TEST(ViewGeometry, PageStepOfATinyClientStillMovesForward) {
  ViewGeometry v = view(3000, 2000, 20, 800);
  // 20 - 32 would be negative, so the page step becomes 1; the vertical step is 800 - 32 = 768.
  EXPECT_EQ(v.pageStep(Axis::Horizontal), 1);
  EXPECT_EQ(v.pageStep(Axis::Vertical), 768);
  EXPECT_EQ(v.scrollBy(Axis::Horizontal, ScrollAction::PageForward).delta, 1);
}

TEST(ViewGeometry, VisibleAreaIsTheSmallerOfClientAndReducedPicture) {
  const ViewGeometry v = view(1000, 300, 800, 600, 2);
  // Reduced to 500 x 150 at scale 2, the picture is smaller than the 800 x 600 client on both
  // axes.
  EXPECT_EQ(v.visibleWidth(), 500);
  EXPECT_EQ(v.visibleHeight(), 150);
  const ViewGeometry big = view(3000, 2000, 800, 600, 1);
  EXPECT_EQ(big.visibleWidth(), 800);
  EXPECT_EQ(big.visibleHeight(), 600);
  EXPECT_EQ(ViewGeometry{}.visibleWidth(), 0);
}

TEST(ViewGeometry, WindowAndPicturePointsMapBothWays) {
  ViewGeometry v = view(3000, 2000, 500, 400, 2);
  v.scrollTo(10, 5);
  // Window to picture adds the scroll and multiplies by the scale: (3 + 10) * 2 = 26 and (4 + 5) *
  // 2 = 18. Snapped, 26 goes to 32 and 18 to 16.
  EXPECT_EQ(v.unsnapped({3, 4}), (Point{26, 18}));
  EXPECT_EQ(v.snapped({3, 4}), (Point{32, 16}));
  EXPECT_EQ(v.toWindow({26, 18}), (Point{3, 4}));
  // Picture to window divides by the scale rounding down and then takes off the scroll, so 27 and
  // 19 land on the same window pixel as 26 and 18.
  EXPECT_EQ(v.toWindow({27, 19}), (Point{3, 4}));
  // Pixels left of the picture land left of the window, not on its edge.
  EXPECT_EQ(v.windowX(-1), -11);
  EXPECT_EQ(v.sourcePixel(0, 0), (Point{20, 10}));
  EXPECT_EQ(v.sourcePixel(7, 2), (Point{34, 14}));
  // Left and top round down: 21 / 2 = 10 and 10 - 10 = 0. Right rounds up, so 27 reaches 14 - 10 =
  // 4, while 12 is even and gives 6 - 5 = 1.
  const PixelRect w = v.windowRect({21, 11, 27, 12});
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.top, 0);
  EXPECT_EQ(w.right, 4);
  EXPECT_EQ(w.bottom, 1);
}

TEST(ViewGeometry, FillVisibleTakesTheTopLeftPixelOfEveryCell) {
  const PixelImage pic = testing::patterned(40, 30, 7);
  ViewGeometry v = view(40, 30, 8, 6, 2);  // 20 x 15 reduced, 8 x 6 shown
  v.scrollTo(3, 2);
  // One spare byte per row, so the padding check below can see whether it was written.
  const int stride = 8 * 3 + 1;
  std::vector<uint8_t> buf(static_cast<std::size_t>(stride) * 6, 0xEE);
  ASSERT_TRUE(v.fillVisible(pic, buf, stride));
  // Window pixel (i, j) must hold picture pixel ((3 + i) * 2, (2 + j) * 2), the first of its 2 x 2
  // cell.
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(testing::rgbAt(buf, stride, i, j), testing::patternColour((3 + i) * 2, (2 + j) * 2, 7))
          << i << "," << j;
  EXPECT_EQ(buf[24], 0xEE);  // the row's padding is left alone
}

TEST(ViewGeometry, FillVisibleStaysInsideASmallBuffer) {
  const PixelImage pic = testing::patterned(16, 16, 1);
  const ViewGeometry v = view(16, 16, 16, 16);
  std::vector<uint8_t> buf(16 * 3 * 2 + 5, 0);  // two rows and a bit
  // The buffer holds only two of the sixteen rows; the fill reports false but still writes the
  // rows that fit.
  EXPECT_FALSE(v.fillVisible(pic, buf, 16 * 3));
  EXPECT_EQ(testing::rgbAt(buf, 48, 15, 1), testing::patternColour(15, 1, 1));
  std::vector<uint8_t> narrow(100, 0);
  // A stride of 10 is shorter than one 48-byte row.
  EXPECT_FALSE(v.fillVisible(pic, narrow, 10));
  PixelImage truncated = pic;
  truncated.bytes.resize(10);
  std::vector<uint8_t> full(16 * 48, 0);
  // The fill reports true here although nothing is written, so full[0] keeps its 0.
  EXPECT_TRUE(v.fillVisible(truncated, full, 48));  // nothing read from a short picture
  EXPECT_EQ(full[0], 0);
}

}  // namespace
}  // namespace fnw::shell
