/*
 * Helpers for ViewResult: the status text for a point, and the union of two repaint rectangles.
 */
#include "shell/core/view_result.h"

#include <algorithm>
#include <cstdio>

namespace fnw::shell {

std::string pointStatus(Point p) {
  char text[64];
  std::snprintf(text, sizeof text, "X = %d  Y = %d", p.x, p.y);
  return text;
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  // Only positive width and height count; inverted rectangles are empty too.
  const bool aEmpty = a.right <= a.left || a.bottom <= a.top;
  const bool bEmpty = b.right <= b.left || b.bottom <= b.top;
  // When both are empty, b is returned as it is.
  if (aEmpty) return b;
  if (bEmpty) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

}  // namespace fnw::shell
