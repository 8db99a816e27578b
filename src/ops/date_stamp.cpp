/*
 * Draws the date stamp and places it. stampScale derives the scales s and t from DateSize, either
 * directly or from the reference area's smaller side. renderDateStamp paints each glyph cell as a
 * 4·s by t block and can then outline the strokes. stampPosition puts the finished stamp at a
 * corner, offset in 16-pixel steps and snapped to the 16-pixel grid. stepDateSize reuses
 * stampScale to skip sizes that would not change the stamp.
 */
#include "ops/date_stamp.h"

#include <algorithm>

#include "ops/date_glyphs.h"
#include "res/string_table.h"

namespace fnw {

namespace {

// Only the first ten characters of the date are drawn.
constexpr int kStampGlyphs = 10;

int smallerSide(const PixelRect& r) { return std::max(0, std::min(r.width(), r.height())); }

// Offsets and the percent size are taken relative to the reference area.
int percentSteps(int m, int value) {
  // The offset is value percent of m, rounded to the nearest 16-pixel step: with m 1000 and value
  // 3 the offset is 30 pixels, and (30 + 8) / 16 = 2 steps.
  return static_cast<int>((static_cast<long long>(m) * value / 100 + 8) / 16);
}

// Rounds toward minus infinity: 37 gives 32 and -5 gives -16.
int floorTo16(int v) { return v >= 0 ? v / 16 * 16 : -((-v + 15) / 16 * 16); }

// Inside [lo, hi) the coordinate snaps down to the 16-pixel grid; anywhere
// else it starts at lo, so a stamp too big for the area begins at its edge.
int placeOnGrid(int v, int lo, int hi) { return (v >= lo && v < hi) ? floorTo16(v) : lo; }

// Byte order of a stamp pixel: blue, green, red.
struct Rgb {
  uint8_t b, g, r;
  bool operator==(const Rgb&) const = default;
};

// The colour is 0xRRGGBB, so the low byte is blue.
Rgb rgbOf(uint32_t colour) {
  return {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
          static_cast<uint8_t>(colour >> 16)};
}

// The three bytes of one stamp pixel.
class PixelRef {
 public:
  explicit PixelRef(uint8_t* p) : p_(p) {}
  Rgb get() const { return {p_[0], p_[1], p_[2]}; }
  void set(Rgb c) const {
    p_[0] = c.b;
    p_[1] = c.g;
    p_[2] = c.r;
  }

 private:
  uint8_t* p_;
};

PixelRef pixel(PixelImage& image, int x, int y) {
  return PixelRef(image.row(y) + static_cast<std::size_t>(x) * 3);
}

// Paints the first and the last `thickness` pixels of every run of the text
// colour along one line (a row or a column), so the edge lies inside the
// strokes and the stamp keeps its size.
template <typename At>
void edgeLine(int length, int thickness, Rgb text, Rgb edge, At at) {
  int pos = 0;
  while (pos < length) {
    if (!(at(pos).get() == text)) {
      ++pos;
      continue;
    }
    int end = pos;
    while (end < length && at(end).get() == text) ++end;
    // A run shorter than twice the thickness is painted completely, because the two ranges
    // overlap.
    for (int i = pos; i < std::min(end, pos + thickness); ++i) at(i).set(edge);
    for (int i = std::max(pos, end - thickness); i < end; ++i) at(i).set(edge);
    pos = end;
  }
}

}  // namespace

StampScale stampScale(const DateStampStyle& style, const PixelRect& reference) {
  StampScale scale;
  if (style.percent) {
    const long long m = smallerSide(reference);
    // With tall the percent is halved, so the doubled height matches the normal one. With m 1200
    // and size 3, (36 + 8) / 16 = 2, giving s 2 and a 320 by 32 stamp; tall gives (18 + 8) / 16 =
    // 1, so s 1, t 2 and a 160 by 32 stamp.
    scale.s = static_cast<int>((m * style.size / (style.tall ? 200 : 100) + 8) / 16);
  } else {
    scale.s = style.size;
  }
  // The scale is at least 1, so a tiny reference area or a size of 0 still gives a 160 by 16
  // stamp.
  scale.s = std::max(scale.s, 1);
  scale.t = style.tall ? 2 * scale.s : scale.s;
  return scale;
}

StampPoint stampPosition(const DateStampStyle& style, const PixelRect& reference, int stampWidth,
                         int stampHeight) {
  int bx = style.offsetX;
  int by = style.offsetY;
  if (style.percent) {
    const int m = smallerSide(reference);
    bx = percentSteps(m, style.offsetX);
    by = percentSteps(m, style.offsetY);
  }
  const bool right = (style.origin & 1) != 0;
  const bool bottom = (style.origin & 2) != 0;
  StampPoint p;
  // Right-aligned example: reference right 1000, stamp width 320 and bx 2 give 1000 - 320 - 32 =
  // 648, which snaps to 640.
  p.x = right ? reference.right - stampWidth - 16 * bx : reference.left + 16 * bx;
  p.y = bottom ? reference.bottom - stampHeight - 16 * by : reference.top + 16 * by;
  p.x = placeOnGrid(p.x, reference.left, reference.right);
  p.y = placeOnGrid(p.y, reference.top, reference.bottom);
  return p;
}

DateGlyphs dateGlyphs(std::string_view date) {
  DateGlyphs glyphs;
  for (int i = 0; i < kStampGlyphs; ++i) {
    glyphs.index[i] = i < static_cast<int>(date.size()) ? glyphForDateChar(date[i], i) : 0;
  }
  return glyphs;
}

int edgeThickness(int frame, int frameWidth, int w, int h) {
  // The base is 1 below the width threshold (500 for a black edge, 400 for a white one) and 2 at
  // or above it.
  const int base = w < (frame == 1 ? 500 : 400) ? 1 : 2;
  long long value;
  if (frameWidth < 0) {
    // An explicit width in pixels, set by hand in the settings file.
    value = -static_cast<long long>(frameWidth);
  } else {
    // Example: width 1600 with frameWidth 2 gives (1600 + 100) / 200 = 8. A negative explicit
    // width is not raised to the base.
    switch (frameWidth % 3) {
      case 1: value = (w + 200LL) / 400; break;
      case 2: value = (w + 100LL) / 200; break;
      default: value = base; break;
    }
    value = std::max<long long>(value, base);
  }
  // The cap h / 16 equals t, because h is 16·t. The result is never thicker than t and never
  // thinner than 1 pixel.
  value = std::min<long long>(value, h / 16);
  return static_cast<int>(std::max<long long>(value, 1));
}

bool renderDateStamp(std::string_view date, const DateStampStyle& style, const PixelRect& reference,
                     PixelImage& stamp, MessageSink& sink) {
  stamp = PixelImage{};
  if (date.empty()) {
    sink.report(msg::kNoDate);
    return false;
  }
  const StampScale scale = stampScale(style, reference);
  // Computed in long long, so a large s cannot overflow before the size check.
  const long long w = 160LL * scale.s;
  const long long h = 16LL * scale.t;
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF || !stamp.allocate(static_cast<int>(w), static_cast<int>(h))) {
    stamp = PixelImage{};
    sink.report(msg::kOutOfMemory);
    return false;
  }

