/*
 * Handles the picture being placed in paste or date mode. The free functions give the area it
 * covers and the point where a paste starts, and draw it over the visible part of the view.
 * PlacementTool turns presses, drags and keys into moves of the shared FrameState::placement. Each
 * move reports the union of the old and new areas for repainting, plus the new corner as status
 * text. The tool acts only while the mode is paste or date and a picture is loaded; Enter and
 * Escape come back as requests for the frame instead of being carried out here.
 */
#include "shell/core/placement_tool.h"

#include <cstdio>

namespace fnw::shell {

PixelRect placementArea(const PasteSession& s) {
  // Right and bottom are exclusive: a 10-wide picture at x = 5 covers columns 5..14, so the area
  // ends at 15.
  return {s.x, s.y, s.x + s.picture.width, s.y + s.picture.height};
}

Point pasteStart(const ViewGeometry& view) { return view.unsnapped({0, 0}); }

void compositePlacement(const PasteSession& s, const ViewGeometry& view, std::span<uint8_t> rgb,
                        int stride) {
  const PixelImage& pic = s.picture;
  // An empty picture, a non-positive stride or a byte buffer shorter than its rows draws nothing.
  if (pic.width <= 0 || pic.height <= 0 || stride <= 0) return;
  if (pic.bytes.size() < pic.stride() * static_cast<std::size_t>(pic.height)) return;
  const int scale = view.scale();
  const int visW = view.visibleWidth();
  const int visH = view.visibleHeight();
  const Point origin = view.toWindow({s.x, s.y});
  // The overlay is the placed picture reduced by taking every scale-th pixel.
  const int overlayW = (pic.width + scale - 1) / scale;
  const int overlayH = (pic.height + scale - 1) / scale;
  for (int v = 0; v < overlayH; ++v) {
    const int wy = origin.y + v;
    if (wy < 0 || wy >= visH) continue;
    const std::size_t rowStart = static_cast<std::size_t>(wy) * static_cast<std::size_t>(stride);
    const uint8_t* src = pic.row(v * scale);
    for (int u = 0; u < overlayW; ++u) {
      const int wx = origin.x + u;
      if (wx < 0 || wx >= visW) continue;
      const std::size_t at = rowStart + static_cast<std::size_t>(wx) * 3;
      // Skips any pixel whose three bytes would run past the buffer or past the row's stride.
      if (at + 3 > rgb.size() || 3 * (wx + 1) > stride) continue;
      const uint8_t* px = src + static_cast<std::size_t>(u) * scale * 3;
      // The key is compared in 0xRRGGBB form built from the BGR pixel, and the window buffer is
      // then written in RGB order.
      const uint32_t colour = (uint32_t{px[2]} << 16) | (uint32_t{px[1]} << 8) | px[0];
      if (s.transparent && colour == s.key) continue;
      rgb[at] = px[2];
      rgb[at + 1] = px[1];
      rgb[at + 2] = px[0];
    }
  }
}

namespace {

std::string cornerStatus(const PasteSession& s) {
  char text[96];
  std::snprintf(text, sizeof text, "貼り込み位置（左上）　X = %d  Y = %d", s.x, s.y);
  return text;
}

}  // namespace

bool PlacementTool::active() const {
  return (state_.mode == EditMode::Paste || state_.mode == EditMode::Date) &&
         !state_.placement.picture.empty();
}

ViewResult PlacementTool::begin(EditMode mode, Point topLeft) {
  dragging_ = false;
  state_.mode = mode;
  state_.placingDate = mode == EditMode::Date;
  state_.placement.x = topLeft.x;
  state_.placement.y = topLeft.y;
  ViewResult r;
  r.redrawAll = true;
  return r;
}

ViewResult PlacementTool::moveBy(int dx, int dy) {
  PasteSession& s = state_.placement;
  const PixelRect before = placementArea(s);
  s.x += dx;
  s.y += dy;
  ViewResult r;
  r.redrawArea = unite(before, placementArea(s));
  r.status = cornerStatus(s);
  return r;
}

ViewResult PlacementTool::press(Point window) {
  ViewResult r;
  if (!active()) return r;
  PasteSession& s = state_.placement;
  // The hit test uses the snapped point, while the drag below follows unsnapped points.
  const Point p = view_.snapped(window);
  // The edges count as inside: a press on the boundary grabs the picture.
  const bool inside = p.x >= s.x && p.x <= s.x + s.picture.width && p.y >= s.y &&
                      p.y <= s.y + s.picture.height;
  if (!inside) {
    // A press outside the picture centres it on the pressed point: a 40 x 20 picture at (0, 0)
    // pressed at (100, 50) moves to (80, 40), and the drag goes on from there.
    r = moveBy(p.x - s.picture.width / 2 - s.x, p.y - s.picture.height / 2 - s.y);
  } else {
    r.status = cornerStatus(s);
  }
  // A press inside or outside the picture starts a drag and asks the view to stop its timer.
  dragging_ = true;
  previous_ = view_.unsnapped(window);
  r.timer = TimerChange::Stop;
  return r;
}

ViewResult PlacementTool::move(Point window) {
  if (!active()) return {};
  // Without a drag, a move only reports the pointer's position.
  if (!dragging_) {
    ViewResult r;
    r.status = pointStatus(view_.snapped(window));
    return r;
  }
  const Point p = view_.unsnapped(window);
  // Each move is measured from the previous pointer point, so the picture keeps its offset from
  // the point where it was grabbed.
  const int dx = p.x - previous_.x;
  const int dy = p.y - previous_.y;
  previous_ = p;
  return moveBy(dx, dy);
}

ViewResult PlacementTool::release() {
  dragging_ = false;
  return {};
}

ViewResult PlacementTool::key(PlacementKey key) {
  ViewResult r;
  if (!active()) {
    r.handled = false;
    return r;
  }
  switch (key) {
    case PlacementKey::Left: return moveBy(-1, 0);
    case PlacementKey::Right: return moveBy(1, 0);
    case PlacementKey::Up: return moveBy(0, -1);
    case PlacementKey::Down: return moveBy(0, 1);
    case PlacementKey::Space:
      // Transparency can be switched only when pasting; in date mode Space is left unhandled.
      if (state_.mode != EditMode::Paste) {
        r.handled = false;
        return r;
      }
      state_.placement.toggleTransparency();
      r.redrawArea = placementArea(state_.placement);
      return r;
    case PlacementKey::Enter:
      // Finishing and dropping are left to the frame; the tool only ends any drag.
      dragging_ = false;
      r.placement = PlacementRequest::Finish;
      return r;
    case PlacementKey::Escape:
      dragging_ = false;
      r.placement = PlacementRequest::Drop;
      return r;
    case PlacementKey::Other: break;
  }
  r.handled = false;
  return r;
}

}  // namespace fnw::shell
