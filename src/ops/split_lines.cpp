/*
 * Keeps horizontal and vertical cut lines in a fixed array of slots (kind Empty marks a free one)
 * and turns them into the rectangles they cut the picture into. extentFor finds where a line meets
 * the nearest perpendicular lines or edges, and store merges collinear lines that touch; adding,
 * moving and re-extending all go through these two. Pieces come from each piece's top-left corner,
 * grown right and then down to the nearest bounding lines.
 */
#include "ops/split_lines.h"

#include <algorithm>
#include <cstdio>

namespace fnw {

namespace {

LineKind perpendicular(LineKind kind) {
  return kind == LineKind::Vertical ? LineKind::Horizontal : LineKind::Vertical;
}

// Whether a line's extent covers v strictly inside.
bool strictlyInside(const SplitLine& l, int v) { return l.from < v && v < l.to; }

// Open intervals: extents that meet only at an end do not overlap, so such a parallel line neither
// bounds a division nor blocks a move.
bool overlaps(const SplitLine& a, const SplitLine& b) { return a.from < b.to && b.from < a.to; }

}  // namespace

void SplitLines::reset(int width, int height, int mcuWidth, int mcuHeight) {
  slots_.fill(SplitLine{});
  width_ = width;
  height_ = height;
  // A non-positive MCU size falls back to 8, which keeps snap's step above zero.
  mcuWidth_ = mcuWidth > 0 ? mcuWidth : 8;
  mcuHeight_ = mcuHeight > 0 ? mcuHeight : 8;
}

int SplitLines::lineCount() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const SplitLine& l) {
    return l.kind != LineKind::Empty;
  }));
}

// Example with step 8: 11 gives 8, 12 gives 16 and -12 gives -16.
int SplitLines::snap(int value, int step) const {
  // Nearest multiple, halves away from zero.
  if (value >= 0) return (value + step / 2) / step * step;
  return -((-value + step / 2) / step * step);
}

void SplitLines::extentFor(LineKind kind, int position, int a, int b, int& from, int& to) const {
  if (a > b) std::swap(a, b);
  from = 0;
  to = kind == LineKind::Vertical ? height_ : width_;
  // A segment that starts or ends on a perpendicular line stops there; a
  // single point on a line is crossed by it rather than bounded.
  for (const SplitLine& l : slots_) {
    // Example: a vertical segment at x=50 drawn from y=30 to 70, with full-width horizontal lines
    // at y=20, 50 and 80, gets from=20 and to=80; the line at 50 lies between the ends and is
    // crossed.
    if (l.kind != perpendicular(kind) || !strictlyInside(l, position)) continue;
    if (l.position <= a && l.position < b) from = std::max(from, l.position);
    if (l.position >= b && l.position > a) to = std::min(to, l.position);
  }
}

// With a target, the line is written there first; the merge loop then skips that slot and empties
// every other slot it absorbs.
int SplitLines::store(SplitLine line, int target) {
  if (target >= 0) slots_[static_cast<std::size_t>(target)] = line;
  bool merged = true;
  // An absorbed line may lengthen this one enough to touch another, so passes repeat until one
  // merges nothing.
  while (merged) {
    merged = false;
    for (int i = 0; i < kSplitLineSlots; ++i) {
      SplitLine& s = slots_[static_cast<std::size_t>(i)];
      if (i == target || s.kind != line.kind || s.position != line.position) continue;
      if (s.from > line.to || line.from > s.to) continue;
      line.from = std::min(line.from, s.from);
      line.to = std::max(line.to, s.to);
      if (target < 0) {
        target = i;
      } else {
        s = SplitLine{};
      }
      slots_[static_cast<std::size_t>(target)] = line;
      merged = true;
    }
  }
  if (target >= 0) return target;
  for (int i = 0; i < kSplitLineSlots; ++i) {
    if (slots_[static_cast<std::size_t>(i)].kind == LineKind::Empty) {
      slots_[static_cast<std::size_t>(i)] = line;
      return i;
    }
  }
  return -1;
}

