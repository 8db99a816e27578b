/*
 * Tests the crop tool's geometry: which edge or corner a point grabs, the cursor for each grab
 * code, where the first crop rectangle comes from, and how dragging or typed crop-bar values move
 * the rectangle on the picture's MCU grid. Free functions are checked on their own. Drags run
 * through a CropTool bound to a shared FrameState and ViewGeometry, so each press, move and
 * release acts on the same crop rectangle. Most cases use a 16-pixel MCU, so every snapped
 * coordinate below is a multiple of 16.
 */
#include "shell/core/crop_tool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace fnw::shell {
namespace {

using namespace crop_hit;

// Compares all four coordinates so it can serve as a gtest predicate; PixelRect is compared field
// by field rather than through any operator.
bool sameRect(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Formats a rectangle as "(l,t,r,b)" for failure messages; 64 bytes holds four ints with room to
// spare, and snprintf truncates rather than overflows.
std::string show(const PixelRect& r) {
  char text[64];
  std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom);
  return text;
}

// The variadic tail lets a caller list the four expected coordinates bare; the braces build the
// PixelRect and show() adds the actual value to the failure text.
#define EXPECT_RECT(actual, ...) \
  EXPECT_PRED2(sameRect, actual, (PixelRect{__VA_ARGS__})) << show(actual)

// The grab zone spans 7 pixels on both sides of each edge, inclusive: for the left edge at 100, x
// from 93 to 106 gives kLeft, while 92 is outside and 107 is inside. A point within reach of two
// edges gets both bits, as at (100, 100).
TEST(CropHitTest, CodesAroundARectangle) {
  const PixelRect r{100, 100, 300, 200};
  struct Case {
    int x, y, want;
  } cases[] = {
      {200, 150, kInside}, {100, 150, kLeft},  {93, 150, kLeft},    {92, 150, kOutside},
      {106, 150, kLeft},   {107, 150, kInside}, {292, 150, kInside}, {293, 150, kRight},
      {306, 150, kRight},  {307, 150, kOutside}, {200, 100, kTop},   {200, 92, kOutside},
      {200, 93, kTop},     {200, 107, kInside},  {200, 193, kBottom}, {200, 206, kBottom},
      {200, 207, kOutside}, {100, 100, kTop | kLeft}, {300, 200, kBottom | kRight},
      {100, 200, kBottom | kLeft}, {300, 100, kTop | kRight}, {50, 50, kOutside},
  };
  // The point is printed on failure because the table has no case names.
  for (const Case& c : cases) EXPECT_EQ(cropHitTest({c.x, c.y}, 7, r), c.want) << c.x << "," << c.y;
}

// The codes pair up by cursor: 1 and 2 share the horizontal sizing cursor, 4 and 8 the vertical
// one, 5 and 10 one diagonal, 6 and 9 the other. 15 gives the move cursor and 0 the arrow.
TEST(CropHitTest, CursorForEveryCode) {
  EXPECT_EQ(cropCursor(1), CursorKind::SizeWestEast);
  EXPECT_EQ(cropCursor(2), CursorKind::SizeWestEast);
  EXPECT_EQ(cropCursor(4), CursorKind::SizeNorthSouth);
  EXPECT_EQ(cropCursor(8), CursorKind::SizeNorthSouth);
  EXPECT_EQ(cropCursor(5), CursorKind::SizeNorthWestSouthEast);
  EXPECT_EQ(cropCursor(10), CursorKind::SizeNorthWestSouthEast);
  EXPECT_EQ(cropCursor(6), CursorKind::SizeNorthEastSouthWest);
  EXPECT_EQ(cropCursor(9), CursorKind::SizeNorthEastSouthWest);
  EXPECT_EQ(cropCursor(15), CursorKind::SizeAll);
  EXPECT_EQ(cropCursor(0), CursorKind::Arrow);
}

// A 1600 x 1200 picture with a 16-pixel MCU at 1/2 in an 800 x 600 client:
// the inset visible area is (64, 64, 1536, 1136).
struct StartCase {
  const char* name;
  bool remembered;
  // Used only when remembered is true.
  PixelRect rememberedRect;
  CropLock lock;
  // Consulted only when neither the remembered rectangle nor the lock has produced a result.
  CropStartSettings settings;
  PixelRect want;
};

class StartCrop : public ::testing::TestWithParam<StartCase> {};

// At scale 2 the 800 x 600 client shows the full 1600 x 1200 picture, so the inset is 32 window
// pixels, which is 64 picture pixels, on each side.
TEST_P(StartCrop, TakesTheFirstCandidateThatFitsTheGrid) {
  const StartCase& c = GetParam();
  ViewGeometry v;
  v.setClientSize(800, 600);
  v.setPicture(1600, 1200, 16, 16);
  v.setScale(2);
  EXPECT_RECT(startCropRect(v, c.remembered, c.rememberedRect, c.lock, c.settings), c.want.left,
              c.want.top, c.want.right, c.want.bottom)
      << c.name;
}

const CropLock kUnlocked{};
// The two numbers serve both as the ratio and as the starting size: the "locked ratio at the
// origin" case expects exactly 400 x 300 at (0, 0).
const CropLock kLocked43{true, 400, 300};
const CropStartSettings kFromVisible{};
// Field order traced from "first list entries": flag off, left 32, top 48, width 640, height 480,
// giving (32, 48, 32 + 640, 48 + 480).
const CropStartSettings kFromLists{false, 32, 48, 640, 480};
const PixelRect kInset{64, 64, 1536, 1136};

// A remembered rectangle with its left and top on the grid wins over everything else. Once the
// remembered or locked candidate has been tried and rejected, later candidates are not consulted
// and the result is the inset: the off-grid remembered left of 161 and the 4000 x 3000 lock both
// give kInset, not the list rectangle. A list rectangle is taken only if its left and top are
// multiples of 16, it is at least 1 wide, it starts at or after 0, and it ends inside the picture.
// 1200 + 640 = 1840 > 1600 is rejected. So is 2147483600, whose sum with the width would overflow
// int.
INSTANTIATE_TEST_SUITE_P(
    Precedence, StartCrop,
    ::testing::Values(
        StartCase{"remembered first", true, {160, 96, 500, 333}, kLocked43, kFromLists, {160, 96, 500, 333}},
        StartCase{"remembered off the grid", true, {161, 96, 500, 333}, kLocked43, kFromLists, kInset},
        StartCase{"locked ratio at the origin", false, {}, kLocked43, kFromLists, {0, 0, 400, 300}},
        StartCase{"locked ratio beyond the picture", false, {}, {true, 4000, 3000}, kFromLists, kInset},
        StartCase{"first list entries", false, {}, kUnlocked, kFromLists, {32, 48, 672, 528}},
        StartCase{"list left off the grid", false, {}, kUnlocked, {false, 40, 48, 640, 480}, kInset},
        StartCase{"list top off the grid", false, {}, kUnlocked, {false, 32, 50, 640, 480}, kInset},
        StartCase{"list leaves the picture", false, {}, kUnlocked, {false, 1200, 0, 640, 480}, kInset},
        StartCase{"list below the origin", false, {}, kUnlocked, {false, -16, 0, 640, 480}, kInset},
        StartCase{"list of empty width", false, {}, kUnlocked, {false, 32, 48, 0, 480}, kInset},
        StartCase{"list far too large", false, {}, kUnlocked, {false, 2147483600, 0, 640, 480}, kInset},
        StartCase{"InitCrop set", false, {}, kUnlocked, kFromVisible, kInset}));

// At scale 1 the inset is 32 picture pixels from the scrolled visible area, and each edge rounds
// down to the grid. Top: 50 + 32 = 82 becomes 80. Bottom: 300 + 50 − 32 = 318 becomes 304.
TEST(StartCropArea, ScrolledViewInsetsFromTheScrollPosition) {
  ViewGeometry v;
  v.setClientSize(400, 300);
  v.setPicture(1600, 1200, 16, 16);
  v.setScale(1);
  v.scrollTo(100, 50);
  // left (100 + 32) -> 128; right (400 + 100 - 32) = 468 -> 464.
  EXPECT_RECT(startCropRect(v, false, {}, kUnlocked, kFromVisible), 128, 80, 464, 304);
}

// A 50 x 40 client leaves no room inside a 32-pixel inset, so the start falls back to the whole
// picture.
TEST(StartCropArea, TooSmallAViewTakesTheWholePicture) {
  ViewGeometry v;
  v.setClientSize(50, 40);
  v.setPicture(1600, 1200, 16, 16);
  EXPECT_RECT(startCropRect(v, false, {}, kUnlocked, kFromVisible), 0, 0, 1600, 1200);
}

// The left snaps to the 32-pixel MCU width and the top to the 8-pixel MCU height; both come out at
// 32 here.
TEST(StartCropArea, LargeMcuKeepsTheInsetOnItsGrid) {
  ViewGeometry v;
  v.setClientSize(800, 600);
  v.setPicture(1600, 1200, 32, 8);
  const PixelRect r = startCropRect(v, false, {}, kUnlocked, kFromVisible);
  EXPECT_EQ(r.left % 32, 0);
  EXPECT_EQ(r.left, 32);
  EXPECT_EQ(r.top, 32);
}

// A 640 x 480 picture, 16-pixel MCU, shown at 1/1 with room to spare, so
// window and picture pixels coincide.
class CropDrag : public ::testing::Test {
 protected:
  // The fixture starts in crop mode with a grid-aligned 256 x 176 rectangle. The view's scale is
  // left at its default, which the comment above takes as 1/1.
  CropDrag() {
    view.setClientSize(1000, 1000);
    view.setPicture(640, 480, 16, 16);
    state.mode = EditMode::Crop;
    state.crop = {64, 64, 320, 240};
  }
  // Each call is a full press, move, release cycle, so state.crop holds the result afterwards. The
  // ASSERT stops the helper when the press grabbed nothing.
  void drag(Point from, Point to, const CropLock& lock = {}) {
    tool.press(from);
    ASSERT_TRUE(tool.dragging());
    tool.move(to, lock);
    tool.release();
  }

