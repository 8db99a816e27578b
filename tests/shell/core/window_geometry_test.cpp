/*
 * Checks how the window is placed on screen and how its geometry is saved. fitIntoWorkArea fits a
 * rectangle into a work area 4 pixels inside its edges. workAreaFor picks the area that holds most
 * of the window, and startRect builds the starting rectangle from the settings.
 * storeClosingGeometry writes the window rectangle, maximised state, tool-bar side and splitter
 * position back into the settings. PrintTo lets gtest print a ScreenRect in failure messages.
 */
#include "shell/core/window_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

namespace fnw::shell {

void PrintTo(const ScreenRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

const ScreenRect kWork{0, 0, 1920, 1040};  // a task bar below

ScreenRect storedRect(const settings::Settings& s) {
  return {s.MFLeft, s.MFTop, s.MFRight, s.MFBottom};
}

TEST(WindowFit, IntoTheWorkAreaWithTheInset) {
  struct Case {
    const char* what;
    ScreenRect in, out;
  } cases[] = {
      {"inside stays", {100, 100, 900, 700}, {100, 100, 900, 700}},
      {"on the inset stays", {4, 4, 1916, 1036}, {4, 4, 1916, 1036}},
      {"left of the area moves right", {-50, 100, 590, 560}, {4, 100, 644, 560}},
      {"above the area moves down", {100, -30, 740, 430}, {100, 4, 740, 464}},
      {"past the right moves left", {1500, 100, 2140, 560}, {1276, 100, 1916, 560}},
      {"past the bottom moves up", {100, 900, 740, 1360}, {100, 576, 740, 1036}},
      {"too wide fills less the inset", {-100, 0, 3000, 460}, {4, 4, 1916, 464}},
      {"too wide from inside", {100, 10, 3000, 470}, {4, 10, 1916, 470}},
      {"too tall", {10, 10, 650, 5000}, {10, 4, 650, 1036}},
  };
  // A rectangle that fits keeps its size and moves by the least amount; one that is too large on
  // an axis spans the area less 4 on each side, as 4 to 1916 in 1920.
  for (const Case& c : cases) EXPECT_EQ(fitIntoWorkArea(c.in, kWork), c.out) << c.what;
}

TEST(WindowFit, WorkAreaAwayFromTheOrigin) {
  const ScreenRect second{1920, 30, 3200, 1024};
  // The inset is counted from this area's own edges: 1920 + 4 and 30 + 4.
  EXPECT_EQ(fitIntoWorkArea({1900, 0, 2540, 460}, second), (ScreenRect{1924, 34, 2564, 494}));
}

TEST(WindowFit, OutOfRangeSettingsStillLandInside) {
  // The 300 width and 460 height survive the extreme edges: pushed left from the right inset, 1916
  // - 300 = 1616.
  const ScreenRect r = fitIntoWorkArea({INT_MAX - 300, INT_MIN, INT_MAX, INT_MIN + 460}, kWork);
  EXPECT_EQ(r, (ScreenRect{1616, 4, 1916, 464}));
  // An area narrower than the two insets gives an empty window, never a
  // negative one.
  const ScreenRect tiny = fitIntoWorkArea({0, 0, 640, 460}, {0, 0, 6, 6});
  EXPECT_GE(tiny.width(), 0);
  EXPECT_GE(tiny.height(), 0);
}

TEST(WindowScreen, TheScreenHoldingMostOfTheWindowElseThePrimary) {
  const std::vector<ScreenRect> areas{{0, 0, 1920, 1040}, {1920, 0, 3840, 1080}};
  EXPECT_EQ(workAreaFor({100, 100, 740, 560}, areas, 0), &areas[0]);
  // 1800 to 2440 has 120 pixels on the first area and 520 on the second.
  EXPECT_EQ(workAreaFor({1800, 100, 2440, 560}, areas, 0), &areas[1]);  // mostly right
  EXPECT_EQ(workAreaFor({-2000, -900, -1360, -440}, areas, 1), &areas[1]);  // on none
  EXPECT_EQ(workAreaFor({-2000, -900, -1360, -440}, areas, 7), &areas[1]);  // bad primary
  EXPECT_EQ(workAreaFor({0, 0, 1, 1}, {}, 0), nullptr);
}

TEST(WindowScreen, StartRectUsesTheChosenScreen) {
  settings::Settings s;
  s.MFLeft = 3700;
  s.MFTop = 100;
  s.MFRight = 4340;
  s.MFBottom = 560;
  const std::vector<ScreenRect> areas{{0, 0, 1920, 1040}, {1920, 0, 3840, 1080}};
  // The window overlaps only the second area, so it is pulled left until its right edge sits at
  // 3840 - 4 = 3836, keeping its 640 width.
  EXPECT_EQ(startRect(s, areas, 0), (ScreenRect{3196, 100, 3836, 560}));
  // With no work areas known, the stored rectangle is used as it is.
  EXPECT_EQ(startRect(s, {}, 0), (ScreenRect{3700, 100, 4340, 560}));
}

TEST(WindowClose, MinimisedWindowComesBackAsDefaultSizeAtTheInset) {
  settings::Settings s;
  s.MFMaxim = 1;
  // The first flag marks the window minimised and the second maximised. Minimised takes
  // precedence: the default 640 x 460 is stored at the origin, and MFMaxim is cleared even though
  // the maximised flag is set.
  storeClosingGeometry(s, {{300, 200, 1100, 800}, true, true, ToolBarSide::Left, 440});
  EXPECT_EQ(storedRect(s), (ScreenRect{0, 0, 640, 460}));
  EXPECT_EQ(s.MFMaxim, 0);

  const std::vector<ScreenRect> areas{{0, 0, 1920, 1040}};
  const ScreenRect next = startRect(s, areas, 0);
  EXPECT_EQ(next, (ScreenRect{4, 4, 644, 464}));
  EXPECT_EQ(next.width(), 640);
  EXPECT_EQ(next.height(), 460);
}

TEST(WindowClose, MaximisedAndNormalRectangles) {
  settings::Settings s;
  storeClosingGeometry(s, {{-8, -8, 1928, 1048}, false, true, ToolBarSide::Top, -300});
  // The maximised rectangle runs 8 pixels past each edge, so what is stored is -8 + 8 = 0 to 1928
  // - 8 = 1920.
  EXPECT_EQ(storedRect(s), (ScreenRect{0, 0, 1920, 1040}));  // 8 px in on each side
  EXPECT_EQ(s.MFMaxim, 1);
  // ToolPos stores the side's enum value, 2 for Top.
  EXPECT_EQ(s.ToolPos, 2);
  EXPECT_EQ(s.SpltPos, -300);

  storeClosingGeometry(s, {{120, 80, 920, 680}, false, false, ToolBarSide::Left, 500});
  EXPECT_EQ(storedRect(s), (ScreenRect{120, 80, 920, 680}));
  EXPECT_EQ(s.MFMaxim, 0);
  EXPECT_EQ(s.SpltPos, 500);
}

TEST(WindowToolBar, SideAndToolPos) {
  struct Case {
    int toolPos;
    ToolBarSide side;
  } cases[] = {{1, ToolBarSide::Left},  {2, ToolBarSide::Top},  {3, ToolBarSide::Right},
               {4, ToolBarSide::Bottom}, {0, ToolBarSide::Left}, {5, ToolBarSide::Left},
               {-2, ToolBarSide::Left}};
  for (const Case& c : cases) {
    // toolBarSide turns 1 to 4 into Left, Top, Right and Bottom, and any other value into Left.
    EXPECT_EQ(toolBarSide(c.toolPos), c.side) << c.toolPos;
    settings::Settings s;
    storeClosingGeometry(s, {{0, 0, 640, 460}, false, false, c.side, 440});
    EXPECT_EQ(s.ToolPos, static_cast<int>(c.side));
  }
  // An enum value outside the four sides is stored as 1.
  EXPECT_EQ(toolPosFor(static_cast<ToolBarSide>(9)), 1);
}

}  // namespace
}  // namespace fnw::shell
