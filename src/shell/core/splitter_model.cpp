/*
 * Keeps the splitter's arrangement and its stored first-pane extent, and works out the layout for
 * a given length by clamping that extent on every call without changing it. A drag works on a
 * separate dragExtent_, bounded by the total captured at BeginDrag. DragTo and Key move it,
 * EndDrag copies it into extent_, and CancelDrag drops it. BeginDrag must come first: DragTo, Key
 * and EndDrag do nothing while no drag runs.
 */
#include "shell/core/splitter_model.h"

#include <algorithm>
#include <cstdint>

namespace fnw::shell {

namespace {

// SpltPos may hold anything (INT_MIN has no magnitude in int); a pane below
// the minimum would be unusable, so the extent is held in range.
int heldExtent(int64_t extent) {
  // The bounds are taken as int64_t, so the result always fits back into int.
  return static_cast<int>(
      std::clamp<int64_t>(extent, SplitterModel::kMinPane, SplitterModel::kMaxExtent));
}

}  // namespace

// The magnitude is taken in int64_t, so INT_MIN gives 2^31 and is held at kMaxExtent. A SpltPos of
// -30 gives Stacked with extent 50.
SplitterModel::SplitterModel(int spltPos)
    : arrangement_(spltPos < 0 ? Arrangement::Stacked : Arrangement::SideBySide),
      extent_(heldExtent(spltPos < 0 ? -int64_t{spltPos} : int64_t{spltPos})) {}

int SplitterModel::maxExtent(int total) const {
  // With a total of 600 this is 600 - 4 - 7 - 50 = 539. With a total of 100 it is 39, raised to
  // 50, so the second pane then gets less than kMinPane.
  return std::max(kMinPane, total - 2 * kEdge - kBarThickness - kMinPane);
}

SplitLayout SplitterModel::layout(int total) const {
  SplitLayout l;
  l.firstStart = kEdge;
  // maxExtent never falls below kMinPane, so the clamp's bounds are always in order.
  l.firstExtent = std::clamp(extent_, minExtent(), maxExtent(total));
  l.barStart = kEdge + l.firstExtent;
  l.secondStart = l.barStart + kBarThickness;
  // With total 600 and extent 440: the bar starts at 442, the second pane at 449, and it is 600 -
  // 2 - 449 = 149 long.
  l.secondExtent = std::max(0, total - kEdge - l.secondStart);
  return l;
}

bool SplitterModel::onBar(int pos, int total) const {
  const int bar = layout(total).barStart;
  return pos >= bar && pos < bar + kBarThickness;
}

void SplitterModel::DoubleClick(int x, int y) {
  dragging_ = false;
  if (stacked()) {
    arrangement_ = Arrangement::SideBySide;
    extent_ = heldExtent(int64_t{x} - 4);
  } else {
    arrangement_ = Arrangement::Stacked;
    extent_ = heldExtent(int64_t{y} - 4);
  }
}

int SplitterModel::clampDrag(int extent) const {
  return std::clamp(extent, minExtent(), maxExtent(dragTotal_));
}

void SplitterModel::BeginDrag(int pointer, int total) {
  dragging_ = true;
  dragTotal_ = total;
  dragExtent_ = layout(total).firstExtent;
  // The pointer's offset into the bar is kept, so the bar does not jump to the pointer. A pointer
  // at 445 on a bar starting at 442 gives grab_ 3.
  grab_ = pointer - (kEdge + dragExtent_);
  dragPointer_ = pointer;
}

void SplitterModel::DragTo(int pointer) {
  if (!dragging_) return;
  dragPointer_ = pointer;
  // With grab_ 3, a pointer at 500 asks for 500 - 3 - 2 = 495, then clamped to the range fixed at
  // BeginDrag.
  dragExtent_ = clampDrag(pointer - grab_ - kEdge);
}

bool SplitterModel::Key(SplitterKey key, bool ctrl) {
  if (!dragging_) return false;
  const int step = ctrl ? kFineKeyStep : kKeyStep;
  int delta = 0;
  switch (key) {
    case SplitterKey::Enter:
      // Enter and Escape both end the drag, so they return false. Every other key keeps it going.
      EndDrag();
      return false;
    case SplitterKey::Escape:
      CancelDrag();
      return false;
    case SplitterKey::Left:
      if (!stacked()) delta = -step;
      break;
    case SplitterKey::Right:
      if (!stacked()) delta = step;
      break;
    case SplitterKey::Up:
      if (stacked()) delta = -step;
      break;
    case SplitterKey::Down:
      if (stacked()) delta = step;
      break;
  }
  if (delta != 0) {
    // The pointer stays on the bar, so it stops where the bar stops.
    dragExtent_ = clampDrag(dragExtent_ + delta);
    dragPointer_ = kEdge + dragExtent_ + grab_;
  }
  return true;
}

void SplitterModel::EndDrag() {
  if (!dragging_) return;
  extent_ = dragExtent_;
  dragging_ = false;
}

void SplitterModel::CancelDrag() { dragging_ = false; }

}  // namespace fnw::shell
