/*
 * Turns mouse events in split mode into edits of the split lines kept in state_.lines. hover
 * selects the line under the pointer. press starts a drag: a stretch of the line that was hit, or
 * a new line. move updates the live outline, and an existing line dragged across beyond the
 * tolerance becomes a move. release commits the drag through addLine, moveLine or clearLine plus
 * addLine, but only if the pointer moved. selected_, drag_, press_, original_ and live_ carry the
 * drag from press to release; the timer is stopped on press and started again on release.
 */
#include "shell/core/split_tool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "shell/core/command_table.h"

namespace fnw::shell {

namespace {

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  // snprintf truncates anything longer than 95 characters.
  char text[96];
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

// The extent of a line being stretched to coordinate c along it, d being
// the drag's direction: beyond an end it reaches c from the other end;
// inside, the end away from the drag stays.
std::pair<int, int> stretched(int from, int to, int c, int d) {
  // For example, with from 10 and to 50: c = 5 gives (5, 50); c = 30 gives (10, 30) when d < 0 and
  // (30, 50) when d > 0.
  if (c < from) return {c, to};
  if (c > to) return {from, c};
  if (d < 0) return {from, c};
  if (d > 0) return {c, to};
  return {from, to};
}

}  // namespace

int splitHitTest(const SplitLines& lines, Point p, int t) {
  const auto& slots = lines.slots();
  // The first hit in slot order wins. Both tests are strict, so with t = 4 and the line at 100, a
  // point at 97 hits but one at 96 does not.
  for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
    const SplitLine& l = slots[static_cast<std::size_t>(i)];
    if (l.kind == LineKind::Empty) continue;
    const bool vertical = l.kind == LineKind::Vertical;
    const int across = vertical ? p.x : p.y;
    const int along = vertical ? p.y : p.x;
    if (std::abs(l.position - across) < t && l.from - t < along && along < l.to + t) return i;
  }
  return -1;
}

const SplitLine* SplitTool::selectedLine() const {
  // selected_ may name an empty or out-of-range slot, so callers must go through this method
  // rather than index directly.
  if (selected_ < 0 || selected_ >= kSplitLineSlots) return nullptr;
  const SplitLine& l = state_.lines.slots()[static_cast<std::size_t>(selected_)];
  return l.kind == LineKind::Empty ? nullptr : &l;
}

std::optional<PictureLine> SplitTool::selectedOutline() const {
  const SplitLine* l = selectedLine();
  if (l == nullptr) return std::nullopt;
  return splitPictureLine(*l);
}

bool SplitTool::withinLimits(Point p) const {
  return p.x >= 1 && p.x <= view_.pictureWidth() - 1 && p.y >= 1 &&
         p.y <= view_.pictureHeight() - 1;
}

PixelRect SplitTool::lineArea(const PictureLine& l) const {
  // The +1 makes the right and bottom edges exclusive, so a point-sized line still covers one
  // pixel.
  return {std::min(l.x1, l.x2), std::min(l.y1, l.y2), std::max(l.x1, l.x2) + 1,
          std::max(l.y1, l.y2) + 1};
}

void SplitTool::reset() {
  selected_ = -1;
  drag_ = Drag::None;
  moved_ = false;
}

ViewResult SplitTool::hover(Point window) {
  const Point p = view_.snapped(window);
  const int hit = splitHitTest(state_.lines, p, view_.tolerance());
  ViewResult r;
  // The whole view is redrawn only when the selection changes.
  r.redrawAll = hit != selected_;
  selected_ = hit;
  r.status = pointStatus(p);
  return r;
}

ViewResult SplitTool::press(Point window) {
  ViewResult r;
  // The limit is tested on the unsnapped point, so a press on the border is ignored, while
  // snapping may still land on an edge that the next lines move inward.
  if (!withinLimits(view_.unsnapped(window))) return r;
  Point p = view_.snapped(window);
  const Point wanted = p;
  // A line on or beyond the picture's edge would cut off nothing; the press
  // moves one MCU inside and the pointer follows it there.
  if (p.x <= 0) p.x = view_.mcuWidth();
  if (p.x >= view_.pictureWidth()) p.x = view_.pictureWidth() - view_.mcuWidth();
  if (p.y <= 0) p.y = view_.mcuHeight();
  if (p.y >= view_.pictureHeight()) p.y = view_.pictureHeight() - view_.mcuHeight();
  if (p != wanted) r.warpPointer = view_.toWindow(p);

  selected_ = splitHitTest(state_.lines, p, view_.tolerance());
  press_ = current_ = p;
  moved_ = false;
  if (const SplitLine* l = selectedLine()) {
    original_ = *l;
    live_ = splitPictureLine(original_);
    drag_ = Drag::Stretch;
  } else {
    live_ = {p.x, p.y, p.x, p.y};
    drag_ = Drag::NewLine;
  }
  r.redrawAll = true;
  // The timer stays stopped for the drag; release starts it again.
  r.timer = TimerChange::Stop;
  return r;
}

