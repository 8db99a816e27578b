// The date imprint's stamp: the shooting date drawn in the built-in font as a
// small pixel image on a transparent background, its scale relative to the
// picture and its place at one of the corners.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/message_sink.h"
#include "codec/open_image.h"
#include "codec/pixel_image.h"
#include "codec/save_request.h"
#include "settings/settings.h"

namespace fnw {

// Background of the stamp and transparent colour of its paste: red 1, green
// and blue 0, a colour no date is drawn in.
inline constexpr uint32_t kDateTransparent = 0x010000;

// The date settings that shape the stamp, with the values they are read as.
struct DateStampStyle {
  int size = 3;          // DateSize, 1..10
  bool percent = true;   // DatePercent: size and offsets relative to the reference area
  bool tall = false;     // DateTall: double height
  bool bold = false;     // DateBold
  int origin = 3;        // DateOrigin: bit 0 right, bit 1 bottom
  int offsetX = 3;       // DateOffsetX, 0..10
  int offsetY = 3;       // DateOffsetY
  int frame = 0;         // DateFrame: 0 none, 1 black, 2 white
  int frameWidth = 0;    // DateFrmWidth: 0..2 thin..thick, -k an edge of k pixels
  uint32_t colour = 0xFFCC00;  // DateColor, 0xRRGGBB
};

inline DateStampStyle dateStampStyle(const settings::Settings& s) {
  DateStampStyle style;
  style.size = s.DateSize;
  style.percent = s.DatePercent != 0;
  style.tall = s.DateTall != 0;
  style.bold = s.DateBold != 0;
  style.origin = s.DateOrigin & 3;
  style.offsetX = s.DateOffsetX;
  style.offsetY = s.DateOffsetY;
  style.frame = s.DateFrame;
  style.frameWidth = s.DateFrmWidth;
  style.colour = s.DateColor & 0xFFFFFF;
  return style;
}

// Horizontal scale s and vertical scale t: the stamp is 160·s by 16·t pixels.
struct StampScale {
  int s = 1;
  int t = 1;
};

// `reference` is the area the stamp belongs to: the crop rectangle when there
// is one, else the whole picture.
StampScale stampScale(const DateStampStyle& style, const PixelRect& reference);

// Top-left corner of a stamp of the given size, on the 16-pixel grid.
struct StampPoint {
  int x = 0;
  int y = 0;
};
StampPoint stampPosition(const DateStampStyle& style, const PixelRect& reference, int stampWidth,
                         int stampHeight);

// The ten glyph indices of a date text ("YYYY:MM:DD..."); characters missing
// from a short text are blank.
struct DateGlyphs {
  int index[10] = {};
};
DateGlyphs dateGlyphs(std::string_view date);

// Width in pixels of the edge drawn inside the strokes of a stamp w by h.
int edgeThickness(int frame, int frameWidth, int w, int h);

// Draws the stamp of `date` into `stamp`. Reports 275 and fails when there is
// no date, 213 when the image cannot be allocated (the stamp is then empty).
bool renderDateStamp(std::string_view date, const DateStampStyle& style, const PixelRect& reference,
                     PixelImage& stamp, MessageSink& sink);

// The size step of date mode: DateSize up by one (down with `shrink`) until
// the stamp's width and height both change, wrapping from 10 to 1 (from 1 to
// 10 when shrinking). Returns the new size, also stored in `style`.
int stepDateSize(DateStampStyle& style, const PixelRect& reference, bool shrink);

// The status text after a size step ("日付サイズ＝%d").
std::string dateSizeStatus(int size);

// Whether the date can be pasted into a picture of this colour type (YCbCr
// and greyscale only; others get message 271).
bool datePasteAllowed(ColourType type);

}  // namespace fnw
