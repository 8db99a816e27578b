/*
 * Turns decoded component sample rows into blue, green, red bytes. Fixed-point tables built at
 * compile time drive the per-pixel forms, and the portable row forms simply loop over those. On
 * SSE2 targets the YCbCr, grey and RGB rows do 16 pixels at a time with vector code that repeats
 * the tables' arithmetic exactly, leaving the tail of each row to the per-pixel code; an AVX2
 * build of the YCbCr path is chosen once, on first use, when the CPU has it. CMYK rows reuse the
 * RGB path, and YCCK rows are always done pixel by pixel.
 */
#include "codec/colour_convert.h"

#include "codec/simd_level.h"
#include "codec/sse2_bytes.h"

namespace fnw {

namespace {

constexpr int32_t kCrToRed = 91881;     // 1.402 * 2^16
constexpr int32_t kCbToBlue = 116130;   // 1.772 * 2^16
constexpr int32_t kCrToGreen = 46802;   // 0.71414 * 2^16
constexpr int32_t kCbToGreen = 22554;   // 0.34414 * 2^16
constexpr int32_t kOneHalf = 1 << 15;

constexpr ColourTables buildColourTables() {
  ColourTables t{};
  // Example: byte 228 gives x = 100 and crToRed = (9188100 + 32768) >> 16 = 140; byte 128 gives
  // zero in every table but cbToGreen, whose 32768 shifts away, so green equals Y.
  for (int i = 0; i < 256; ++i) {
    int32_t x = i - 128;
    t.crToRed[i] = (kCrToRed * x + kOneHalf) >> 16;
    t.cbToBlue[i] = (kCbToBlue * x + kOneHalf) >> 16;
    t.crToGreen[i] = -kCrToGreen * x;
    t.cbToGreen[i] = -kCbToGreen * x + kOneHalf;
  }
  return t;
}

// Being constexpr, the tables are ready before any dynamic initialisation, so no static
// constructor can see them unfilled.
constexpr ColourTables kColourTables = buildColourTables();

void ycbcrPixels(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int begin, int end,
                 uint8_t* bgr) {
  // Works on [begin, end) so that vector loops can pass their leftover tail; the output still
  // starts at the row's first pixel.
  for (int i = begin; i < end; ++i) convertYCbCrPixel(y[i], cb[i], cr[i], bgr + 3 * i);
}

void rgbPixels(const uint8_t* r, const uint8_t* g, const uint8_t* b, int begin, int end,
               uint8_t* bgr) {
  for (int i = begin; i < end; ++i) convertRgbPixel(r[i], g[i], b[i], bgr + 3 * i);
}

}  // namespace

const ColourTables& colourTables() { return kColourTables; }

namespace portable {

void convertYCbCrRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width,
                     uint8_t* bgr) {
  ycbcrPixels(y, cb, cr, 0, width, bgr);
}

void convertGreyRow(const uint8_t* y, int width, uint8_t* bgr) {
  // Passing the one plane three times writes b = g = r = y, the same bytes as convertGreyPixel.
  rgbPixels(y, y, y, 0, width, bgr);
}

void convertRgbRow(const uint8_t* r, const uint8_t* g, const uint8_t* b, int width, uint8_t* bgr) {
  rgbPixels(r, g, b, 0, width, bgr);
}

}  // namespace portable

#ifdef __SSE2__

