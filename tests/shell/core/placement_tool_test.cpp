/*
 * Checks how the placement tool moves a pasted or date picture and how compositePlacement draws it
 * over a window buffer. PlacementTest builds the tool on a FrameState and a ViewGeometry, then
 * reads the placed corner back from state.placement after key, press, move and release calls.
 * Composite fills the buffer with mid grey, so any pixel the overlay leaves untouched reads as
 * kGrey.
 */
#include "shell/core/placement_tool.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_pictures.h"

namespace fnw::shell {
namespace {

// A 48 x 32 picture placed on a 640 x 480 picture with a 16-pixel MCU, shown
// at 1/1 with room to spare.
class PlacementTest : public ::testing::Test {
 protected:
  PlacementTest() {
    view.setClientSize(1000, 1000);
    view.setPicture(640, 480, 16, 16);
    state.placement.picture = testing::patterned(48, 32, 9);
    tool.begin(EditMode::Paste, {96, 96});
  }
  Point corner() const { return {state.placement.x, state.placement.y}; }

  FrameState state;
  ViewGeometry view;
  // Declared last because members are initialised in declaration order, so state and view already
  // exist when the tool is built on them.
  PlacementTool tool{state, view};
};

TEST_F(PlacementTest, ArrowKeysMoveByOnePicturePixelAtAnyScale) {
  struct Case {
    PlacementKey key;
    Point want;
  } cases[] = {{PlacementKey::Left, {95, 96}},
               {PlacementKey::Right, {97, 96}},
               {PlacementKey::Up, {96, 95}},
               {PlacementKey::Down, {96, 97}}};
  for (int scale : {1, 4}) {
    view.setScale(scale);
    for (const Case& c : cases) {
      tool.begin(EditMode::Paste, {96, 96});
      const ViewResult r = tool.key(c.key);
      EXPECT_EQ(corner(), c.want) << "scale " << scale;
      ASSERT_TRUE(r.redrawArea.has_value());
      // The redraw area spans the old and the new place: for Down the bottom is 97 + 32 = 129.
      EXPECT_EQ(r.redrawArea->left, std::min(96, c.want.x));
      EXPECT_EQ(r.redrawArea->bottom, std::max(96, c.want.y) + 32);
    }
  }
  tool.begin(EditMode::Paste, {96, 96});
  EXPECT_EQ(tool.key(PlacementKey::Left).status, "貼り込み位置（左上）\u3000X = 95  Y = 96");
}

TEST_F(PlacementTest, PressOutsideCentresThePictureOnTheSnappedPoint) {
  // 300 snaps to 304, the nearest multiple of 16. Centring the 48 x 32 picture there gives (280,
  // 288), and the redraw area joins the old (96, 96)-(144, 128) with the new (280, 288)-(328,
  // 320).
  const ViewResult r = tool.press({300, 300});  // snapped (304, 304)
  EXPECT_EQ(corner(), (Point{280, 288}));
  ASSERT_TRUE(r.redrawArea.has_value());
  EXPECT_EQ(r.redrawArea->left, 96);
  EXPECT_EQ(r.redrawArea->top, 96);
  EXPECT_EQ(r.redrawArea->right, 328);
  EXPECT_EQ(r.redrawArea->bottom, 320);
  EXPECT_EQ(r.status, "貼り込み位置（左上）\u3000X = 280  Y = 288");
  EXPECT_TRUE(tool.dragging());
}

TEST_F(PlacementTest, PressOnTheEdgesCountsAsInside) {
  // Both corners, (96, 96) and (96 + 48, 96 + 32), and an inner point start a drag without moving
  // the picture.
  for (Point p : {Point{96, 96}, Point{144, 128}, Point{140, 100}}) {
    tool.begin(EditMode::Paste, {96, 96});
    tool.press(p);
    EXPECT_EQ(corner(), (Point{96, 96})) << p.x << "," << p.y;
    tool.release();
  }
  // Centring on (160, 128) gives 160 - 24 = 136 and 128 - 16 = 112.
  tool.press({160, 128});  // one MCU right of the edge
  EXPECT_EQ(corner(), (Point{136, 112}));
}

TEST_F(PlacementTest, DragMovesByTheUnsnappedDifference) {
  view.setScale(2);
  tool.begin(EditMode::Date, {96, 96});
  tool.press({60, 60});  // picture (120, 120), inside
  // Moves count from the press in window pixels, doubled at scale 2. So (1, 3) gives (98, 102),
  // then (-2, 3) gives (92, 102).
  tool.move({61, 63});
  EXPECT_EQ(corner(), (Point{98, 102}));
  tool.move({58, 63});
  EXPECT_EQ(corner(), (Point{92, 102}));
  tool.release();
  EXPECT_FALSE(tool.dragging());
  // Window (70, 70) is picture (140, 140), and the status shows the nearest MCU multiple, 144.
  const ViewResult hover = tool.move({70, 70});
  EXPECT_EQ(corner(), (Point{92, 102}));
  EXPECT_EQ(hover.status, "X = 144  Y = 144");
}

TEST_F(PlacementTest, KeysByMode) {
  state.placement.transparent = false;
  EXPECT_TRUE(tool.key(PlacementKey::Space).handled);
  EXPECT_TRUE(state.placement.transparent);
  EXPECT_EQ(tool.key(PlacementKey::Enter).placement, PlacementRequest::Finish);
  EXPECT_EQ(tool.key(PlacementKey::Escape).placement, PlacementRequest::Drop);
  EXPECT_FALSE(tool.key(PlacementKey::Other).handled);

  tool.begin(EditMode::Date, {96, 96});
  EXPECT_FALSE(tool.key(PlacementKey::Space).handled);  // a date's transparency is fixed
  EXPECT_TRUE(state.placement.transparent);

  state.mode = EditMode::Crop;
  EXPECT_FALSE(tool.key(PlacementKey::Left).handled);
  EXPECT_EQ(corner(), (Point{96, 96}));
  EXPECT_FALSE(tool.press({300, 300}).redrawArea.has_value());
}

TEST_F(PlacementTest, PasteStartsAtThePicturePointOfTheWindowCorner) {
  view.setClientSize(100, 100);
  view.setScale(2);
  view.scrollTo(30, 20);
  EXPECT_EQ(pasteStart(view), (Point{60, 40}));
}

// The overlay over a grey picture: every scale-th pixel of the placed picture,
// with the transparent colour letting the picture through.
class Composite : public ::testing::Test {
 protected:
  static constexpr uint32_t kGrey = 0x808080;
  static constexpr uint32_t kKey = 0x00FF00;