ViewResult SplitTool::move(Point window) {
  if (drag_ == Drag::None) return hover(window);
  ViewResult r;
  const Point p = view_.snapped(window);
  // A snapped point outside 1..size-1 is ignored, and the outline stays where it was.
  if (!withinLimits(p)) return r;
  current_ = p;
  moved_ = p != press_;
  const int dx = p.x - press_.x;
  const int dy = p.y - press_.y;
  const PictureLine before = live_;

  if (drag_ == Drag::NewLine) {
    // A new line is horizontal when horizontal motion dominates, and vertical on a tie; for
    // example, dx 10 and dy 3 give a line along the press's y.
    if (std::abs(dy) < std::abs(dx)) {
      live_ = {press_.x, press_.y, p.x, press_.y};
      r.status = format("分割線作成　Y = %d\n", press_.y);
    } else {
      live_ = {press_.x, press_.y, press_.x, p.y};
      r.status = format("分割線作成　X = %d\n", press_.x);
    }
  } else {
    // A drag across the line beyond the tolerance moves it; a drag along it
    // stretches or shortens it.
    const bool vertical = original_.kind == LineKind::Vertical;
    const int across = vertical ? p.x : p.y;
    const int along = vertical ? p.y : p.x;
    SplitLine line = original_;
    // Move and Stretch are decided again on every event from original_, so one drag can switch
    // between them.
    if (std::abs(vertical ? dx : dy) > view_.tolerance()) {
      drag_ = Drag::Move;
      line.position = across;
      r.status = format(vertical ? "分割線移動　X = %d" : "分割線移動　Y = %d", across);
    } else {
      drag_ = Drag::Stretch;
      std::tie(line.from, line.to) = stretched(original_.from, original_.to, along, vertical ? dy : dx);
      r.status = format("分割線伸縮　X = %d  Y = %d", p.x, p.y);
    }
    live_ = splitPictureLine(line);
  }
  // Only the union of the old and new outlines is redrawn.
  r.redrawArea = unite(lineArea(before), lineArea(live_));
  return r;
}

ViewResult SplitTool::release(int divisions) {
  ViewResult r;
  if (drag_ == Drag::None) return r;
  const Drag drag = drag_;
  drag_ = Drag::None;
  r.redrawAll = true;
  r.timer = TimerChange::Start;
  // A press without movement commits nothing.
  if (!moved_) return r;
  SplitLines& lines = state_.lines;
  const bool vertical = original_.kind == LineKind::Vertical;

  switch (drag) {
    case Drag::NewLine:
      // divisions is clamped to 0..9 before it reaches the line store.
      selected_ = lines.addLine(live_.x1, live_.y1, live_.x2, live_.y2, std::clamp(divisions, 0, 9));
      break;
    case Drag::Move: {
      const int position = vertical ? live_.x1 : live_.y1;
      if (selectedLine() != nullptr && position != original_.position &&
          lines.canMoveLine(selected_, position))
        selected_ = lines.moveLine(selected_, position);
      break;
    }
    case Drag::Stretch: {
      const int from = vertical ? std::min(live_.y1, live_.y2) : std::min(live_.x1, live_.x2);
      const int to = vertical ? std::max(live_.y1, live_.y2) : std::max(live_.x1, live_.x2);
      // Nothing happens when the selection has gone or the extent is unchanged.
      if (selectedLine() == nullptr || (from == original_.from && to == original_.to)) break;
      lines.clearLine(selected_);
      // Stored one pixel inside its ends: an end lying on a perpendicular
      // line attaches to it, since the stops are searched beyond the ends.
      const int p = original_.position;
      selected_ = vertical ? lines.addLine(p, from + 1, p, to - 1)
                           : lines.addLine(from + 1, p, to - 1, p);
      lines.reextendAcross(original_);
      break;
    }
    case Drag::None: break;
  }
  return r;
}

ViewResult SplitTool::doubleClick(Point window) {
  ViewResult r;
  // A double-click deletes only when it hits the selected line again, and then posts the delete
  // command rather than deleting here.
  if (selectedLine() != nullptr &&
      splitHitTest(state_.lines, view_.snapped(window), view_.tolerance()) == selected_)
    r.postCommand = cmd::kDeleteLine;
  return r;
}

ViewResult SplitTool::deleteSelected() {
  ViewResult r;
  if (selectedLine() == nullptr) {
    // With no line selected, the event is reported as unhandled.
    r.handled = false;
    return r;
  }
  state_.lines.deleteLine(selected_);
  selected_ = -1;
  r.redrawAll = true;
  return r;
}

}  // namespace fnw::shell