namespace {

using sse2::load16;
using sse2::store16;

// Four pixels held as blue, green, red, 0 in each 32-bit lane become 12
// contiguous bytes (the top 4 bytes zero).
[[gnu::always_inline]] inline __m128i squeezeFour(__m128i p) {
  const __m128i low3 = _mm_set1_epi64x(0x0000000000FFFFFF);
  const __m128i high4 = _mm_set1_epi64x(static_cast<int64_t>(0xFFFFFFFF00000000ULL));
  // Per 64-bit lane: the first pixel's 3 bytes, then the second's moved down one.
  __m128i q = _mm_or_si128(_mm_and_si128(p, low3), _mm_srli_epi64(_mm_and_si128(p, high4), 8));
  // Moving q's upper 64-bit lane into the upper half and shifting right 2 bytes puts its 6 pixel
  // bytes at bytes 6 to 11, right after the lower lane's 6.
  __m128i upper = _mm_srli_si128(_mm_unpackhi_epi64(_mm_setzero_si128(), q), 2);
  return _mm_or_si128(_mm_move_epi64(q), upper);
}

// Writes 16 pixels (48 bytes) from planes of blue, green and red bytes.
[[gnu::always_inline]] inline void storeBgr16(uint8_t* out, __m128i b, __m128i g, __m128i r) {
  const __m128i zero = _mm_setzero_si128();
  __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
  __m128i r0Lo = _mm_unpacklo_epi8(r, zero), r0Hi = _mm_unpackhi_epi8(r, zero);
  __m128i t0 = squeezeFour(_mm_unpacklo_epi16(bgLo, r0Lo));
  __m128i t1 = squeezeFour(_mm_unpackhi_epi16(bgLo, r0Lo));
  __m128i t2 = squeezeFour(_mm_unpacklo_epi16(bgHi, r0Hi));
  __m128i t3 = squeezeFour(_mm_unpackhi_epi16(bgHi, r0Hi));
  // The three stores join the four 12-byte groups: t1 is split 4 + 8 across the first two stores,
  // t2 is split 8 + 4 across the last two, giving 48 contiguous bytes.
  store16(out, _mm_or_si128(t0, _mm_slli_si128(t1, 12)));
  store16(out + 16, _mm_or_si128(_mm_srli_si128(t1, 4), _mm_slli_si128(t2, 8)));
  store16(out + 32, _mm_or_si128(_mm_srli_si128(t2, 8), _mm_slli_si128(t3, 4)));
}

// floor((k * x + 32768) / 65536) for 16-bit x and k, exactly: with the 32-bit
// product split into a signed high half H and an unsigned low half L, adding
// the half carries into H exactly when L >= 32768.
[[gnu::always_inline]] inline __m128i mulRound16(__m128i x, __m128i k) {
  return _mm_add_epi16(_mm_mulhi_epi16(x, k), _mm_srli_epi16(_mm_mullo_epi16(x, k), 15));
}

// The table terms for 8 lanes of centred Cb and Cr (x = sample - 128). The
// multipliers above 32767 are split so that the 16-bit products stay exact:
// 91881 = 65536 + 26345, 116130 = 131072 - 14942, -46802 = -65536 + 18734.
struct Terms {
  __m128i red, green, blue;
};

[[gnu::always_inline]] inline Terms chromaTerms(__m128i cbx, __m128i crx) {
  Terms t;
  // 26345 fits a signed 16-bit lane, and x * 65536 >> 16 is x exactly, so adding crx supplies that
  // part; for x = 100, mulRound16 gives 40 and the red term 140, as the table does.
  t.red = _mm_add_epi16(crx, mulRound16(crx, _mm_set1_epi16(kCrToRed - 65536)));
  // The 131072 part of the multiplier is exactly 2x, so cbx is added twice and the -14942 part is
  // multiplied.
  t.blue = _mm_add_epi16(_mm_add_epi16(cbx, cbx),
                         mulRound16(cbx, _mm_set1_epi16(static_cast<int16_t>(kCbToBlue - 131072))));
  // Green needs the sum of two products before the single shift.
  const __m128i k = _mm_set_epi16(65536 - kCrToGreen, -kCbToGreen, 65536 - kCrToGreen, -kCbToGreen,
                                  65536 - kCrToGreen, -kCbToGreen, 65536 - kCrToGreen, -kCbToGreen);
  const __m128i half = _mm_set1_epi32(kOneHalf);
  // Unpacking pairs each Cb with its Cr, so madd gives -22554 cb + 18734 cr per 32-bit lane;
  // -46802 is 18734 - 65536, and the -65536 part becomes the exact subtraction of crx after the
  // shift.
  __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(cbx, crx), k);
  __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(cbx, crx), k);
  // Adding the half before the arithmetic shift floors the sum exactly as the scalar (cbToGreen +
  // crToGreen) >> 16 does.
  lo = _mm_srai_epi32(_mm_add_epi32(lo, half), 16);
  hi = _mm_srai_epi32(_mm_add_epi32(hi, half), 16);
  t.green = _mm_sub_epi16(_mm_packs_epi32(lo, hi), crx);
  return t;
}

