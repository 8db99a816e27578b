/*
 * Checks SplitterModel, which reads a signed stored position as an arrangement and a first-pane
 * extent kept between 50 and kMaxExtent. A negative position means stacked, and zero or positive
 * means side by side. The model lays out two panes and a 7-pixel bar in a given length. A drag
 * started with BeginDrag moves only a pending extent, by keys or the pointer, which Enter or
 * EndDrag commits and Escape drops. A double-click flips the arrangement.
 */
#include "shell/core/splitter_model.h"

#include <gtest/gtest.h>

#include <climits>

namespace fnw::shell {
namespace {

TEST(Splitter, ArrangementAndExtentFromSpltPos) {
  struct Case {
    int spltPos;
    Arrangement arrangement;
    // extent is the clamped first-pane size; stored is what storedPos gives back, with the
    // arrangement in its sign, so -10 comes back as -50.
    int extent, stored;
  } cases[] = {
      {440, Arrangement::SideBySide, 440, 440},
      {-300, Arrangement::Stacked, 300, -300},
      {0, Arrangement::SideBySide, 50, 50},  // below the smallest pane
      {-10, Arrangement::Stacked, 50, -50},
      {INT_MIN, Arrangement::Stacked, SplitterModel::kMaxExtent, -SplitterModel::kMaxExtent},
      {INT_MAX, Arrangement::SideBySide, SplitterModel::kMaxExtent, SplitterModel::kMaxExtent},
  };
  for (const Case& c : cases) {
    const SplitterModel m(c.spltPos);
    EXPECT_EQ(m.arrangement(), c.arrangement) << c.spltPos;
    EXPECT_EQ(m.firstExtent(), c.extent) << c.spltPos;
    EXPECT_EQ(m.storedPos(), c.stored) << c.spltPos;
  }
}

TEST(Splitter, BarLiesTwoPixelsInPlusTheFirstPane) {
  const SplitterModel m(440);
  const SplitLayout l = m.layout(1000);
  // For extent 440 in 1000: the first pane starts at 2 and is 440 long, the bar runs from 442 to
  // 449, and the second pane gets 1000 - 2 - 440 - 7 - 2 = 549.
  EXPECT_EQ(l, (SplitLayout{2, 440, 442, 449, 549}));
  EXPECT_FALSE(m.onBar(441, 1000));
  EXPECT_TRUE(m.onBar(442, 1000));
  EXPECT_TRUE(m.onBar(448, 1000));
  EXPECT_FALSE(m.onBar(449, 1000));
}

TEST(Splitter, ShortWindowKeepsBothPanesAtLeastTheMinimumButRemembersTheExtent) {
  const SplitterModel m(440);
  // In 300 the first pane gives way: both 2-pixel margins, the 7-pixel bar and the second pane's
  // minimum of 50 come off, leaving 239.
  EXPECT_EQ(m.layout(300).firstExtent, 300 - 4 - 7 - 50);
  EXPECT_EQ(m.layout(300).secondExtent, 50);
  EXPECT_EQ(m.layout(80).firstExtent, 50);  // too short for two: the first keeps 50
  EXPECT_EQ(m.layout(80).secondExtent, 80 - 2 - 59);
  EXPECT_EQ(m.layout(30).secondExtent, 0);
  EXPECT_EQ(m.firstExtent(), 440);
  EXPECT_EQ(m.layout(1000).firstExtent, 440);
}

TEST(Splitter, DoubleClickSwitchesTheArrangement) {
  SplitterModel m(440);
  // The click flips the arrangement and takes the new extent from the coordinate on the new axis;
  // stacking uses y, so 300 - 4 = 296.
  m.DoubleClick(445, 300);
  EXPECT_TRUE(m.stacked());
  EXPECT_EQ(m.firstExtent(), 296);  // y - 4
  EXPECT_EQ(m.storedPos(), -296);
  m.DoubleClick(700, 299);
  EXPECT_FALSE(m.stacked());
  EXPECT_EQ(m.firstExtent(), 696);  // x - 4
  m.DoubleClick(10, 20);            // near the edge: still a usable pane
  EXPECT_EQ(m.firstExtent(), 50);
}

TEST(Splitter, KeysMoveTheBarAlongItsAxisWithinTheRange) {
  SplitterModel m(440);
  // The bar starts at 2 + 440 = 442, so the grab offset is 3, which dragPointer keeps as keys move
  // the bar.
  m.BeginDrag(445, 1000);  // grabbed 3 px into the bar
  struct Step {
    SplitterKey key;
    bool ctrl;
    int extent;
  } steps[] = {
      {SplitterKey::Right, false, 456}, {SplitterKey::Right, true, 457},
      {SplitterKey::Left, false, 441},  {SplitterKey::Up, false, 441},  // across: nothing
      {SplitterKey::Down, true, 441},
  };
  // A plain arrow moves 16 pixels and Ctrl+arrow moves 1 along the bar's axis, so 440 goes to 456,
  // then 457, then back to 441.
  for (const Step& s : steps) {
    EXPECT_TRUE(m.Key(s.key, s.ctrl));
    EXPECT_EQ(m.dragExtent(), s.extent);
    EXPECT_EQ(m.dragPointer(), 2 + s.extent + 3);  // the pointer stays on the bar
  }
  EXPECT_EQ(m.firstExtent(), 440);  // nothing taken before Enter
  EXPECT_FALSE(m.Key(SplitterKey::Enter, false));
  EXPECT_FALSE(m.dragging());
  EXPECT_EQ(m.firstExtent(), 441);
}

TEST(Splitter, KeysStopAtTheLimitsAndEscapeCancels) {
  SplitterModel m(-60);  // stacked
  m.BeginDrag(62, 400);
  m.Key(SplitterKey::Up, false);
  EXPECT_EQ(m.dragExtent(), 50);
  m.Key(SplitterKey::Left, false);  // across the stacked bar
  EXPECT_EQ(m.dragExtent(), 50);
  for (int i = 0; i < 40; ++i) m.Key(SplitterKey::Down, false);
  EXPECT_EQ(m.dragExtent(), 400 - 4 - 7 - 50);
  EXPECT_FALSE(m.Key(SplitterKey::Escape, false));
  EXPECT_EQ(m.firstExtent(), 60);
  EXPECT_FALSE(m.Key(SplitterKey::Right, false));  // no drag, no effect
}

TEST(Splitter, MouseDragKeepsTheGrabOffset) {
  SplitterModel m(440);
  m.BeginDrag(446, 1000);  // 4 px into the bar
  m.DragTo(606);
  // The pointer less the 2-pixel margin and the 4-pixel grab offset: 606 - 2 - 4 = 600.
  EXPECT_EQ(m.dragExtent(), 600);
  m.DragTo(-50);
  EXPECT_EQ(m.dragExtent(), 50);
  m.DragTo(5000);
  // 5000 clamps to the largest extent that fits in 1000, which is 1000 - 4 - 7 - 50 = 939.
  EXPECT_EQ(m.dragExtent(), 939);
  m.EndDrag();
  EXPECT_EQ(m.firstExtent(), 939);
  EXPECT_EQ(m.storedPos(), 939);
}

}  // namespace
}  // namespace fnw::shell
