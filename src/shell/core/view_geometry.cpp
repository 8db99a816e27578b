/*
 * Holds the client size, picture size, MCU size, scale and scroll offsets. Every setter clamps the
 * offsets again into 0 .. picture/scale - client. A window pixel maps to a picture pixel by adding
 * the scroll and multiplying by the scale. The way back floors to the scale before dividing, so
 * both directions agree on which block of picture pixels a display pixel stands for. fillVisible
 * samples the picture through that same mapping, one picture pixel per display pixel.
 */
#include "shell/core/view_geometry.h"

#include <algorithm>

namespace fnw::shell {

int snap(int v, int step) {
  if (step <= 0) return v;
  // Division truncates toward zero, so negative values take the mirrored
  // rounding and halves go away from zero on both sides.
  if (v >= 0) return step * ((v + step / 2) / step);
  return step * ((v - step / 2) / step);
}

int floorToStep(int v, int step) {
  if (step <= 0) return v;
  int q = v / step;
  // floorToStep(-5, 4): q = -1 and the remainder is -1, so q becomes -2 and the result is -8.
  if (v % step != 0 && v < 0) --q;
  return q * step;
}

namespace {

bool validScale(int n) { return n == 1 || n == 2 || n == 4 || n == 8; }

// Smallest of 1, 2, 4, 8 whose reduced extent fits; 8 when none does.
int fittingScale(int picture, int client) {
  for (int n = 1; n <= 8; n *= 2)
    if (picture / n <= client) return n;
  return 8;
}

}  // namespace

void ViewGeometry::setClientSize(int width, int height) {
  clientWidth_ = std::max(0, width);
  clientHeight_ = std::max(0, height);
  clampScroll();
}

void ViewGeometry::setPicture(int width, int height, int mcuWidth, int mcuHeight) {
  pictureWidth_ = std::max(0, width);
  pictureHeight_ = std::max(0, height);
  // MCU sizes of 0 or less fall back to 16, so snap always gets a positive step from these fields.
  mcuWidth_ = mcuWidth > 0 ? mcuWidth : 16;
  mcuHeight_ = mcuHeight > 0 ? mcuHeight : 16;
  clampScroll();
}

bool ViewGeometry::setScale(int scale) {
  if (!validScale(scale)) return false;
  scale_ = scale;
  clampScroll();
  return true;
}

int ViewGeometry::automaticScale() const {
  // The larger divisor of the two axes is the smaller view.
  return std::max(fittingScale(pictureWidth_, clientWidth_),
                  fittingScale(pictureHeight_, clientHeight_));
}

int ViewGeometry::chooseInitialScale(int initScale) {
  // automaticScale only returns 1, 2, 4 or 8, so setScale always succeeds here.
  setScale(validScale(initScale) ? initScale : automaticScale());
  return scale_;
}

// Integer division drops odd pixels: a picture 1001 wide at scale 2 spans 500 display pixels.
int ViewGeometry::maxScrollX() const { return std::max(0, pictureWidth_ / scale_ - clientWidth_); }
int ViewGeometry::maxScrollY() const { return std::max(0, pictureHeight_ / scale_ - clientHeight_); }

int ViewGeometry::pageStep(Axis axis) const {
  const int client = axis == Axis::Horizontal ? clientWidth_ : clientHeight_;
  // A client 20 high gives max(1, -12) = 1.
  return std::max(1, client - kLineStep);
}

void ViewGeometry::clampScroll() {
  scrollX_ = std::clamp(scrollX_, 0, maxScrollX());
  scrollY_ = std::clamp(scrollY_, 0, maxScrollY());
}

void ViewGeometry::scrollTo(int x, int y) {
  scrollX_ = x;
  scrollY_ = y;
  clampScroll();
}

ScrollChange ViewGeometry::scrollBy(Axis axis, ScrollAction action, int thumb) {
  int& offset = axis == Axis::Horizontal ? scrollX_ : scrollY_;
  const int maximum = maxScroll(axis);
  const int old = offset;
  int wanted = old;
  switch (action) {
    case ScrollAction::LineBack: wanted = old - kLineStep; break;
    case ScrollAction::LineForward: wanted = old + kLineStep; break;
    case ScrollAction::PageBack: wanted = old - pageStep(axis); break;
    case ScrollAction::PageForward: wanted = old + pageStep(axis); break;
    case ScrollAction::Thumb: wanted = thumb; break;
    case ScrollAction::Top: wanted = 0; break;
    case ScrollAction::Bottom: wanted = maximum; break;
  }
  // Every action, including an arbitrary thumb position, ends inside 0 .. maximum.
  offset = std::clamp(wanted, 0, maximum);
  // Offset 100 with maximum 120 and LineForward: 132 is clamped to 120, so delta is 20 and
  // atMaximum is true. Already at the maximum, atMaximum stays false.
  return {offset - old, offset == maximum && offset != old};
}

int ViewGeometry::visibleWidth() const { return std::min(clientWidth_, pictureWidth_ / scale_); }
int ViewGeometry::visibleHeight() const { return std::min(clientHeight_, pictureHeight_ / scale_); }

// Flooring first sends negative picture pixels left: -3 at scale 2 gives -4 / 2 = -2, where -3 / 2
// would give -1.
int ViewGeometry::windowX(int px) const { return floorToStep(px, scale_) / scale_ - scrollX_; }
int ViewGeometry::windowY(int py) const { return floorToStep(py, scale_) / scale_ - scrollY_; }

PixelRect ViewGeometry::windowRect(const PixelRect& area) const {
  // The last picture pixel of the area decides the last display pixel.
  return {windowX(area.left), windowY(area.top), windowX(area.right - 1) + 1,
          windowY(area.bottom - 1) + 1};
}

bool ViewGeometry::fillVisible(const PixelImage& picture, std::span<uint8_t> rgb,
                               int stride) const {
  const int w = visibleWidth();
  const int h = visibleHeight();
  if (w <= 0 || h <= 0) return true;
  if (stride < 3 * w) return false;
  const std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(h),
                                                 (rgb.size() + stride - 3 * w) / stride);
  if (rows == 0) return false;
  const bool pictureComplete =
      picture.width > 0 && picture.height > 0 &&
      picture.bytes.size() >= picture.stride() * static_cast<std::size_t>(picture.height);
  if (!pictureComplete) return true;
  for (int j = 0; j < static_cast<int>(rows); ++j) {
    // Each display pixel takes the top-left picture pixel of its scale-by-scale block.
    const int py = (scrollY_ + j) * scale_;
    if (py < 0 || py >= picture.height) continue;
    const uint8_t* src = picture.row(py);
    uint8_t* dst = rgb.data() + static_cast<std::size_t>(j) * stride;
    for (int i = 0; i < w; ++i) {
      const int px = (scrollX_ + i) * scale_;
      if (px < 0 || px >= picture.width) continue;
      const uint8_t* s = src + static_cast<std::size_t>(px) * 3;
      // The source's three bytes are written in reverse order to give red, green, blue.
      dst[3 * i] = s[2];
      dst[3 * i + 1] = s[1];
      dst[3 * i + 2] = s[0];
    }
  }
  // False when the buffer cut the fill short.
  return rows == static_cast<std::size_t>(h);
}

}  // namespace fnw::shell