int SplitLines::addLine(int x1, int y1, int x2, int y2, int divisions) {
  // Equal x makes a vertical line; any other segment, a slanted one included, is horizontal at y1,
  // and for it y2 is not read.
  const LineKind kind = x1 == x2 ? LineKind::Vertical : LineKind::Horizontal;
  const bool vertical = kind == LineKind::Vertical;
  const int position = vertical ? x1 : y1;
  const int a = vertical ? y1 : x1;
  const int b = vertical ? y2 : x2;
  const int limit = vertical ? width_ : height_;

  auto storeAt = [&](int pos) {
    // A line on or beyond an edge would cut off an empty piece.
    if (pos <= 0 || pos >= limit) return -1;
    SplitLine line{kind, pos, 0, 0};
    extentFor(kind, pos, a, b, line.from, line.to);
    if (line.from >= line.to) return -1;
    return store(line);
  };

  if (divisions <= 0) return storeAt(position);

  // The space to divide: between the nearest parallel lines beside the
  // drawn one that share part of its extent, or the picture edges.
  SplitLine drawn{kind, position, 0, 0};
  extentFor(kind, position, a, b, drawn.from, drawn.to);
  int start = 0;
  int end = limit;
  for (const SplitLine& l : slots_) {
    if (l.kind != kind || !overlaps(l, drawn)) continue;
    if (l.position < position) start = std::max(start, l.position);
    if (l.position > position) end = std::min(end, l.position);
  }
  const int step = vertical ? mcuWidth_ : mcuHeight_;
  const long long span = static_cast<long long>(end) - start;
  int last = -1;
  for (int k = 1; k <= divisions; ++k) {
    // Example: width 100, no lines, two divisions and an MCU width of 16 give 100/3 = 33 and 200/3
    // = 66, which snap to 32 and 64. Multiplying by the 64-bit span keeps the product from
    // overflowing int.
    const int pos = snap(start + static_cast<int>(k * span / (divisions + 1)), step);
    // Snapping may carry a position onto a side; such a line would cut an
    // empty piece, so it is left out like one that reaches the far side.
    if (pos >= end || pos <= start) continue;
    const int slot = storeAt(pos);
    if (slot >= 0) last = slot;
  }
  return last;
}

bool SplitLines::canMoveLine(int index, int newPosition) const {
  if (index < 0 || index >= kSplitLineSlots) return false;
  const SplitLine& line = slots_[static_cast<std::size_t>(index)];
  if (line.kind == LineKind::Empty) return false;
  const int limit = line.kind == LineKind::Vertical ? width_ : height_;
  if (newPosition <= 0 || newPosition >= limit) return false;
  for (int i = 0; i < kSplitLineSlots; ++i) {
    const SplitLine& s = slots_[static_cast<std::size_t>(i)];
    if (i == index) continue;
    if (s.kind == line.kind && overlaps(s, line)) {
      if (s.position > line.position && newPosition >= s.position) return false;
      if (s.position < line.position && newPosition <= s.position) return false;
    }
    // A perpendicular line dragged along must keep a length.
    if (s.kind == perpendicular(line.kind) && s.position >= line.from && s.position <= line.to) {
      // Example: a horizontal line from x=50 to 90 that starts on this vertical line at 50 stops
      // it moving to 90 or beyond, where that line's length would be zero or less.
      if (s.from == line.position && newPosition >= s.to) return false;
      if (s.to == line.position && newPosition <= s.from) return false;
    }
  }
  return true;
}

int SplitLines::moveLine(int index, int newPosition) {
  if (!canMoveLine(index, newPosition)) return -1;
  SplitLine line = slots_[static_cast<std::size_t>(index)];
  // Only perpendicular lines lying within the extent, ends included, are dragged, and only an end
  // that sat on the old position follows; lines crossing it keep their ends.
  for (SplitLine& s : slots_) {
    if (s.kind != perpendicular(line.kind) || s.position < line.from || s.position > line.to) continue;
    if (s.from == line.position) s.from = newPosition;
    if (s.to == line.position) s.to = newPosition;
  }
  line.position = newPosition;
  // The line keeps its slot; lines it now meets merge into it.
  return store(line, index);
}

