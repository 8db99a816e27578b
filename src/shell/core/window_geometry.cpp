#include "shell/core/window_geometry.h"

#include <algorithm>
#include <cstdint>

namespace fnw::shell {

namespace {

// The settings may hold any int; the moves are done in 64 bits and the
// result is inside the work area, so it fits back into int.
struct WideRect {
  int64_t left, top, right, bottom;
};

void pushInto(int64_t& nearEdge, int64_t& farEdge, int64_t low, int64_t high) {
  if (nearEdge < low) {
    farEdge = std::min(farEdge + (low - nearEdge), high);
    nearEdge = low;
  }
  if (farEdge > high) {
    nearEdge = std::max(nearEdge - (farEdge - high), low);
    farEdge = high;
  }
  // A work area narrower than twice the inset: an empty window at the inset
  // rather than one turned inside out.
  if (farEdge < nearEdge) farEdge = nearEdge;
}

int64_t overlap(const ScreenRect& a, const ScreenRect& b) {
  const int64_t w = std::min<int64_t>(a.right, b.right) - std::max<int64_t>(a.left, b.left);
  const int64_t h = std::min<int64_t>(a.bottom, b.bottom) - std::max<int64_t>(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

ScreenRect fitIntoWorkArea(ScreenRect r, const ScreenRect& work) {
  WideRect w{r.left, r.top, r.right, r.bottom};
  const int64_t lowX = int64_t{work.left} + kWorkAreaInset;
  const int64_t highX = int64_t{work.right} - kWorkAreaInset;
  const int64_t lowY = int64_t{work.top} + kWorkAreaInset;
  const int64_t highY = int64_t{work.bottom} - kWorkAreaInset;
  // Each axis on its own: the near edge first, then the far one, so a window
  // too large for the area keeps its top-left corner at the inset.
  pushInto(w.left, w.right, lowX, highX);
  pushInto(w.top, w.bottom, lowY, highY);
  return {static_cast<int>(w.left), static_cast<int>(w.top), static_cast<int>(w.right),
          static_cast<int>(w.bottom)};
}

const ScreenRect* workAreaFor(const ScreenRect& r, std::span<const ScreenRect> workAreas,
                              std::size_t primary) {
  if (workAreas.empty()) return nullptr;
  const ScreenRect* best = nullptr;
  int64_t bestArea = 0;
  for (const ScreenRect& area : workAreas) {
    const int64_t a = overlap(r, area);
    if (a > bestArea) {
      best = &area;
      bestArea = a;
    }
  }
  if (best) return best;
  return &workAreas[std::min(primary, workAreas.size() - 1)];
}

ScreenRect startRect(const settings::Settings& s, std::span<const ScreenRect> workAreas,
                     std::size_t primary) {
  const ScreenRect stored{s.MFLeft, s.MFTop, s.MFRight, s.MFBottom};
  const ScreenRect* work = workAreaFor(stored, workAreas, primary);
  return work ? fitIntoWorkArea(stored, *work) : stored;
}

ToolBarSide toolBarSide(int toolPos) {
  return toolPos >= 1 && toolPos <= 4 ? static_cast<ToolBarSide>(toolPos) : ToolBarSide::Left;
}

int toolPosFor(ToolBarSide side) { return static_cast<int>(toolBarSide(static_cast<int>(side))); }

void storeClosingGeometry(settings::Settings& s, const ClosingWindow& w) {
  ScreenRect r = w.rect;
  if (w.minimised) {
    r = kMinimisedRect;
  } else if (w.maximised) {
    r = {r.left + kMaximisedShrink, r.top + kMaximisedShrink, r.right - kMaximisedShrink,
         r.bottom - kMaximisedShrink};
  }
  s.MFLeft = r.left;
  s.MFTop = r.top;
  s.MFRight = r.right;
  s.MFBottom = r.bottom;
  s.MFMaxim = !w.minimised && w.maximised ? 1 : 0;
  s.ToolPos = toolPosFor(w.toolBar);
  s.SpltPos = w.splitterPos;
}

}  // namespace fnw::shell