  void SetUp() override {
    paste.picture = testing::patterned(8, 4, 3);
    testing::setPixel(paste.picture, 2, 2, kKey);
    paste.key = kKey;
    view.setClientSize(10, 10);
    view.setPicture(40, 40, 16, 16);
  }
  std::vector<uint8_t> render() const {
    // kStride is ten 3-byte pixels, so the buffer is exactly the 10 x 10 client area.
    std::vector<uint8_t> buf(static_cast<std::size_t>(kStride) * 10);
    for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = 0x80;
    compositePlacement(paste, view, buf, kStride);
    return buf;
  }
  static constexpr int kStride = 30;
  PasteSession paste;
  ViewGeometry view;
};

TEST_F(Composite, TransparentColourShowsThePictureOnlyWhenSwitchedOn) {
  paste.x = 3;
  paste.y = 1;
  paste.transparent = true;
  auto buf = render();
  EXPECT_EQ(testing::rgbAt(buf, kStride, 3, 1), testing::patternColour(0, 0, 3));
  // Window (9, 4) is picture pixel (9 - 3, 4 - 1).
  EXPECT_EQ(testing::rgbAt(buf, kStride, 10 - 1, 4), testing::patternColour(6, 3, 3));
  EXPECT_EQ(testing::rgbAt(buf, kStride, 5, 3), kGrey);  // the key pixel (2, 2)
  EXPECT_EQ(testing::rgbAt(buf, kStride, 2, 1), kGrey);  // left of the overlay
  paste.transparent = false;
  buf = render();
  EXPECT_EQ(testing::rgbAt(buf, kStride, 5, 3), kKey);
}

TEST_F(Composite, ReducedViewTakesEveryScaleThPixel) {
  view.setScale(2);  // 20 x 20 reduced, 10 x 10 shown
  paste.x = 4;
  paste.y = 2;
  const auto buf = render();
  // The overlay starts at window (2, 1) and is 4 x 2 pixels.
  EXPECT_EQ(testing::rgbAt(buf, kStride, 2, 1), testing::patternColour(0, 0, 3));
  // Window (5, 2) is overlay pixel (3, 1), so at scale 2 it shows picture pixel (6, 2).
  EXPECT_EQ(testing::rgbAt(buf, kStride, 5, 1), testing::patternColour(6, 0, 3));
  EXPECT_EQ(testing::rgbAt(buf, kStride, 5, 2), testing::patternColour(6, 2, 3));
  EXPECT_EQ(testing::rgbAt(buf, kStride, 6, 1), kGrey);
  EXPECT_EQ(testing::rgbAt(buf, kStride, 2, 3), kGrey);
}

TEST_F(Composite, OverlayPartlyOutsideIsClippedToTheView) {
  paste.x = -5;
  paste.y = 8;
  const auto buf = render();
  // With x = -5, window column 0 shows picture column 5, and only picture rows 0 and 1 fit from
  // window row 8 down.
  EXPECT_EQ(testing::rgbAt(buf, kStride, 0, 8), testing::patternColour(5, 0, 3));
  EXPECT_EQ(testing::rgbAt(buf, kStride, 2, 9), testing::patternColour(7, 1, 3));
  EXPECT_EQ(testing::rgbAt(buf, kStride, 3, 9), kGrey);
  // Too small a buffer takes only the rows that fit.
  std::vector<uint8_t> small(kStride * 9 - 1, 0x80);
  // 269 bytes end one byte short of the end of row 8. The overlay's row 8 pixels at columns 0 to 2
  // still fit, while row 9 does not.
  compositePlacement(paste, view, small, kStride);
  EXPECT_EQ(testing::rgbAt(small, kStride, 0, 8), testing::patternColour(5, 0, 3));
}

}  // namespace
}  // namespace fnw::shell
