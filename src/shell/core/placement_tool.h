// Paste and date placement in the picture view: dragging the picture being
// placed, nudging it with the arrow keys, the transparency switch, finishing
// or dropping it, and compositing it over the visible part of the view.
// The picture and its position are the frame's (FrameState::placement).
#pragma once

#include <cstdint>
#include <span>

#include "ops/paste_command.h"
#include "shell/core/frame_state.h"
#include "shell/core/view_geometry.h"
#include "shell/core/view_result.h"

namespace fnw::shell {

enum class PlacementKey { Left, Right, Up, Down, Space, Enter, Escape, Other };

// The area the picture being placed covers, in picture pixels.
PixelRect placementArea(const PasteSession& session);

// Where a paste starts: the picture point at the window's top-left corner.
Point pasteStart(const ViewGeometry& view);

// Draws the picture being placed over `rgb`, which holds the visible part of
// the view as ViewGeometry::fillVisible fills it. Overlay pixel (u, v) shows
// pixel (u * scale, v * scale) of the placed picture and lies at window
// (x / scale - scroll x + u, y / scale - scroll y + v). With transparency on,
// pixels of the transparent colour leave the picture underneath. Pixels
// outside the visible area or the buffer are skipped.
void compositePlacement(const PasteSession& session, const ViewGeometry& view,
                        std::span<uint8_t> rgb, int stride);

class PlacementTool {
 public:
  PlacementTool(FrameState& state, const ViewGeometry& view) : state_(state), view_(view) {}

  // Puts the picture's top-left corner at (x, y) for `mode` (paste or date).
  ViewResult begin(EditMode mode, Point topLeft);
  ViewResult press(Point window);
  ViewResult move(Point window);
  ViewResult release();
  ViewResult key(PlacementKey key);
  void reset() { dragging_ = false; }

  bool dragging() const { return dragging_; }

 private:
  bool active() const;
  // Moves the picture and reports the area to repaint and the new corner.
  ViewResult moveBy(int dx, int dy);

  FrameState& state_;
  const ViewGeometry& view_;
  bool dragging_ = false;
  Point previous_;
};

}  // namespace fnw::shell
