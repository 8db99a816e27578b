// The animated dashed outlines of the picture view: which lines each mode
// shows (the crop rectangle, the remembered crop, the split lines), where they
// fall in the window, and the black and white runs of their pixels.
#pragma once

#include <vector>

#include "codec/save_request.h"
#include "ops/split_lines.h"
#include "shell/core/edit_mode.h"
#include "shell/core/view_geometry.h"

namespace fnw::shell {

// A one-pixel line in picture pixels, both ends included.
struct PictureLine {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  bool operator==(const PictureLine&) const = default;
};

// A run of window pixels: pixel k (0 <= k < length) lies at (x + k, y) when
// horizontal, else at (x, y + k), and its colour is dashWhite(phase, k).
struct DashSegment {
  bool horizontal = true;
  int x = 0;
  int y = 0;
  int length = 0;
  int phase = 0;
  bool operator==(const DashSegment&) const = default;
};

// Runs of 8 white and 8 black pixels: white when bit 3 of (phase + k) is set.
inline bool dashWhite(int phase, int k) { return ((static_cast<unsigned>(phase + k)) & 8u) != 0; }

// The phase of the animated line starts at 1 and steps by 4 on every tick,
// returning to 1 after it passes 15: 1, 5, 9, 13, 1, ...
inline constexpr int kFirstDashPhase = 1;
int nextDashPhase(int phase);

// A rectangle (right and bottom exclusive) as its four outline lines: top,
// bottom, left, right. Right and bottom are drawn one pixel inside and never
// beyond the picture's last column and row.
std::vector<PictureLine> rectangleLines(const PixelRect& r, int pictureWidth, int pictureHeight);

// A split line as a picture line (empty slots give none).
PictureLine splitPictureLine(const SplitLine& line);

// What the view outlines.
struct OutlineSource {
  EditMode mode = EditMode::None;
  PixelRect crop;
  bool rememberedCrop = false;
  PixelRect rememberedRect;
  const SplitLines* lines = nullptr;  // split mode only
};

// The lines of the current mode: in crop mode the remembered rectangle when
// there is one, else the crop rectangle; in other modes the remembered
// rectangle; in split mode without one, every split line.
std::vector<PictureLine> outlineLines(const OutlineSource& source, int pictureWidth,
                                      int pictureHeight);

// A picture line in window pixels, clipped to the visible area; a line lying
// exactly on the far edge of the visible area is drawn one pixel inside it.
// `phase` is the line's dash phase; the segment's own phase is chosen so that
// the pattern stays fixed to the picture while the view scrolls. False when
// nothing of the line is visible.
bool dashSegment(const ViewGeometry& view, const PictureLine& line, int phase, DashSegment& out);

// Every visible segment of the lines with the same phase.
std::vector<DashSegment> dashSegments(const ViewGeometry& view,
                                      const std::vector<PictureLine>& lines, int phase);

}  // namespace fnw::shell
