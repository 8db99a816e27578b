/*
 * Runs crop mode over a ViewGeometry: hit-testing the rectangle's edges, picking the cursor,
 * choosing the starting rectangle, and applying drags and bar values to it. A press records the
 * hit code, the pointer and the rectangle. Each move recomputes a live rectangle from those press
 * values, and release copies it into the shared state's crop. Every entry returns a ViewResult
 * telling the view what to redraw, what the crop bar shows and whether the timer starts or stops.
 */
#include "shell/core/crop_tool.h"

#include <algorithm>
#include <cstdint>

namespace fnw::shell {

using namespace crop_hit;

// Each edge has a band reaching t on either side. With t 4 and top 100, y 96..103 hits the top and
// y 95 is outside. When bands overlap on a small rectangle, top wins over bottom and left over
// right.
int cropHitTest(Point p, int t, const PixelRect& r) {
  int code = 0;
  if (p.y < r.top - t) return kOutside;
  if (p.y < r.top + t) {
    code = kTop;
  } else if (p.y >= r.bottom - t) {
    if (p.y >= r.bottom + t) return kOutside;
    code = kBottom;
  }
  if (p.x < r.left - t) return kOutside;
  if (p.x < r.left + t) {
    code |= kLeft;
  } else if (p.x >= r.right - t) {
    if (p.x >= r.right + t) return kOutside;
    code |= kRight;
  }
  // A point inside every outer limit but on no edge band is reported as kInside, not 0.
  return code == 0 ? kInside : code;
}

CursorKind cropCursor(int hitCode) {
  switch (hitCode) {
    case kRight:
    case kLeft: return CursorKind::SizeWestEast;
    case kBottom:
    case kTop: return CursorKind::SizeNorthSouth;
    case kBottom | kRight:
    case kTop | kLeft: return CursorKind::SizeNorthWestSouthEast;
    case kBottom | kLeft:
    case kTop | kRight: return CursorKind::SizeNorthEastSouthWest;
    case kInside: return CursorKind::SizeAll;
    // Any other code, kOutside included, shows the arrow.
    default: return CursorKind::Arrow;
  }
}

CropBox cropBox(const PixelRect& r) { return {r.left, r.top, r.width(), r.height()}; }

namespace {

struct Candidate {
  long long left, top, right, bottom;
};

// Requires a non-empty rectangle inside the picture with left and top on the MCU grid; right and
// bottom need not be on it. With 16-pixel MCUs, a left of 8 fails.
bool fitsPicture(const Candidate& c, const ViewGeometry& view) {
  return c.left >= 0 && c.top >= 0 && c.right <= view.pictureWidth() &&
         c.bottom <= view.pictureHeight() && c.right > c.left && c.bottom > c.top &&
         c.left % view.mcuWidth() == 0 && c.top % view.mcuHeight() == 0;
}

// The visible area's inset is rounded to 16 pixels, which lies on the grid
// of 8- and 16-pixel MCUs; larger MCUs round to their own size instead so
// that the start stays lossless.
int insetStep(int mcu) { return 16 % mcu == 0 ? 16 : mcu; }

// lo comes from scale × (scroll + 32) and hi from scale × (visible + scroll − 32), both rounded to
// the step. For example, scale 2, scroll 10 and visible 300 give 84 and 556 before rounding. If
// nothing is left, the whole picture side is used.
void insetSpan(int scale, int scroll, int visible, int picture, int step, int& lo, int& hi) {
  lo = floorToStep(scale * (scroll + 32), step);
  hi = floorToStep(scale * (visible + scroll - 32), step);
  if (hi - lo < 1) {
    lo = 0;
    hi = picture;
  }
}

}  // namespace

PixelRect startCropRect(const ViewGeometry& view, bool remembered, const PixelRect& rememberedRect,
                        const CropLock& lock, const CropStartSettings& settings) {
  bool haveCandidate = true;
  Candidate c{};
  // One candidate is tried: the remembered rectangle, else a ratio-sized box at the origin with
  // the lock on, else the settings' rectangle unless initCrop is set. If it does not fit the
  // picture, the inset of the visible area is used instead.
  if (remembered) {
    c = {rememberedRect.left, rememberedRect.top, rememberedRect.right, rememberedRect.bottom};
  } else if (lock.on) {
    c = {0, 0, lock.ratioWidth, lock.ratioHeight};
  } else if (!settings.initCrop) {
    // The sums are widened to long long so that cropX + cropW cannot overflow int before
    // fitsPicture rejects them.
    c = {settings.cropX, settings.cropY, static_cast<long long>(settings.cropX) + settings.cropW,
         static_cast<long long>(settings.cropY) + settings.cropH};
  } else {
    haveCandidate = false;
  }
  if (haveCandidate && fitsPicture(c, view)) {
    return {static_cast<int>(c.left), static_cast<int>(c.top), static_cast<int>(c.right),
            static_cast<int>(c.bottom)};
  }
  PixelRect r;
  insetSpan(view.scale(), view.scrollX(), view.visibleWidth(), view.pictureWidth(),
            insetStep(view.mcuWidth()), r.left, r.right);
  insetSpan(view.scale(), view.scrollY(), view.visibleHeight(), view.pictureHeight(),
            insetStep(view.mcuHeight()), r.top, r.bottom);
  return r;
}

PictureGrid CropTool::grid() const {
  return {view_.pictureWidth(), view_.pictureHeight(), view_.mcuWidth(), view_.mcuHeight()};
}

ViewResult CropTool::start(const CropLock& lock, const CropStartSettings& settings) {
  reset();
  state_.crop = startCropRect(view_, state_.rememberedCrop, state_.rememberedRect, lock, settings);
  // The remembered rectangle has served its purpose once crop mode is back;
  // left set, it would be outlined instead of the rectangle being edited.
  state_.rememberedCrop = false;
  ViewResult r;
  r.redrawAll = true;
  r.cropBar = cropBox(state_.crop);
  r.timer = TimerChange::Start;
  return r;
}

void CropTool::reset() {
  dragging_ = false;
  hitCode_ = kOutside;
}

Point CropTool::dragPoint(Point window) const {
  Point p = view_.snapped(window);
  // Right and bottom drags follow the unsnapped picture coordinate so they can reach an off-grid
  // picture edge; all other drags use the snapped point.
  if (hitCode_ == kRight || hitCode_ == (kRight | kBottom)) p.x = view_.pictureX(window.x);
  if (hitCode_ == kBottom || hitCode_ == (kRight | kBottom)) p.y = view_.pictureY(window.y);
  return p;
}

ViewResult CropTool::hover(Point window) {
  ViewResult r;
  // Edges are hit at the pointer's own position: the right and bottom edges
  // may lie off the MCU grid, where a snapped point could never reach them.
  hitCode_ = cropHitTest(view_.unsnapped(window), view_.tolerance(), state_.crop);
  r.cursor = cropCursor(hitCode_);
  r.status = pointStatus(view_.snapped(window));
  return r;
}

ViewResult CropTool::press(Point window) {
  ViewResult r = hover(window);
  // A press outside the rectangle starts no drag; the hover result still updates the cursor and
  // status.
  if (hitCode_ == kOutside) return r;
  dragging_ = true;
  pressPoint_ = dragPoint(window);
  pressRect_ = state_.crop;
  live_ = state_.crop;
  r.status = pointStatus(pressPoint_);
  // The timer is stopped for the drag; release asks for it to start again.
  r.timer = TimerChange::Stop;
  return r;
}

// Moves the whole rectangle, keeping its size. A start below 0 becomes 0, and a start past the far
// side is pulled back to limit − size rounded to the MCU step. For example, width 100, picture 250
// and start 200 give 150 before rounding.
PixelRect CropTool::moved(int dx, int dy) const {
  const int w = pressRect_.width();
  const int h = pressRect_.height();
  auto place = [](int start, int size, int limit, int mcu) {
    if (start < 0) return 0;
    if (start + size > limit) return std::max(0, floorToStep(limit - size, mcu));
    return start;
  };
  const int left = place(pressRect_.left + dx, w, view_.pictureWidth(), view_.mcuWidth());
  const int top = place(pressRect_.top + dy, h, view_.pictureHeight(), view_.mcuHeight());
  return {left, top, left + w, top + h};
}

ViewResult CropTool::move(Point window, const CropLock& lock) {
  if (!dragging_) return hover(window);
  const Point p = dragPoint(window);
  // Displacements count from the press, not from the previous event, so an
  // edge held back at a limit is under the pointer again when it returns.
  const int dx = p.x - pressPoint_.x;
  const int dy = p.y - pressPoint_.y;
  const int xLimit = view_.pictureWidth();
  const int yLimit = view_.pictureHeight();
  const int mcuW = view_.mcuWidth();
  const int mcuH = view_.mcuHeight();
  const PixelRect before = live_;

  // With the lock on, dragging a left or top edge moves the rectangle instead of resizing it. Only
  // right and bottom drags change the size, so the ratio holds.
  if (hitCode_ == kInside || (lock.on && (hitCode_ & (kLeft | kTop)) != 0)) {
    live_ = moved(dx, dy);
  } else if (lock.on) {
    if (lock.ratioWidth > 0 && lock.ratioHeight > 0) {
      const long long rw = lock.ratioWidth;
      const long long rh = lock.ratioHeight;
      long long right = live_.right;
      long long bottom = live_.bottom;
      if (hitCode_ & kRight) {
        right = static_cast<long long>(pressRect_.right) + dx;
        // The other side follows the ratio, rounded: with 4:3 and width 200, bottom = top + (600 +
        // 2) / 4 = top + 150.
        bottom = live_.top + ((right - live_.left) * rh + rw / 2) / rw;
      } else {
        bottom = static_cast<long long>(pressRect_.bottom) + dy;
        right = live_.left + ((bottom - live_.top) * rw + rh / 2) / rh;
      }
      // The pair is taken only if both sides stay at least one MCU long and inside the picture;
      // otherwise the live rectangle keeps its last size.
      if (right - live_.left >= mcuW && right <= xLimit && bottom - live_.top >= mcuH &&
          bottom <= yLimit) {
        live_.right = static_cast<int>(right);
        live_.bottom = static_cast<int>(bottom);
      }
    }
  } else {
    // With the lock off, each edge that was hit moves on its own. Left and top are refused below 0
    // or within one MCU of the opposite edge; right and bottom are held at the picture size.
    if (hitCode_ & kLeft) {
      const int left = pressRect_.left + dx;
      if (left >= 0 && left <= live_.right - mcuW) live_.left = left;
    }
    if (hitCode_ & kTop) {
      const int top = pressRect_.top + dy;
      if (top >= 0 && top <= live_.bottom - mcuH) live_.top = top;
    }
    if (hitCode_ & kRight) {
      const int right = pressRect_.right + dx;
      if (right >= live_.left + mcuW) live_.right = std::min(right, xLimit);
    }
    if (hitCode_ & kBottom) {
      const int bottom = pressRect_.bottom + dy;
      if (bottom >= live_.top + mcuH) live_.bottom = std::min(bottom, yLimit);
    }
  }

  ViewResult r;
  // While dragging, only the union of the old and new rectangles is redrawn.
  r.redrawArea = unite(before, live_);
  r.cropBar = cropBox(live_);
  r.status = pointStatus(p);
  r.cursor = cropCursor(hitCode_);
  return r;
}

ViewResult CropTool::release() {
  ViewResult r;
  if (!dragging_) return r;
  dragging_ = false;
  // The drag becomes the crop only here; until now only live_ changed.
  state_.crop = live_;
  r.redrawAll = true;
  r.cropBar = cropBox(state_.crop);
  r.timer = TimerChange::Start;
  return r;
}

BarApplied CropTool::setCropFromBar(CropField field, int value) {
  // Negative bar values are treated as 0.
  value = std::max(0, value);
  PixelRect& c = state_.crop;
  const int pictureW = view_.pictureWidth();
  const int pictureH = view_.pictureHeight();

  // Moves the span keeping its size: not past the limit, start on the grid.
  auto placeStart = [](int& lo, int& hi, int start, int limit, int mcu) {
    const int size = hi - lo;
    if (start + size > limit) start = limit - size;
    start = floorToStep(std::max(0, start), mcu);
    lo = start;
    hi = start + size;
    return start;
  };
  // Width or height: grows about the centre as far as the picture allows,
  // shrinks toward the centre by whole MCUs, never below one MCU.
  auto resize = [&](int& lo, int& hi, int size, int picture, int mcu) {
    const int current = hi - lo;
    if (size > current) {
      if (size >= picture) {
        lo = 0;
        hi = picture;
        return picture;
      }
      // Growth goes half to each side, with the start clamped at 0; placeStart then pulls the span
      // inside the picture and onto the grid. For example, lo 100 with width 200 → 300 gives start
      // 50 and hi 350 before that.
      const int start = std::max(0, lo - (size - current) / 2);
      lo = start;
      hi = start + size;
      placeStart(lo, hi, start, picture, mcu);
      return size;
    }
    // Shrinking never goes below one MCU, and lo moves in by half the loss rounded to the MCU
    // step.
    size = std::max(size, mcu);
    lo += floorToStep((current - size) / 2, mcu);
    hi = lo + size;
    return size;
  };

  switch (field) {
    case CropField::Left: return {placeStart(c.left, c.right, value, pictureW, view_.mcuWidth())};
    case CropField::Top: return {placeStart(c.top, c.bottom, value, pictureH, view_.mcuHeight())};
    case CropField::Width: {
      const int accepted = resize(c.left, c.right, value, pictureW, view_.mcuWidth());
      // A width change can move the left edge, so the result names Left and its new value for the
      // bar to show.
      return {accepted, static_cast<int>(CropField::Left), c.left};
    }
    case CropField::Height: {
      const int accepted = resize(c.top, c.bottom, value, pictureH, view_.mcuHeight());
      return {accepted, static_cast<int>(CropField::Top), c.top};
    }
  }
  // This return is reached only for a value outside the four enumerators.
  return {value};
}

ViewResult CropTool::setCropRect(const PixelRect& rect) {
  // Clearing the drag means a following move only hovers and a release returns nothing, so neither
  // can overwrite the new rectangle.
  dragging_ = false;
  state_.crop = rect;
  ViewResult r;
  r.redrawAll = true;
  r.cropBar = cropBox(rect);
  return r;
}

ViewResult CropTool::cropMaximum(const CropLock& lock) {
  // Outside crop mode the command is reported as not handled and nothing changes.
  if (state_.mode != EditMode::Crop) {
    ViewResult r;
    r.handled = false;
    return r;
  }
  CropBox box{0, 0, view_.pictureWidth(), view_.pictureHeight()};
  // With the lock on, FitRatio gives the box of the locked ratio; otherwise the box is the whole
  // picture.
  if (lock.on) box = FitRatio(grid(), lock.ratioWidth, lock.ratioHeight);
  return setCropRect({box.left, box.top, box.left + box.width, box.top + box.height});
}

}  // namespace fnw::shell
