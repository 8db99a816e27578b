// Conversion of component samples to blue, green, red pixel bytes, by row
// (display decode) and by single pixel (thumbnails, which convert only the
// pixels they sample). Both forms give identical bytes.
#pragma once

#include <cstdint>

#include "codec/range_limit.h"
#include "codec/simd_level.h"

namespace fnw {

// YCbCr to RGB in 16-bit fixed point, indexed by the Cb or Cr byte (x = i - 128):
// red = Y + crToRed, blue = Y + cbToBlue, green = Y + ((cbToGreen + crToGreen) >> 16).
// cbToGreen carries the rounding half, so the green sum is shifted only once.
struct ColourTables {
  int32_t crToRed[256];    // (91881 x + 32768) >> 16
  int32_t cbToBlue[256];   // (116130 x + 32768) >> 16
  int32_t crToGreen[256];  // -46802 x
  int32_t cbToGreen[256];  // -22554 x + 32768
};

// Built at compile time; immutable.
const ColourTables& colourTables();

inline void convertYCbCrPixel(uint8_t y, uint8_t cb, uint8_t cr, uint8_t* bgr) {
  const ColourTables& t = colourTables();
  const uint8_t* limit = sampleRangeLimit();
  bgr[0] = limit[y + t.cbToBlue[cb]];
  bgr[1] = limit[y + ((t.cbToGreen[cb] + t.crToGreen[cr]) >> 16)];
  bgr[2] = limit[y + t.crToRed[cr]];
}

inline void convertGreyPixel(uint8_t y, uint8_t* bgr) { bgr[0] = bgr[1] = bgr[2] = y; }

inline void convertRgbPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t* bgr) {
  bgr[0] = b;
  bgr[1] = g;
  bgr[2] = r;
}

// Four-component streams that are not YCCK show their first three stored
// components as red, green and blue; the fourth is ignored.
inline void convertCmykPixel(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t* bgr) {
  convertRgbPixel(c0, c1, c2, bgr);
}

// YCCK: the colour part is converted like YCbCr and inverted, then darkened
// by a third of the inverted K, flooring at zero.
inline void convertYcckPixel(uint8_t y, uint8_t cb, uint8_t cr, uint8_t k, uint8_t* bgr) {
  const ColourTables& t = colourTables();
  const uint8_t* limit = sampleRangeLimit();
  int m = (255 - k) / 3;
  int inverted[3] = {
      limit[255 - (y + t.cbToBlue[cb])],
      limit[255 - (y + ((t.cbToGreen[cb] + t.crToGreen[cr]) >> 16))],
      limit[255 - (y + t.crToRed[cr])],
  };
  for (int i = 0; i < 3; ++i)
    bgr[i] = static_cast<uint8_t>(inverted[i] > m ? inverted[i] - m : 0);
}

// Row converters: width pixels, 3 * width bytes written to bgr.
void convertYCbCrRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width,
                     uint8_t* bgr);
void convertGreyRow(const uint8_t* y, int width, uint8_t* bgr);
void convertRgbRow(const uint8_t* r, const uint8_t* g, const uint8_t* b, int width, uint8_t* bgr);
void convertCmykRow(const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, int width,
                    uint8_t* bgr);
void convertYcckRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* k,
                    int width, uint8_t* bgr);

namespace portable {
// Plain C++ row converters: the reference for the vector versions and the
// ones used on targets without SSE2.
void convertYCbCrRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width,
                     uint8_t* bgr);
void convertGreyRow(const uint8_t* y, int width, uint8_t* bgr);
void convertRgbRow(const uint8_t* r, const uint8_t* g, const uint8_t* b, int width, uint8_t* bgr);
}  // namespace portable

#ifdef __SSE2__
namespace detail {
// The vector forms behind convertYCbCrRow, exposed for tests.
void convertYCbCrRowSse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width,
                         uint8_t* bgr);
#ifdef FNW_HAVE_AVX2_CLONES
void convertYCbCrRowAvx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width,
                         uint8_t* bgr);
#endif
}  // namespace detail
#endif

}  // namespace fnw