// Always inlined so that each entry point below compiles it for its own
// instruction set.
[[gnu::always_inline]] inline void ycbcrRowVector(const uint8_t* y, const uint8_t* cb,
                                                  const uint8_t* cr, int width, uint8_t* bgr) {
  const __m128i zero = _mm_setzero_si128();
  // Subtracting 128 from the zero-extended bytes gives the x of the tables, -128 to 127.
  const __m128i centre = _mm_set1_epi16(128);
  int i = 0;
  // Only whole groups of 16 go through the vector path; the remaining pixels are converted one by
  // one after the loop.
  for (; i + 16 <= width; i += 16) {
    __m128i yv = load16(y + i), cbv = load16(cb + i), crv = load16(cr + i);
    __m128i yLo = _mm_unpacklo_epi8(yv, zero), yHi = _mm_unpackhi_epi8(yv, zero);
    Terms lo = chromaTerms(_mm_sub_epi16(_mm_unpacklo_epi8(cbv, zero), centre),
                           _mm_sub_epi16(_mm_unpacklo_epi8(crv, zero), centre));
    Terms hi = chromaTerms(_mm_sub_epi16(_mm_unpackhi_epi8(cbv, zero), centre),
                           _mm_sub_epi16(_mm_unpackhi_epi8(crv, zero), centre));
    // Saturating to 0..255 is what the range-limit lookup does for these sums.
    __m128i b = _mm_packus_epi16(_mm_add_epi16(yLo, lo.blue), _mm_add_epi16(yHi, hi.blue));
    __m128i g = _mm_packus_epi16(_mm_add_epi16(yLo, lo.green), _mm_add_epi16(yHi, hi.green));
    __m128i r = _mm_packus_epi16(_mm_add_epi16(yLo, lo.red), _mm_add_epi16(yHi, hi.red));
    storeBgr16(bgr + 3 * i, b, g, r);
  }
  ycbcrPixels(y, cb, cr, i, width, bgr);
}

}  // namespace

namespace detail {

void convertYCbCrRowSse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width,
                         uint8_t* bgr) {
  ycbcrRowVector(y, cb, cr, width, bgr);
}

#ifdef FNW_HAVE_AVX2_CLONES
[[gnu::target("avx2")]] void convertYCbCrRowAvx2(const uint8_t* y, const uint8_t* cb,
                                                 const uint8_t* cr, int width, uint8_t* bgr) {
  ycbcrRowVector(y, cb, cr, width, bgr);
}
#endif

}  // namespace detail

void convertYCbCrRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width,
                     uint8_t* bgr) {
#ifdef FNW_HAVE_AVX2_CLONES
  // A static local asks the CPU once, and its initialisation is thread-safe.
  static const bool avx2 = cpuHasAvx2();
  if (avx2) {
    detail::convertYCbCrRowAvx2(y, cb, cr, width, bgr);
    return;
  }
#endif
  detail::convertYCbCrRowSse2(y, cb, cr, width, bgr);
}

void convertGreyRow(const uint8_t* y, int width, uint8_t* bgr) {
  int i = 0;
  for (; i + 16 <= width; i += 16) {
    __m128i v = load16(y + i);
    storeBgr16(bgr + 3 * i, v, v, v);
  }
  rgbPixels(y, y, y, i, width, bgr);
}

void convertRgbRow(const uint8_t* r, const uint8_t* g, const uint8_t* b, int width, uint8_t* bgr) {
  int i = 0;
  // storeBgr16 takes its planes as blue, green, red, so the loads are in reverse of the argument
  // order.
  for (; i + 16 <= width; i += 16) storeBgr16(bgr + 3 * i, load16(b + i), load16(g + i), load16(r + i));
  rgbPixels(r, g, b, i, width, bgr);
}

#else  // no SSE2

void convertYCbCrRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width,
                     uint8_t* bgr) {
  portable::convertYCbCrRow(y, cb, cr, width, bgr);
}
void convertGreyRow(const uint8_t* y, int width, uint8_t* bgr) {
  portable::convertGreyRow(y, width, bgr);
}
void convertRgbRow(const uint8_t* r, const uint8_t* g, const uint8_t* b, int width, uint8_t* bgr) {
  portable::convertRgbRow(r, g, b, width, bgr);
}

#endif  // __SSE2__

void convertCmykRow(const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, int width,
                    uint8_t* bgr) {
  // The fourth component is never read, matching convertCmykPixel.
  convertRgbRow(c0, c1, c2, width, bgr);
}

void convertYcckRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* k,
                    int width, uint8_t* bgr) {
  // There is no vector form for YCCK on any target.
  for (int i = 0; i < width; ++i) convertYcckPixel(y[i], cb[i], cr[i], k[i], bgr + 3 * i);
}

}  // namespace fnw
