// Split mode of the picture view: selecting a split line under the pointer,
// drawing a new line, moving or stretching a selected one, and deleting it.
// The lines themselves are the frame's (FrameState::lines); the rules of how
// lines run between their stops are SplitLines'.
#pragma once

#include <optional>

#include "ops/split_lines.h"
#include "shell/core/dashed_line.h"
#include "shell/core/frame_state.h"
#include "shell/core/view_geometry.h"
#include "shell/core/view_result.h"

namespace fnw::shell {

// The first slot whose line passes within the tolerance of p, or -1.
int splitHitTest(const SplitLines& lines, Point p, int tolerance);

class SplitTool {
 public:
  // What a drag does to the lines.
  enum class Drag { None, NewLine, Move, Stretch };

  SplitTool(FrameState& state, const ViewGeometry& view) : state_(state), view_(view) {}

  // Pointer moving without a button: the line under it becomes selected.
  ViewResult hover(Point window);
  ViewResult press(Point window);
  ViewResult move(Point window);
  // `divisions` is the highest digit key 1..9 held down, else 0.
  ViewResult release(int divisions);
  // A double click on the selected line asks for the delete command.
  ViewResult doubleClick(Point window);
  // The delete command: removes the selected line; the lines that ended on
  // it run on to their next stop.
  ViewResult deleteSelected();
  // Leaving the mode: no selection, no drag.
  void reset();

  int selected() const { return selected_; }
  bool dragging() const { return drag_ != Drag::None; }
  Drag drag() const { return drag_; }
  // The line being drawn, moved or stretched, in picture pixels.
  const PictureLine& liveLine() const { return live_; }
  // The selected line, which the timer redraws with a moving dash phase.
  std::optional<PictureLine> selectedOutline() const;

 private:
  bool withinLimits(Point p) const;
  const SplitLine* selectedLine() const;
  PixelRect lineArea(const PictureLine& l) const;

  FrameState& state_;
  const ViewGeometry& view_;
  int selected_ = -1;
  Drag drag_ = Drag::None;
  bool moved_ = false;
  Point press_;
  Point current_;
  SplitLine original_;  // the selected line as it was at the press
  PictureLine live_;
};

}  // namespace fnw::shell