  const Rgb ink = rgbOf(style.colour);
  const Rgb background = rgbOf(kDateTransparent);
  const DateGlyphs glyphs = dateGlyphs(date);
  const int cellW = 4 * scale.s;
  for (int y = 0; y < stamp.height; ++y) {
    // Each glyph row is repeated t times down and each cell is 4·s wide, so the ten glyphs span
    // 160·s pixels.
    const int glyphRow = y / scale.t;
    for (int g = 0; g < kStampGlyphs; ++g) {
      const int code = glyphRows(glyphs.index[g], style.bold)[glyphRow];
      for (int cell = 0; cell < kGlyphCells; ++cell) {
        const Rgb colour = glyphCellInk(code, cell) ? ink : background;
        const int x0 = (g * kGlyphCells + cell) * cellW;
        for (int x = x0; x < x0 + cellW; ++x) pixel(stamp, x, y).set(colour);
      }
    }
  }

  const int frame = style.frame;
  if (frame == 1 || frame == 2) {
    const Rgb edge = frame == 1 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    const int thickness = edgeThickness(frame, style.frameWidth, stamp.width, stamp.height);
    for (int y = 0; y < stamp.height; ++y) {
      edgeLine(stamp.width, thickness, ink, edge, [&](int x) { return pixel(stamp, x, y); });
    }
    // Columns run after rows, so pixels already turned into edge no longer match the ink and split
    // the column runs.
    for (int x = 0; x < stamp.width; ++x) {
      edgeLine(stamp.height, thickness, ink, edge, [&](int y) { return pixel(stamp, x, y); });
    }
  }
  return true;
}

int stepDateSize(DateStampStyle& style, const PixelRect& reference, bool shrink) {
  const StampScale before = stampScale(style, reference);
  for (;;) {
    // A step whose scales match the old ones is skipped. s and t change together, since t is
    // either s or 2·s.
    style.size += shrink ? -1 : 1;
    // Wrapping ends the loop at once, whatever the resulting scale.
    if (style.size > 10) {
      style.size = 1;
      break;
    }
    if (style.size < 1) {
      style.size = 10;
      break;
    }
    const StampScale now = stampScale(style, reference);
    if (now.s != before.s && now.t != before.t) break;
  }
  return style.size;
}

std::string dateSizeStatus(int size) {
  const std::string_view format = stringText(msg::kDateSize);
  std::string text;
  // Only the first "%d" is replaced; a format without one is returned as it is.
  const std::size_t at = format.find("%d");
  if (at == std::string_view::npos) return std::string(format);
  text.append(format.substr(0, at));
  text.append(std::to_string(size));
  text.append(format.substr(at + 2));
  return text;
}

bool datePasteAllowed(ColourType type) {
  return type == ColourType::YCbCr || type == ColourType::Grey;
}

}  // namespace fnw
