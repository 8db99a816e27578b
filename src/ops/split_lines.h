// The split lines of a picture: horizontal and vertical cuts that the user
// draws in split mode, and the pieces they cut the picture into. The view
// edits the lines with the mouse; split output writes one file per piece.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/save_request.h"

namespace fnw {

enum class LineKind : int32_t { Empty = 0, Horizontal = 1, Vertical = 2 };

// A horizontal line lies at y = position and runs from x = from to x = to;
// a vertical line at x = position from y = from to y = to.
struct SplitLine {
  LineKind kind = LineKind::Empty;
  int position = 0;
  int from = 0;
  int to = 0;
};

struct PieceCorner {
  int x = 0;
  int y = 0;
  bool operator==(const PieceCorner&) const = default;
};

inline constexpr int kSplitLineSlots = 100;

class SplitLines {
 public:
  SplitLines() = default;
  // The picture the lines cut: its size and MCU size in pixels.
  SplitLines(int width, int height, int mcuWidth, int mcuHeight) {
    reset(width, height, mcuWidth, mcuHeight);
  }

  // Empties every slot for a newly opened picture.
  void reset(int width, int height, int mcuWidth, int mcuHeight);

  // Stores a drawn segment: vertical when x1 == x2, else horizontal at y1.
  // It runs between the nearest perpendicular lines around the segment (or
  // the picture edges). With divisions > 0 the segment itself is not kept;
  // instead that many lines, snapped to the MCU grid, divide the space
  // between the nearest parallel lines. Returns the slot of the (last) line
  // stored, or -1 when none was.
  int addLine(int x1, int y1, int x2, int y2, int divisions = 0);

  // Whether line `index` may move to `newPosition` without reaching or
  // passing a parallel line beside it or a picture edge.
  bool canMoveLine(int index, int newPosition) const;
  // Moves the line, dragging the ends of perpendicular lines that met it;
  // returns its slot after merging, or -1 for an empty slot.
  int moveLine(int index, int newPosition);

  // Empties a slot and nothing else; lines that ended on it keep their ends.
  void clearLine(int index);
  // Empties a slot, then lets the lines that ended on it run on.
  void deleteLine(int index);
  // After `deleted` was removed: every perpendicular line inside its extent
  // is stored again, so that it runs to the next line or the picture edge.
  void reextendAcross(const SplitLine& deleted);

  // Top-left corners of the pieces in piece order (by y, then x).
  std::vector<PieceCorner> pieceCorners() const;
  // The piece whose top-left corner is (x, y).
  PixelRect pieceRect(int x, int y) const;
  // Every piece in piece order.
  std::vector<PixelRect> pieces() const;

  const std::array<SplitLine, kSplitLineSlots>& slots() const { return slots_; }
  int lineCount() const;
  bool empty() const { return lineCount() == 0; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  // The extent of a line of `kind` at `position` drawn from `a` to `b`
  // along it.
  void extentFor(LineKind kind, int position, int a, int b, int& from, int& to) const;
  // Stores a line, merging it with lines of the same kind and position that
  // overlap or touch it; -1 when every slot is taken.
  // With `target` the line is put in that slot and the others merge into it.
  int store(SplitLine line, int target = -1);
  int snap(int value, int step) const;

  std::array<SplitLine, kSplitLineSlots> slots_{};
  int width_ = 0;
  int height_ = 0;
  int mcuWidth_ = 8;
  int mcuHeight_ = 8;
};

// Name of piece `number` (1-based) of `count`: the prefix, the number with as
// many digits as the count needs (at least one, up to five), a dot and the
// extension.
std::string pieceName(const std::string& prefix, int number, int count, const std::string& ext);

}  // namespace fnw
