// Crop mode of the picture view: where the crop rectangle starts, which edge
// or corner the pointer is over, dragging edges and the whole rectangle with
// MCU alignment of the left and top, the crop bar's typed values and the
// largest rectangle. The rectangle itself is the frame's (FrameState::crop).
#pragma once

#include "codec/save_request.h"
#include "ops/crop_geometry.h"
#include "shell/core/crop_field.h"
#include "shell/core/frame_state.h"
#include "shell/core/view_geometry.h"
#include "shell/core/view_result.h"

namespace fnw::shell {

// Hit codes: bits of the edges under the pointer; 15 is inside, 0 outside.
namespace crop_hit {
inline constexpr int kOutside = 0;
inline constexpr int kRight = 1;
inline constexpr int kLeft = 2;
inline constexpr int kBottom = 4;
inline constexpr int kTop = 8;
inline constexpr int kInside = 15;
}  // namespace crop_hit

// The crop bar's aspect lock and the ratio it took when switched on.
struct CropLock {
  bool on = false;
  int ratioWidth = 100;
  int ratioHeight = 100;
};

// The settings a new crop starts from: InitCrop and the first entries of
// the crop value lists.
struct CropStartSettings {
  bool initCrop = true;
  int cropX = 0;
  int cropY = 0;
  int cropW = 0;
  int cropH = 0;
};


// The answer to a typed crop-bar value: the value taken, and the other field
// that changed with it (-1 for none).
struct BarApplied {
  int accepted = 0;
  int otherField = -1;
  int otherValue = 0;
  bool operator==(const BarApplied&) const = default;
};

int cropHitTest(Point p, int tolerance, const PixelRect& r);
CursorKind cropCursor(int hitCode);
CropBox cropBox(const PixelRect& r);

// The rectangle a new crop starts from, in order: the remembered crop, the
// locked ratio at the origin, the settings' first list entries (InitCrop 0),
// else the visible area inset by 32 display pixels. A candidate that leaves
// the picture, is empty or starts off the MCU grid falls through to the
// visible area.
PixelRect startCropRect(const ViewGeometry& view, bool remembered, const PixelRect& rememberedRect,
                        const CropLock& lock, const CropStartSettings& settings);

class CropTool {
 public:
  CropTool(FrameState& state, const ViewGeometry& view) : state_(state), view_(view) {}

  // Starts crop mode's rectangle: sets FrameState::crop, shows it in the bar
  // and starts the timer.
  ViewResult start(const CropLock& lock, const CropStartSettings& settings);

  // Pointer moving without a button: the hit code and its cursor.
  ViewResult hover(Point window);
  ViewResult press(Point window);
  ViewResult move(Point window, const CropLock& lock);
  ViewResult release();
  // Leaving the mode drops a drag.
  void reset();

  // A typed crop-bar field (values below 0 count as 0).
  BarApplied setCropFromBar(CropField field, int value);
  // The crop-maximum command's rectangle is set directly.
  ViewResult setCropRect(const PixelRect& r);
  // The largest rectangle of the locked ratio, or the whole picture.
  ViewResult cropMaximum(const CropLock& lock);

  bool dragging() const { return dragging_; }
  int hitCode() const { return hitCode_; }
  // The rectangle being dragged (the crop rectangle when not dragging).
  const PixelRect& liveRect() const { return dragging_ ? live_ : state_.crop; }

 private:
  // The pointer's picture point for the current hit code: snapped, except
  // the x of the right edge and bottom-right corner and the y of the bottom
  // edge and bottom-right corner, which need no block alignment.
  Point dragPoint(Point window) const;
  PixelRect moved(int dx, int dy) const;
  PictureGrid grid() const;

  FrameState& state_;
  const ViewGeometry& view_;
  bool dragging_ = false;
  int hitCode_ = crop_hit::kOutside;
  Point pressPoint_;
  PixelRect pressRect_;
  PixelRect live_;
};

}  // namespace fnw::shell
