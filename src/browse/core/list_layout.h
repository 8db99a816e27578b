// The thumbnail list's geometry: columns of cells 104 pixels wide at least,
// rows of 130 pixels, a 96-pixel box per thumbnail with its caption below,
// the vertical scroll range and the hit test of a pointer position.
#pragma once

#include "codec/save_request.h"
#include "shell/core/view_result.h"

namespace fnw::browse {

inline constexpr int kRowHeight = 130;
inline constexpr int kBoxSize = 96;
inline constexpr int kMinCellWidth = 104;
inline constexpr int kScrollLine = 32;
// The caption's band: from 104 to 134 below the row's top.
inline constexpr int kCaptionTop = 104;
inline constexpr int kCaptionHeight = 30;

struct ListLayout {
  int columns = 1;
  int cellWidth = 0;
  int boxOffset = 4;     // the thumbnail box's offset in its cell
  int captionWidth = 0;

  // Client width `width`, `count` files. Never more columns than files, so
  // two files in a wide window share its width.
  static ListLayout compute(int width, int count);
};

// Rectangles and points in the list's client pixels.
using ListRect = PixelRect;
using ListPoint = shell::Point;

// Top of cell `index`'s row in client coordinates.
int cellTop(const ListLayout& layout, int index, int scroll);
// Where a thumbnail of the given size is drawn: centred in its box, its
// bottom edge 102 pixels below the row's top.
ListPoint thumbnailOrigin(const ListLayout& layout, int index, int scroll, int thumbWidth, int thumbHeight);
ListRect captionRect(const ListLayout& layout, int index, int scroll);
// Where the detail pop-up of cell `index` opens, in client coordinates.
ListPoint popupAnchor(const ListLayout& layout, int index, int scroll);

// Whole rows times 130 less the page; the column count for it is not limited
// by the number of files.
int scrollRange(int count, int width, int pageHeight);

enum class HitBand { None = 0, Thumbnail = 1, Caption = 2 };
struct ListHit {
  int index = -1;
  HitBand band = HitBand::None;
  bool operator==(const ListHit&) const = default;
};
ListHit hitTest(const ListLayout& layout, int count, int x, int y, int scroll);

// The cells that a band of client rows [top, bottom) touches: first and one
// past the last index (clipped to the count).
struct CellSpan {
  int first = 0;
  int end = 0;
};
CellSpan visibleCells(const ListLayout& layout, int count, int scroll, int top, int bottom);

}  // namespace fnw::browse
