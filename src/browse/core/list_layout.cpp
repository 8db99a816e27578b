/*
 * Turns a client width and a file count into a ListLayout, places each cell's thumbnail, caption
 * and pop-up anchor from it, and maps a pointer position back to a cell and band. Every placement
 * function takes the same layout and scroll offset, so the layout must be recomputed after the
 * width or the count changes. The 8 pixels taken from the width are the list's margin.
 */
#include "browse/core/list_layout.h"

#include <algorithm>

namespace fnw::browse {

ListLayout ListLayout::compute(int width, int count) {
  ListLayout l;
  // Cells that fit after the margin: width 520 gives 512 / 104 = 4; a width under 112 gives 0.
  const int fit = std::max(0, (width - 8) / kMinCellWidth);
  // A negative count counts as none, so columns is 0 and the fallback below is taken.
  const int columns = std::min(fit, std::max(count, 0));
  if (columns == 0) {
    // Narrower than one cell (or nothing listed): one column as wide as the
    // window.
    l.columns = 1;
    l.cellWidth = width;
    l.boxOffset = 4;
    l.captionWidth = width - 4;
  } else {
    l.columns = columns;
    // The spare width is shared out: width 520 with 4 columns gives cellWidth 128, boxOffset 16
    // and captionWidth 120.
    l.cellWidth = (width - 8) / columns;
    l.boxOffset = (l.cellWidth - kBoxSize) / 2;
    l.captionWidth = l.cellWidth - 8;
  }
  return l;
}

int cellTop(const ListLayout& layout, int index, int scroll) {
  // Index 5 with 4 columns is row 1, so its top is 130 minus the scroll.
  return (index / layout.columns) * kRowHeight - scroll;
}

ListPoint thumbnailOrigin(const ListLayout& layout, int index, int scroll, int thumbWidth, int thumbHeight) {
  const int column = index % layout.columns;
  const int boxLeft = column * layout.cellWidth + layout.boxOffset + 4;
  return {boxLeft + (kBoxSize - thumbWidth) / 2, cellTop(layout, index, scroll) + 102 - thumbHeight};
}

ListRect captionRect(const ListLayout& layout, int index, int scroll) {
  const int column = index % layout.columns;
  const int left = column * layout.cellWidth + 8;
  const int top = cellTop(layout, index, scroll) + kCaptionTop;
  return {left, top, left + layout.captionWidth, top + kCaptionHeight};
}

ListPoint popupAnchor(const ListLayout& layout, int index, int scroll) {
  const int column = index % layout.columns;
  return {column * layout.cellWidth + 8, cellTop(layout, index, scroll) + 100};
}

int scrollRange(int count, int width, int pageHeight) {
  // With 10 files and 4 columns this is 3 rows, so the range is 390 less the page, never below 0.
  const int columns = std::max(1, (width - 8) / kMinCellWidth);
  const int rows = (std::max(count, 0) + columns - 1) / columns;
  return std::max(0, rows * kRowHeight - pageHeight);
}

ListHit hitTest(const ListLayout& layout, int count, int x, int y, int scroll) {
  // Both coordinates lose the 4-pixel margin; yp is also moved into content coordinates by the
  // scroll.
  const int xp = x - 4;
  const int yp = y + scroll - 4;
  if (count <= 0 || xp < 0 || y - 4 < 0 || layout.cellWidth <= 0) return {};
  // A single column takes any x, even one past the cell's right edge.
  const int column = layout.columns == 1 ? 0 : xp / layout.cellWidth;
  if (column >= layout.columns) return {};
  const int cellLeft = column * layout.cellWidth;
  HitBand band;
  // The lower 34 pixels of each row are the caption band. With cellWidth 128 and boxOffset 16, x
  // 30 gives xp 26, inside the box's span 16 to 111 of column 0.
  if (yp % kRowHeight >= kBoxSize) {
    if (xp < cellLeft + 4 || xp >= cellLeft + 4 + layout.captionWidth) return {};
    band = HitBand::Caption;
  } else {
    if (xp < cellLeft + layout.boxOffset || xp >= cellLeft + layout.boxOffset + kBoxSize) return {};
    band = HitBand::Thumbnail;
  }
  const int index = column + (yp / kRowHeight) * layout.columns;
  if (index >= count) return {};
  return {index, band};
}

CellSpan visibleCells(const ListLayout& layout, int count, int scroll, int top, int bottom) {
  // A caption reaches 4 pixels into the next row.
  const int firstRow = std::max(0, (top + scroll - (kCaptionTop + kCaptionHeight - kRowHeight)) / kRowHeight);
  // bottom is exclusive, hence the 1 taken off before dividing.
  const int lastRow = std::max(0, (bottom + scroll - 1) / kRowHeight);
  CellSpan s;
  s.first = std::min(count, firstRow * layout.columns);
  s.end = std::min(count, (lastRow + 1) * layout.columns);
  return s;
}

}  // namespace fnw::browse
