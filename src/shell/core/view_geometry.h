// The picture view's geometry: which part of the picture the client area
// shows at which scale, the scroll ranges and steps, the MCU snapping of
// pointer positions, and the mapping between window and picture pixels.
#pragma once

#include <cstdint>
#include <span>

#include "codec/pixel_image.h"
#include "codec/save_request.h"
#include "shell/core/view_result.h"

namespace fnw::shell {

// v rounded to the nearest multiple of step, halves away from zero. A step of
// 0 or less leaves v as it is.
int snap(int v, int step);

// v rounded down to a multiple of step (toward minus infinity); a step of 0
// or less leaves v as it is.
int floorToStep(int v, int step);

enum class Axis { Horizontal, Vertical };

// The scroll bar requests: one line (32 display pixels), one page (client
// extent - 32), a thumb position, or either end.
enum class ScrollAction { LineBack, LineForward, PageBack, PageForward, Thumb, Top, Bottom };

struct ScrollChange {
  int delta = 0;           // how far the offset moved (new - old), display pixels
  bool atMaximum = false;  // the offset reached its maximum: erase the uncovered part
};

class ViewGeometry {
 public:
  static constexpr int kLineStep = 32;
  static constexpr int kToleranceUnit = 7;

  void setClientSize(int width, int height);
  // The open picture (a width or height of 0: none) and its MCU size; the
  // scroll offsets are clamped again.
  void setPicture(int width, int height, int mcuWidth, int mcuHeight);

  // Scale 1, 2, 4 or 8; any other value is ignored (false).
  bool setScale(int scale);
  // The InitScale setting: 1, 2, 4 or 8 is taken as it is, anything else
  // chooses automatically the largest view that fits the client area.
  int chooseInitialScale(int initScale);
  // The automatic choice alone: per axis the smallest of 1, 2, 4, 8 whose
  // reduced picture fits the client (8 when none does); the smaller view of
  // the two axes.
  int automaticScale() const;

  int scale() const { return scale_; }
  int tolerance() const { return kToleranceUnit * scale_; }
  int clientWidth() const { return clientWidth_; }
  int clientHeight() const { return clientHeight_; }
  int pictureWidth() const { return pictureWidth_; }
  int pictureHeight() const { return pictureHeight_; }
  bool hasPicture() const { return pictureWidth_ > 0 && pictureHeight_ > 0; }
  int mcuWidth() const { return mcuWidth_; }
  int mcuHeight() const { return mcuHeight_; }

  // Scroll offsets and their maxima, display pixels.
  int scrollX() const { return scrollX_; }
  int scrollY() const { return scrollY_; }
  int maxScrollX() const;
  int maxScrollY() const;
  int scroll(Axis axis) const { return axis == Axis::Horizontal ? scrollX_ : scrollY_; }
  int maxScroll(Axis axis) const { return axis == Axis::Horizontal ? maxScrollX() : maxScrollY(); }
  bool scrollBarEnabled(Axis axis) const { return maxScroll(axis) > 0; }
  int lineStep() const { return kLineStep; }
  // Client extent - 32, at least 1 so that a tiny client still pages forward.
  int pageStep(Axis axis) const;

  // Sets the offsets, clamped into 0 .. maximum.
  void scrollTo(int x, int y);
  // One scroll bar request; `thumb` is the position for ScrollAction::Thumb.
  ScrollChange scrollBy(Axis axis, ScrollAction action, int thumb = 0);

  // The part of the client that shows picture: min(client, picture / scale).
  int visibleWidth() const;
  int visibleHeight() const;

  // Window pixel -> picture pixel: unsnapped is (w + scroll) * scale.
  int pictureX(int windowX) const { return (windowX + scrollX_) * scale_; }
  int pictureY(int windowY) const { return (windowY + scrollY_) * scale_; }
  int snappedX(int windowX) const { return snap(pictureX(windowX), mcuWidth_); }
  int snappedY(int windowY) const { return snap(pictureY(windowY), mcuHeight_); }
  Point unsnapped(Point window) const { return {pictureX(window.x), pictureY(window.y)}; }
  Point snapped(Point window) const { return {snappedX(window.x), snappedY(window.y)}; }

  // Picture pixel -> window pixel: picture / scale - scroll (rounded toward
  // minus infinity, so that pixels left of the picture map left of it).
  int windowX(int pictureX) const;
  int windowY(int pictureY) const;
  Point toWindow(Point picture) const { return {windowX(picture.x), windowY(picture.y)}; }
  // The window rectangle that covers every display pixel showing part of a
  // picture area (right and bottom exclusive in both).
  PixelRect windowRect(const PixelRect& pictureArea) const;

  // The picture pixel that display pixel (i, j) shows.
  Point sourcePixel(int i, int j) const {
    return {(scrollX_ + i) * scale_, (scrollY_ + j) * scale_};
  }

  // Fills `rgb` (rows top-down, `stride` bytes apart, 3 bytes red, green,
  // blue per pixel) with the visible part of `picture`, visibleWidth() by
  // visibleHeight() pixels. Only the rows that fit in the buffer are filled
  // and pixels outside the picture are left alone; false when the buffer
  // holds fewer rows than are visible or a row is narrower than the view.
  bool fillVisible(const PixelImage& picture, std::span<uint8_t> rgb, int stride) const;

 private:
  void clampScroll();

  int clientWidth_ = 0;
  int clientHeight_ = 0;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  int mcuWidth_ = 16;
  int mcuHeight_ = 16;
  int scale_ = 1;
  int scrollX_ = 0;
  int scrollY_ = 0;
};

}  // namespace fnw::shell
