/*
 * Tests the dashed outlines drawn over the picture: how the dash phase advances and turns into
 * black and white runs, which picture lines each edit mode outlines, and how a picture line maps
 * onto a clipped window segment whose phase keeps the pattern fixed to the picture. rectangleLines
 * and outlineLines produce picture-space lines. dashSegment or dashSegments then place them in the
 * ViewGeometry's visible area for drawing.
 */
#include "shell/core/dashed_line.h"

#include <gtest/gtest.h>

namespace fnw::shell {
namespace {

// The phase cycles through four values, stepping by 4 and going from 13 back to 1.
TEST(DashedLine, PhaseStepsByFourAndWrapsToOne) {
  int phase = kFirstDashPhase;
  const int want[] = {5, 9, 13, 1, 5};
  for (int w : want) {
    phase = nextDashPhase(phase);
    EXPECT_EQ(phase, w);
  }
}

TEST(DashedLine, RunsOfEightWhiteAndEightBlack) {
  // Phase 1: pixels 0..6 are black (1..7), 7..14 white (8..15), 15 black.
  for (int k = 0; k < 7; ++k) EXPECT_FALSE(dashWhite(1, k)) << k;
  // A pixel is white when phase + k, taken modulo 16, is 8 to 15. That is why 1 + 15 = 16 is black
  // again, and so is dashWhite(16, 0).
  for (int k = 7; k < 15; ++k) EXPECT_TRUE(dashWhite(1, k)) << k;
  EXPECT_FALSE(dashWhite(1, 15));
  EXPECT_TRUE(dashWhite(8, 0));
  EXPECT_FALSE(dashWhite(16, 0));
}

TEST(DashedLine, RectangleRightAndBottomAreDrawnInsideAndWithinThePicture) {
  // Right and bottom are exclusive, so the lines sit on column right − 1 and row bottom − 1. The
  // order is top, bottom, left, right.
  const auto inner = rectangleLines({16, 32, 100, 80}, 640, 480);
  ASSERT_EQ(inner.size(), 4u);
  EXPECT_EQ(inner[0], (PictureLine{16, 32, 99, 32}));
  EXPECT_EQ(inner[1], (PictureLine{16, 79, 99, 79}));
  EXPECT_EQ(inner[2], (PictureLine{16, 32, 16, 79}));
  EXPECT_EQ(inner[3], (PictureLine{99, 32, 99, 79}));
  // A right of 700 is clamped to the last column, 639, of the 640-wide picture, and the bottom
  // line to row 479.
  const auto whole = rectangleLines({0, 0, 700, 480}, 640, 480);
  EXPECT_EQ(whole[3], (PictureLine{639, 0, 639, 479}));
  EXPECT_EQ(whole[1], (PictureLine{0, 479, 639, 479}));
}

struct OutlineCase {
  const char* name;
  EditMode mode;
  bool remembered;
  int wantLines;
  int wantLeft;  // x1 of the first line, when there is one
};

class OutlinesPerMode : public ::testing::TestWithParam<OutlineCase> {};

// Two split lines and a crop rectangle are both present. Each case shows which one a mode
// outlines, and that a remembered rectangle replaces them.
TEST_P(OutlinesPerMode, ShowTheModesLines) {
  const OutlineCase& c = GetParam();
  SplitLines lines(640, 480, 16, 16);
  lines.addLine(320, 10, 320, 20);
  lines.addLine(10, 240, 20, 240);
  OutlineSource src;
  src.mode = c.mode;
  src.crop = {64, 64, 320, 240};
  src.rememberedCrop = c.remembered;
  src.rememberedRect = {128, 96, 256, 192};
  src.lines = &lines;
  const auto out = outlineLines(src, 640, 480);
  ASSERT_EQ(static_cast<int>(out.size()), c.wantLines) << c.name;
  if (!out.empty()) {
    EXPECT_EQ(out[0].x1, c.wantLeft) << c.name;
  }
}

// A remembered rectangle is outlined in crop, split and date modes alike, even over split's own
// lines. Split without one draws its two lines. Paste, none and brightness draw nothing.
INSTANTIATE_TEST_SUITE_P(
    Modes, OutlinesPerMode,
    ::testing::Values(OutlineCase{"crop", EditMode::Crop, false, 4, 64},
                      OutlineCase{"crop remembered", EditMode::Crop, true, 4, 128},
                      OutlineCase{"split", EditMode::Split, false, 2, 320},
                      OutlineCase{"split remembered", EditMode::Split, true, 4, 128},
                      OutlineCase{"date remembered", EditMode::Date, true, 4, 128},
                      OutlineCase{"paste", EditMode::Paste, false, 0, 0},
                      OutlineCase{"none", EditMode::None, false, 0, 0},
                      OutlineCase{"brightness", EditMode::Brightness, false, 0, 0}));

// Builds a view with a 16 x 16 MCU in the given client at the given scale.
ViewGeometry view(int pw, int ph, int cw, int ch, int scale) {
  ViewGeometry v;
  v.setClientSize(cw, ch);
  v.setPicture(pw, ph, 16, 16);
  v.setScale(scale);
  return v;
}

// At 1/2 the picture is 320 x 240 in view pixels. Row 100 lands on window row 50, clipped to the
// 200-pixel width. The phase grows by the 10 columns scrolled off the start. The vertical line at
// picture x 40 becomes 20 − 10 = 10 and starts unclipped, so its phase stays 1.
TEST(DashedLine, PictureLineIsClippedToTheVisibleArea) {
  ViewGeometry v = view(640, 480, 200, 200, 2);  // 320 x 240 reduced, 200 x 200 shown
  v.scrollTo(10, 0);
  DashSegment s;
  ASSERT_TRUE(dashSegment(v, {0, 100, 639, 100}, 1, s));
  EXPECT_EQ(s, (DashSegment{true, 0, 50, 200, 1 + 10}));
  ASSERT_TRUE(dashSegment(v, {40, 0, 40, 479}, 1, s));
  EXPECT_EQ(s, (DashSegment{false, 10, 0, 200, 1}));
  EXPECT_FALSE(dashSegment(v, {0, 450, 639, 450}, 1, s));  // below the visible rows
  EXPECT_FALSE(dashSegment(v, {0, 10, 10, 10}, 1, s));     // scrolled out to the left
  EXPECT_FALSE(dashSegment(v, {0, 0, 30, 40}, 1, s));      // outlines are never slanted
  EXPECT_FALSE(dashSegment(ViewGeometry{}, {0, 0, 30, 0}, 1, s));
}

// A line exactly on the client's far edge, 500 or 400, is pulled to the last window pixel. One
// pixel further does not show.
TEST(DashedLine, LineOnTheFarEdgeOfTheVisibleAreaIsDrawnOnePixelInside) {
  const ViewGeometry v = view(2000, 2000, 500, 400, 1);
  DashSegment s;
  ASSERT_TRUE(dashSegment(v, {500, 0, 500, 100}, 1, s));
  EXPECT_EQ(s.x, 499);
  ASSERT_TRUE(dashSegment(v, {0, 400, 100, 400}, 1, s));
  EXPECT_EQ(s.y, 399);
  EXPECT_FALSE(dashSegment(v, {501, 0, 501, 100}, 1, s));
}

// The phase passed in is offset by the segment's scrolled start. Measuring from s.x and the scroll
// recovers the picture column, so the colours at columns 40..79 are the same before and after
// scrolling by 13.
TEST(DashedLine, StaticPatternStaysOnThePictureWhileScrolling) {
  ViewGeometry v = view(2000, 2000, 300, 300, 1);
  const PictureLine line{0, 100, 1999, 100};
  auto colourAtPictureColumn = [&](int column) {
    DashSegment s;
    EXPECT_TRUE(dashSegment(v, line, kFirstDashPhase, s));
    return dashWhite(s.phase, column - v.scrollX() - s.x);
  };
  bool before[40];
  for (int c = 40; c < 80; ++c) before[c - 40] = colourAtPictureColumn(c);
  v.scrollTo(13, 0);
  for (int c = 40; c < 80; ++c) EXPECT_EQ(colourAtPictureColumn(c), before[c - 40]) << c;
}

TEST(DashedLine, SegmentsOfSeveralLinesLeaveOutTheInvisibleOnes) {
  const ViewGeometry v = view(640, 480, 1000, 1000, 1);
  const auto segs = dashSegments(v, rectangleLines({16, 16, 64, 64}, 640, 480), 5);
  ASSERT_EQ(segs.size(), 4u);
  // The right line of (16, 16, 64, 64) sits on column 63 and spans rows 16..63, 48 pixels. Its
  // phase is 5 plus its starting row of 16.
  EXPECT_EQ(segs[3], (DashSegment{false, 63, 16, 48, 5 + 16}));
  // Column 700 is beyond the 640-wide picture, so the line yields no segment at all.
  EXPECT_TRUE(dashSegments(v, {{700, 0, 700, 10}}, 5).empty());
}

}  // namespace
}  // namespace fnw::shell
