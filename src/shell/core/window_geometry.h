// Where the main window opens and what it leaves in the settings when it
// closes: its rectangle, maximised state and tool-bar side. The widget hands
// in screen rectangles and window states as plain values.
#pragma once

#include <cstddef>
#include <span>

#include "settings/settings.h"

namespace fnw::shell {

// Screen pixels; right and bottom are exclusive.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ScreenRect&) const = default;
};

// Gap kept between the window and the edges of the work area.
inline constexpr int kWorkAreaInset = 4;

// Moves `r` into `work`, kept kWorkAreaInset inside each edge: first pushed
// right and down (keeping its size, the far edge then limited), then pushed
// left and up (the near edge then limited). A window larger than the work
// area ends up filling it less the inset.
ScreenRect fitIntoWorkArea(ScreenRect r, const ScreenRect& work);

// The work area of the screen that holds most of `r`; the primary one when
// `r` lies on none. An empty list gives nothing (r is then used as it is).
const ScreenRect* workAreaFor(const ScreenRect& r, std::span<const ScreenRect> workAreas,
                              std::size_t primary);

// The rectangle the window opens with, from MFLeft, MFTop, MFRight, MFBottom,
// fitted into its screen's work area. Whether it opens maximised is MFMaxim.
ScreenRect startRect(const settings::Settings& s, std::span<const ScreenRect> workAreas,
                     std::size_t primary);

enum class ToolBarSide : int { Left = 1, Top = 2, Right = 3, Bottom = 4 };

// ToolPos read as a side; values outside 1..4 dock at the left.
ToolBarSide toolBarSide(int toolPos);
int toolPosFor(ToolBarSide side);

// The window as it closes.
struct ClosingWindow {
  ScreenRect rect;  // the frame's rectangle on the screen
  bool minimised = false;
  bool maximised = false;
  ToolBarSide toolBar = ToolBarSide::Left;
  int splitterPos = 440;  // SpltPos of the splitter (SplitterModel::storedPos)
};

// The rectangle stored for a minimised window: the default 640 x 460 at the
// origin, which the next start pulls into the work area.
inline constexpr ScreenRect kMinimisedRect{0, 0, 640, 460};
// A maximised window overlaps the screen by its frame border; the stored
// rectangle is taken in by this much on each side.
inline constexpr int kMaximisedShrink = 8;

// Stores MFLeft, MFTop, MFRight, MFBottom, MFMaxim, ToolPos and SpltPos.
void storeClosingGeometry(settings::Settings& s, const ClosingWindow& w);

}  // namespace fnw::shell
