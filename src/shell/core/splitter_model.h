// The two-pane splitter between the picture view and the thumbnail list:
// arrangement, the first pane's extent, the bar's place, switching the
// arrangement by double-click and moving the bar with the mouse or the keys.
// All positions are along the split axis (x side by side, y stacked), in the
// splitter's own pixels.
#pragma once

namespace fnw::shell {

enum class Arrangement { SideBySide, Stacked };

// The panes and the bar along the split axis for one size of the splitter.
struct SplitLayout {
  int firstStart = 0;
  int firstExtent = 0;
  int barStart = 0;
  int secondStart = 0;
  int secondExtent = 0;
  bool operator==(const SplitLayout&) const = default;
};

enum class SplitterKey { Left, Right, Up, Down, Enter, Escape };

class SplitterModel {
 public:
  static constexpr int kMinPane = 50;
  static constexpr int kBarThickness = 7;
  static constexpr int kEdge = 2;         // client edge before the first pane
  static constexpr int kKeyStep = 16;     // arrow key while dragging
  static constexpr int kFineKeyStep = 1;  // with Ctrl
  // Extents beyond this are held here so that no sum can overflow.
  static constexpr int kMaxExtent = 1 << 20;

  // From SpltPos: 0 or more side by side, negative stacked; the magnitude is
  // the first pane's extent (at least kMinPane).
  explicit SplitterModel(int spltPos = 440);

  Arrangement arrangement() const { return arrangement_; }
  bool stacked() const { return arrangement_ == Arrangement::Stacked; }
  int firstExtent() const { return extent_; }
  // SpltPos to store: the extent, negated when stacked.
  int storedPos() const { return stacked() ? -extent_ : extent_; }

  // The first pane's extent allowed for a splitter `total` pixels long along
  // the axis: both panes keep kMinPane (when the splitter is too short for
  // that, the first pane gets kMinPane and the second what is left).
  int minExtent() const { return kMinPane; }
  int maxExtent(int total) const;

  // Where the panes and the bar lie; the extent is held in the allowed range
  // for drawing but kept as it is, so a window made small for a moment does
  // not lose the user's position.
  SplitLayout layout(int total) const;
  bool onBar(int pos, int total) const;

  // Double-click on the bar at (x, y): the arrangement switches, and the
  // first pane's extent becomes x - 4 (now side by side) or y - 4 (now
  // stacked), at least kMinPane.
  void DoubleClick(int x, int y);

  // Dragging the bar. `pointer` is the pointer's position along the axis.
  void BeginDrag(int pointer, int total);
  bool dragging() const { return dragging_; }
  // The extent the tracking bar shows and where the pointer now is (the
  // widget moves the cursor there after a key).
  int dragExtent() const { return dragExtent_; }
  int dragPointer() const { return dragPointer_; }
  void DragTo(int pointer);
  // A key while dragging: arrows along the axis move by kKeyStep (kFineKeyStep
  // with Ctrl) within the allowed range, arrows across it do nothing, Enter
  // accepts, Escape cancels. Returns whether the drag goes on.
  bool Key(SplitterKey key, bool ctrl);
  // Mouse released: the tracked extent becomes the extent.
  void EndDrag();
  // Escape or lost capture: the extent stays as before the drag.
  void CancelDrag();

 private:
  int clampDrag(int extent) const;

  Arrangement arrangement_ = Arrangement::SideBySide;
  int extent_ = 440;
  bool dragging_ = false;
  int dragTotal_ = 0;
  int grab_ = 0;  // pointer minus bar start when the drag began
  int dragExtent_ = 0;
  int dragPointer_ = 0;
};

}  // namespace fnw::shell
