// What one input event in the picture view asks the widget to do. The tools
// decide; the widget repaints, sets the status text and the cursor, moves the
// pointer and posts commands exactly as a result says.
#pragma once

#include <optional>
#include <string>

#include "codec/save_request.h"
#include "ops/crop_geometry.h"

namespace fnw::shell {

// A point in picture pixels, or in window pixels of the view's client area.
struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// The pointer shapes of the view: the crop edges and corners, the move cross.
enum class CursorKind { Arrow, SizeWestEast, SizeNorthSouth, SizeNorthWestSouthEast,
                        SizeNorthEastSouthWest, SizeAll };

enum class TimerChange { Keep, Start, Stop };

// What the frame is to do with a picture being placed.
enum class PlacementRequest { None, Finish, Drop };

struct ViewResult {
  bool redrawAll = false;
  // Part of the picture to repaint, in picture pixels (right and bottom
  // exclusive); ViewGeometry::windowRect turns it into a window rectangle.
  std::optional<PixelRect> redrawArea;
  std::optional<std::string> status;
  std::optional<CursorKind> cursor;
  // Move the mouse pointer to this window point.
  std::optional<Point> warpPointer;
  // Command id to post to the frame (0: none).
  int postCommand = 0;
  // New texts of the crop bar's four fields.
  std::optional<CropBox> cropBar;
  TimerChange timer = TimerChange::Keep;
  PlacementRequest placement = PlacementRequest::None;
  // False when the event is not the view's and takes the default handling.
  bool handled = true;
};

// "X = %d  Y = %d": the pointer's picture point in the status pane.
std::string pointStatus(Point p);

// The smallest rectangle holding both (an empty one counts as absent).
PixelRect unite(const PixelRect& a, const PixelRect& b);

}  // namespace fnw::shell