void SplitLines::clearLine(int index) {
  if (index < 0 || index >= kSplitLineSlots) return;
  slots_[static_cast<std::size_t>(index)] = SplitLine{};
}

void SplitLines::deleteLine(int index) {
  if (index < 0 || index >= kSplitLineSlots) return;
  const SplitLine deleted = slots_[static_cast<std::size_t>(index)];
  if (deleted.kind == LineKind::Empty) return;
  clearLine(index);
  reextendAcross(deleted);
}

void SplitLines::reextendAcross(const SplitLine& deleted) {
  if (deleted.kind == LineKind::Empty) return;
  std::vector<SplitLine> crossing;
  for (SplitLine& s : slots_) {
    // Lines that ended on the deleted line and lines that crossed it are all taken out and added
    // again from their old ends; extentFor, no longer seeing the deleted line, lets an end that
    // sat on it run on to the next line or edge.
    if (s.kind == perpendicular(deleted.kind) && strictlyInside(deleted, s.position)) {
      crossing.push_back(s);
      s = SplitLine{};
    }
  }
  for (const SplitLine& s : crossing) {
    if (s.kind == LineKind::Vertical) {
      addLine(s.position, s.from, s.position, s.to);
    } else {
      addLine(s.from, s.position, s.to, s.position);
    }
  }
}

std::vector<PieceCorner> SplitLines::pieceCorners() const {
  // (0,0) starts the first piece. Each line's start adds a corner: the piece right of a vertical
  // line's top end, or below a horizontal line's left end; full crossings add the piece below and
  // right of them.
  std::vector<PieceCorner> corners{{0, 0}};
  for (const SplitLine& l : slots_) {
    if (l.kind == LineKind::Vertical) corners.push_back({l.position, l.from});
    if (l.kind == LineKind::Horizontal) corners.push_back({l.from, l.position});
  }
  for (const SplitLine& h : slots_) {
    if (h.kind != LineKind::Horizontal) continue;
    for (const SplitLine& v : slots_) {
      if (v.kind == LineKind::Vertical && strictlyInside(v, h.position) && strictlyInside(h, v.position)) {
        corners.push_back({v.position, h.position});
      }
    }
  }
  std::stable_sort(corners.begin(), corners.end(), [](const PieceCorner& a, const PieceCorner& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  return corners;
}

PixelRect SplitLines::pieceRect(int x, int y) const {
  // Example: at 100x100 with a vertical line x=50 over 0..100 and a horizontal one y=40 over
  // 0..50, corner (0,0) gives 0,0-50,40 and corner (0,40) gives 0,40-50,100.
  PixelRect r{x, y, width_, height_};
  for (const SplitLine& l : slots_) {
    // A vertical line that starts at y or passes strictly over it bounds the piece; one that ends
    // at y lies wholly above it.
    if (l.kind == LineKind::Vertical && l.position > x && (y == l.from || strictlyInside(l, y))) {
      r.right = std::min(r.right, l.position);
    }
  }
  for (const SplitLine& l : slots_) {
    if (l.kind == LineKind::Horizontal && l.position > y &&
        (r.right == l.to || strictlyInside(l, r.right))) {
      r.bottom = std::min(r.bottom, l.position);
    }
  }
  return r;
}

std::vector<PixelRect> SplitLines::pieces() const {
  std::vector<PixelRect> out;
  for (const PieceCorner& c : pieceCorners()) out.push_back(pieceRect(c.x, c.y));
  return out;
}

std::string pieceName(const std::string& prefix, int number, int count, const std::string& ext) {
  // Example: count 12 needs two digits, so piece 7 with prefix a and extension jpg is a07.jpg.
  const int digits = count < 10 ? 1 : count < 100 ? 2 : count < 1000 ? 3 : count < 10000 ? 4 : 5;
  char num[16];
  std::snprintf(num, sizeof num, "%0*d", digits, number);
  return prefix + num + "." + ext;
}

}  // namespace fnw