  FrameState state;
  ViewGeometry view;
  // Holds references to state and view, so it must be declared after them to be built from
  // initialised members.
  CropTool tool{state, view};
};

// Only the bottom-right corner is free of the grid: 333 and 251 are kept as they are.
TEST_F(CropDrag, BottomRightCornerSetsAnyPixel) {
  drag({320, 240}, {333, 251});
  EXPECT_RECT(state.crop, 64, 64, 333, 251);
}

// Top and left snap to the nearest MCU multiple: 75 and 87 both become 80, and then 71 and 70 both
// become 64.
TEST_F(CropDrag, TopLeftCornerStaysOnMcuMultiples) {
  drag({64, 64}, {75, 87});
  EXPECT_RECT(state.crop, 80, 80, 320, 240);
  drag({80, 80}, {71, 70});
  EXPECT_RECT(state.crop, 64, 64, 320, 240);
}

// These corners snap both of their coordinates: right 333 becomes 336 (3 away, versus 13 to 320),
// and bottom 251 becomes 256.
TEST_F(CropDrag, TopRightAndBottomLeftCornersMoveInWholeMcus) {
  drag({320, 64}, {333, 70});
  EXPECT_RECT(state.crop, 64, 64, 336, 240);
  drag({64, 240}, {70, 251});
  EXPECT_RECT(state.crop, 64, 64, 336, 256);
}

// The right edge keeps at least one MCU from the left: moving the left to 312 is refused because
// 312 > 320 − 16 = 304. Refusals leave the rectangle unchanged instead of clamping, apart from
// right and bottom reaching past the picture, which stop at its edge.
TEST_F(CropDrag, EdgesKeepOneMcuAndStayInThePicture) {
  drag({64, 150}, {312, 150});  // left past right - MCU: refused
  EXPECT_RECT(state.crop, 64, 64, 320, 240);
  drag({320, 150}, {900, 150});  // right limited to the picture
  EXPECT_RECT(state.crop, 64, 64, 640, 240);
  drag({200, 240}, {200, 70});  // bottom may not come within one MCU of the top
  EXPECT_RECT(state.crop, 64, 64, 640, 240);
  drag({200, 64}, {200, -40});  // top below 0: refused
  EXPECT_RECT(state.crop, 64, 64, 640, 240);
}

// The limit is checked against the pointer, not accumulated. The held edge jumps straight to 80
// once the pointer comes back onto the picture.
TEST_F(CropDrag, EdgeHeldAtALimitFollowsThePointerBackUnderIt) {
  tool.press({64, 150});
  tool.move({-40, 150}, {});  // would put the left at -48: held at 64
  EXPECT_EQ(tool.liveRect().left, 64);
  tool.move({80, 150}, {});
  EXPECT_EQ(tool.liveRect().left, 80);
}

// The width of 269 and height of 187 are kept. The second drag moves by (−600, −50), so the left
// clamps to 0 and the top goes from 64 − 50 = 14 to 16 on the grid.
TEST_F(CropDrag, InsideMoveKeepsTheSizeAndStopsAtTheEdgesOnTheGrid) {
  state.crop = {64, 64, 333, 251};  // 269 x 187
  drag({200, 150}, {700, 150});
  EXPECT_RECT(state.crop, 368, 64, 637, 251);  // 640 - 269 = 371, down to 368
  drag({500, 150}, {-100, 100});
  EXPECT_RECT(state.crop, 0, 16, 269, 203);
  drag({100, 100}, {100, 900});
  EXPECT_RECT(state.crop, 0, 288, 269, 475);  // 480 - 187 = 293, down to 288
}

// Under a lock, dragging the left or top edge translates the rectangle by the snapped delta
// instead of resizing it.
TEST_F(CropDrag, AspectLockLeftEdgeMovesTheWholeRectangle) {
  state.crop = {64, 64, 384, 304};
  const CropLock lock{true, 4, 3};
  drag({64, 150}, {96, 150}, lock);
  EXPECT_RECT(state.crop, 96, 64, 416, 304);
  drag({200, 64}, {200, 96}, lock);  // the top alike
  EXPECT_RECT(state.crop, 96, 96, 416, 336);
}

// Height follows width as width × 3 / 4, truncated: 360 gives 270, so the bottom is 64 + 270 =
// 334. Dragging the bottom edge derives the width the other way.
TEST_F(CropDrag, AspectLockRightOrBottomResizeKeepsTheRatio) {
  const CropLock lock{true, 4, 3};
  state.crop = {64, 64, 384, 304};
  drag({384, 150}, {424, 150}, lock);
  EXPECT_RECT(state.crop, 64, 64, 424, 334);  // 360 x 270
  state.crop = {64, 64, 384, 304};
  drag({200, 304}, {200, 334}, lock);
  EXPECT_RECT(state.crop, 64, 64, 424, 334);
  state.crop = {64, 64, 384, 304};
  drag({384, 304}, {395, 330}, lock);  // the corner follows x; 331 x 248.25 -> 248
  EXPECT_RECT(state.crop, 64, 64, 395, 312);
}

// A resize is refused when the height the ratio asks for would end below the picture, when the
// width would fall below one MCU (70 − 64 = 6), or when the ratio has a zero term.
TEST_F(CropDrag, AspectLockRefusesAResizePastThePictureOrBelowOneMcu) {
  const CropLock lock{true, 4, 3};
  state.crop = {64, 64, 384, 304};
  drag({384, 150}, {640, 150}, lock);  // 576 wide needs 432 rows: past 480
  EXPECT_RECT(state.crop, 64, 64, 384, 304);
  drag({384, 150}, {70, 150}, lock);
  EXPECT_RECT(state.crop, 64, 64, 384, 304);
  drag({384, 150}, {400, 150}, CropLock{true, 0, 3});  // no ratio: nothing to keep
  EXPECT_RECT(state.crop, 64, 64, 384, 304);
}

// Press stops the timer and release restarts it. While moving, the status shows the raw pointer,
// the bar shows left, top, width and height of the live rectangle, and the redraw area is that
// rectangle.
TEST_F(CropDrag, DragReportsBarTextsStatusAndTimer) {
  const ViewResult pressed = tool.press({320, 240});
  EXPECT_EQ(pressed.cursor, CursorKind::SizeNorthWestSouthEast);
  EXPECT_EQ(pressed.timer, TimerChange::Stop);
  const ViewResult moving = tool.move({333, 251}, {});
  EXPECT_EQ(moving.status, "X = 333  Y = 251");
  ASSERT_TRUE(moving.cropBar.has_value());
  EXPECT_EQ(*moving.cropBar, (CropBox{64, 64, 269, 187}));
  ASSERT_TRUE(moving.redrawArea.has_value());
  EXPECT_RECT(*moving.redrawArea, 64, 64, 333, 251);
  EXPECT_RECT(state.crop, 64, 64, 320, 240);  // the rectangle changes on release
  const ViewResult released = tool.release();
  EXPECT_EQ(released.timer, TimerChange::Start);
  EXPECT_TRUE(released.redrawAll);
  EXPECT_FALSE(tool.dragging());
}

// A press outside the rectangle grabs nothing, so its release asks for no redraw. Hover reports
// the pointer snapped to the grid: (70, 150) becomes (64, 144), 150 being 6 from 144 and 10 from
// 160.
TEST_F(CropDrag, PressOutsideStartsNoDragAndHoverShowsTheCursor) {
  const ViewResult r = tool.press({500, 400});
  EXPECT_FALSE(tool.dragging());
  EXPECT_EQ(r.cursor, CursorKind::Arrow);
  EXPECT_EQ(tool.release().redrawAll, false);
  const ViewResult h = tool.hover({70, 150});
  EXPECT_EQ(tool.hitCode(), kLeft);
  EXPECT_EQ(h.cursor, CursorKind::SizeWestEast);
  EXPECT_EQ(h.status, "X = 64  Y = 144");
}

TEST_F(CropDrag, UnalignedRightEdgeCanBeGrabbed) {
  state.crop = {64, 64, 333, 251};
  // Snapped, x 330 becomes 336, beyond the edge's reach; the pointer itself is on it.
  tool.hover({330, 150});
  EXPECT_EQ(tool.hitCode(), kRight);
}

// Width 400 − 128 = 272 and height 300 − 96 = 204 appear in the bar. The remembered flag is
// consumed so that a later start does not reuse it.
TEST_F(CropDrag, StartUsesTheRememberedCropOnceAndShowsItInTheBar) {
  state.rememberedCrop = true;
  state.rememberedRect = {128, 96, 400, 300};
  const ViewResult r = tool.start({}, {});
  EXPECT_RECT(state.crop, 128, 96, 400, 300);
  EXPECT_FALSE(state.rememberedCrop);
  EXPECT_EQ(r.cropBar, (CropBox{128, 96, 272, 204}));
  EXPECT_EQ(r.timer, TimerChange::Start);
}

// The crop bar's typed values on a 640 x 480 picture with a 16-pixel MCU.
struct BarCase {
  const char* name;
  PixelRect before;
  CropField field;
  int value;
  BarApplied want;
  PixelRect after;
};

// Mixes in the CropDrag fixture, so each case begins on a 640 x 480 picture in crop mode.
class CropFromBar : public CropDrag, public ::testing::WithParamInterface<BarCase> {};

// The BarApplied result holds the value actually applied. For width and height it also holds a
// second member, 0 for width and 1 for height, and a third member, the new left or top.
TEST_P(CropFromBar, AppliesTheFieldsRule) {
  const BarCase& c = GetParam();
  state.crop = c.before;
  EXPECT_EQ(tool.setCropFromBar(c.field, c.value), c.want) << c.name;
  EXPECT_RECT(state.crop, c.after.left, c.after.top, c.after.right, c.after.bottom) << c.name;
}

// Left and top round down to the grid and clamp so the unchanged size stays inside: width 300
// allows at most 640 − 300 = 340, which becomes 336. Width and height clamp to 16..picture size
// and are placed around the old centre, rounded down, then clamped. Width 400 about centre 224
// gives 224 − 200 = 24, then 16. Height 100 about centre 184 gives 134, then 128. When the right
// edge is the limit, as for width 600 from 320..640, the left becomes 640 − 600 = 40, then 32.
INSTANTIATE_TEST_SUITE_P(
    Fields, CropFromBar,
    ::testing::Values(
        BarCase{"left rounds down", {64, 64, 384, 304}, CropField::Left, 37, {32}, {32, 64, 352, 304}},
        BarCase{"left past the right edge", {64, 64, 364, 304}, CropField::Left, 500, {336}, {336, 64, 636, 304}},
        BarCase{"left below zero", {64, 64, 384, 304}, CropField::Left, -5, {0}, {0, 64, 320, 304}},
        BarCase{"top past the bottom", {64, 64, 384, 304}, CropField::Top, 400, {240}, {64, 240, 384, 480}},
        BarCase{"width beyond the picture", {64, 64, 384, 304}, CropField::Width, 800, {640, 0, 0}, {0, 64, 640, 304}},
        BarCase{"width of the picture", {64, 64, 384, 304}, CropField::Width, 640, {640, 0, 0}, {0, 64, 640, 304}},
        BarCase{"width grows about the centre", {64, 64, 384, 304}, CropField::Width, 400, {400, 0, 16}, {16, 64, 416, 304}},
        BarCase{"width grows from the edge", {64, 64, 384, 304}, CropField::Width, 600, {600, 0, 0}, {0, 64, 600, 304}},
        BarCase{"width grows past the right", {320, 64, 640, 304}, CropField::Width, 600, {600, 0, 32}, {32, 64, 632, 304}},
        BarCase{"width shrinks by whole MCUs", {64, 64, 384, 304}, CropField::Width, 100, {100, 0, 160}, {160, 64, 260, 304}},
        BarCase{"width below one MCU", {64, 64, 384, 304}, CropField::Width, 5, {16, 0, 208}, {208, 64, 224, 304}},
        BarCase{"height beyond the picture", {64, 64, 384, 304}, CropField::Height, 1000, {480, 1, 0}, {64, 0, 384, 480}},
        BarCase{"height shrinks", {64, 64, 384, 304}, CropField::Height, 100, {100, 1, 128}, {64, 128, 384, 228}}));

// Height 900 asks for width 900 × 4 / 3 = 1200. The spare 400 splits into 200 on each side, placed
// at 208 on the 16-pixel grid. Without the lock the whole picture is taken.
TEST_F(CropDrag, CropMaximumFitsTheLockedRatio) {
  view.setPicture(1600, 900, 16, 16);
  const ViewResult r = tool.cropMaximum({true, 4, 3});
  EXPECT_RECT(state.crop, 208, 0, 1408, 900);
  EXPECT_EQ(r.cropBar, (CropBox{208, 0, 1200, 900}));
  tool.cropMaximum({false, 4, 3});
  EXPECT_RECT(state.crop, 0, 0, 1600, 900);
}

// Outside crop mode the call reports itself unhandled and leaves state.crop alone.
TEST_F(CropDrag, CropMaximumActsOnlyInCropMode) {
  state.mode = EditMode::Split;
  EXPECT_FALSE(tool.cropMaximum({}).handled);
  EXPECT_RECT(state.crop, 64, 64, 320, 240);
}

}  // namespace
}  // namespace fnw::shell
