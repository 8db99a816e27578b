/*
 * Turns one row of subsampled component samples into output samples, either by 3:1 weighted
 * interpolation or by repeating each sample. Each smooth kernel has a plain loop form in
 * `portable`. With SSE2 there is also a vector form that does 16 input columns per step and hands
 * the leftover columns to the same interior loops. The edge outputs are written first by the Ends
 * helpers.
 */
#include "codec/upsample.h"

#include <cstring>

#include "codec/sse2_bytes.h"

namespace fnw {

namespace {

// The interior of each smooth row, for input columns [begin, end), written as
// plain loops. The vector versions run these on whatever their 16-column
// steps leave over, so both share one definition of every formula.

void h2v1Interior(const uint8_t* in, int begin, int end, uint8_t* out) {
  // Reads in[i - 1] and in[i + 1], so callers keep 1 <= begin and end <= inWidth - 1. Example: s
  // 100, left 40, right 200 gives (300 + 40 + 1) >> 2 = 85 and (300 + 200 + 2) >> 2 = 125.
  for (int i = begin; i < end; ++i) {
    int s3 = 3 * in[i];
    out[2 * i] = static_cast<uint8_t>((s3 + in[i - 1] + 1) >> 2);
    out[2 * i + 1] = static_cast<uint8_t>((s3 + in[i + 1] + 2) >> 2);
  }
}

void h1v2Range(const uint8_t* cur, const uint8_t* nearer, int begin, int end, uint8_t* out,
               int bias) {
  for (int i = begin; i < end; ++i)
    out[i] = static_cast<uint8_t>((3 * cur[i] + nearer[i] + bias) >> 2);
}

inline int columnSum(const uint8_t* cur, const uint8_t* nearer, int i) {
  return 3 * cur[i] + nearer[i];
}

void h2v2Interior(const uint8_t* cur, const uint8_t* nearer, int begin, int end, uint8_t* out) {
  for (int i = begin; i < end; ++i) {
    // Column sums reach at most 4 * 255 = 1020; a flat area of 100 gives S = 400 and (1200 + 400 +
    // 8) >> 4 = 100.
    int s3 = 3 * columnSum(cur, nearer, i);
    out[2 * i] = static_cast<uint8_t>((s3 + columnSum(cur, nearer, i - 1) + 8) >> 4);
    out[2 * i + 1] = static_cast<uint8_t>((s3 + columnSum(cur, nearer, i + 1) + 7) >> 4);
  }
}

// The outputs at the two ends of a row, which have a neighbour on one side
// only. Also covers rows of one input sample.
void h2v1Ends(const uint8_t* in, int n, uint8_t* out) {
  // With n = 1 both writes land on out[0] and out[1], so a one-sample row becomes two copies of
  // it.
  out[0] = in[0];
  out[2 * n - 1] = in[n - 1];
  if (n > 1) {
    out[1] = static_cast<uint8_t>((3 * in[0] + in[1] + 2) >> 2);
    out[2 * n - 2] = static_cast<uint8_t>((3 * in[n - 1] + in[n - 2] + 1) >> 2);
  }
}

void h2v2Ends(const uint8_t* cur, const uint8_t* nearer, int n, uint8_t* out) {
  int first = columnSum(cur, nearer, 0);
  int last = columnSum(cur, nearer, n - 1);
  // The outermost outputs have no outer neighbour, so they weight the edge column alone, 4S in
  // place of 3S plus a neighbour.
  out[0] = static_cast<uint8_t>((4 * first + 8) >> 4);
  out[2 * n - 1] = static_cast<uint8_t>((4 * last + 7) >> 4);
  if (n > 1) {
    out[1] = static_cast<uint8_t>((3 * first + columnSum(cur, nearer, 1) + 7) >> 4);
    out[2 * n - 2] = static_cast<uint8_t>((3 * last + columnSum(cur, nearer, n - 2) + 8) >> 4);
  }
}

}  // namespace

namespace portable {

void upsampleH2V1Smooth(const uint8_t* in, int inWidth, uint8_t* out) {
  if (inWidth < 1) return;
  h2v1Ends(in, inWidth, out);
  h2v1Interior(in, 1, inWidth - 1, out);
}

void upsampleH1V2Smooth(const uint8_t* cur, const uint8_t* nearer, int width, uint8_t* out,
                        bool lowerRow) {
  // No horizontal neighbours are used, so the whole row from 0 is one range; bias 1 for the upper
  // row, 2 for the lower.
  h1v2Range(cur, nearer, 0, width, out, lowerRow ? 2 : 1);
}

void upsampleH2V2Smooth(const uint8_t* cur, const uint8_t* nearer, int inWidth, uint8_t* out,
                        bool /*lowerRow*/) {
  if (inWidth < 1) return;
  h2v2Ends(cur, nearer, inWidth, out);
  h2v2Interior(cur, nearer, 1, inWidth - 1, out);
}

}  // namespace portable

#ifdef __SSE2__

namespace {

using sse2::load16;
using sse2::store16;

// Stores the bytes of `even` and `odd` alternately: 32 output samples.
inline void storeInterleaved(uint8_t* out, __m128i evenLo, __m128i evenHi, __m128i oddLo,
                             __m128i oddHi) {
  // Packing saturates to 0..255, and unpacking low then high interleaves the even (left) and odd
  // (right) outputs, so byte 2k is left of input k and 2k + 1 is its right.
  __m128i even = _mm_packus_epi16(evenLo, evenHi);
  __m128i odd = _mm_packus_epi16(oddLo, oddHi);
  store16(out, _mm_unpacklo_epi8(even, odd));
  store16(out + 16, _mm_unpackhi_epi8(even, odd));
}

// Lanes are 16-bit; bytes widened first stay at most 3 * 1020 = 3060 even for column sums, so
// nothing wraps.
inline __m128i times3(__m128i v) { return _mm_add_epi16(_mm_add_epi16(v, v), v); }

}  // namespace

void upsampleH2V1Smooth(const uint8_t* in, int inWidth, uint8_t* out) {
  if (inWidth < 1) return;
  h2v1Ends(in, inWidth, out);
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1), two = _mm_set1_epi16(2);
  int i = 1;
  // Each step reads inputs i-1 .. i+16, which must stay below inWidth.
  for (; i + 17 <= inWidth; i += 16) {
    // With inWidth 40 the steps run at i = 1 and 17; i = 33 stops since 50 > 40, leaving columns
    // 33 to 38 to the plain loop below.
    __m128i s = load16(in + i), l = load16(in + i - 1), r = load16(in + i + 1);
    __m128i s3lo = times3(_mm_unpacklo_epi8(s, zero));
    __m128i s3hi = times3(_mm_unpackhi_epi8(s, zero));
    // The logical shift is exact because every sum is non-negative; the +1 and +2 rounding match
    // h2v1Interior.
    __m128i leftLo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s3lo, _mm_unpacklo_epi8(l, zero)), one), 2);
    __m128i leftHi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s3hi, _mm_unpackhi_epi8(l, zero)), one), 2);
    __m128i rightLo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s3lo, _mm_unpacklo_epi8(r, zero)), two), 2);
    __m128i rightHi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s3hi, _mm_unpackhi_epi8(r, zero)), two), 2);
    storeInterleaved(out + 2 * i, leftLo, leftHi, rightLo, rightHi);
  }
  h2v1Interior(in, i, inWidth - 1, out);
}

void upsampleH1V2Smooth(const uint8_t* cur, const uint8_t* nearer, int width, uint8_t* out,
                        bool lowerRow) {
  const int bias = lowerRow ? 2 : 1;
  const __m128i zero = _mm_setzero_si128();
  const __m128i b = _mm_set1_epi16(static_cast<int16_t>(bias));
  int i = 0;
  // A row narrower than 16 skips the loop and is done entirely by h1v2Range.
  for (; i + 16 <= width; i += 16) {
    __m128i c = load16(cur + i), n = load16(nearer + i);
    __m128i lo = _mm_add_epi16(_mm_add_epi16(times3(_mm_unpacklo_epi8(c, zero)),
                                             _mm_unpacklo_epi8(n, zero)), b);
    __m128i hi = _mm_add_epi16(_mm_add_epi16(times3(_mm_unpackhi_epi8(c, zero)),
                                             _mm_unpackhi_epi8(n, zero)), b);
    store16(out + i, _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2)));
  }
  h1v2Range(cur, nearer, i, width, out, bias);
}

void upsampleH2V2Smooth(const uint8_t* cur, const uint8_t* nearer, int inWidth, uint8_t* out,
                        bool /*lowerRow*/) {
  if (inWidth < 1) return;
  h2v2Ends(cur, nearer, inWidth, out);
  const __m128i zero = _mm_setzero_si128();
  const __m128i seven = _mm_set1_epi16(7), eight = _mm_set1_epi16(8);
  // Column sums of 16 columns from offset p, as two halves of 8.
  auto sums = [&](int p, __m128i& lo, __m128i& hi) {
    __m128i c = load16(cur + p), n = load16(nearer + p);
    lo = _mm_add_epi16(times3(_mm_unpacklo_epi8(c, zero)), _mm_unpacklo_epi8(n, zero));
    hi = _mm_add_epi16(times3(_mm_unpackhi_epi8(c, zero)), _mm_unpackhi_epi8(n, zero));
  };
  int i = 1;
  for (; i + 17 <= inWidth; i += 16) {
    __m128i sLo, sHi, lLo, lHi, rLo, rHi;
    sums(i, sLo, sHi);
    sums(i - 1, lLo, lHi);
    sums(i + 1, rLo, rHi);
    __m128i s3lo = times3(sLo), s3hi = times3(sHi);
    // Left outputs round with 8 and right ones with 7, as in h2v2Interior.
    __m128i leftLo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s3lo, lLo), eight), 4);
    __m128i leftHi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s3hi, lHi), eight), 4);
    __m128i rightLo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s3lo, rLo), seven), 4);
    __m128i rightHi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s3hi, rHi), seven), 4);
    storeInterleaved(out + 2 * i, leftLo, leftHi, rightLo, rightHi);
  }
  h2v2Interior(cur, nearer, i, inWidth - 1, out);
}

#else  // no SSE2

void upsampleH2V1Smooth(const uint8_t* in, int inWidth, uint8_t* out) {
  // Without SSE2 the public names forward to the portable loops.
  portable::upsampleH2V1Smooth(in, inWidth, out);
}
void upsampleH1V2Smooth(const uint8_t* cur, const uint8_t* nearer, int width, uint8_t* out,
                        bool lowerRow) {
  portable::upsampleH1V2Smooth(cur, nearer, width, out, lowerRow);
}
void upsampleH2V2Smooth(const uint8_t* cur, const uint8_t* nearer, int inWidth, uint8_t* out,
                        bool lowerRow) {
  portable::upsampleH2V2Smooth(cur, nearer, inWidth, out, lowerRow);
}

#endif  // __SSE2__

void upsampleReplicate(const uint8_t* in, int inWidth, int hRatio, uint8_t* out) {
  switch (hRatio) {
    case 1:
      // Ratio 1 is a straight copy; zero or negative width copies nothing.
      if (inWidth > 0) std::memcpy(out, in, static_cast<size_t>(inWidth));
      return;
    case 2:
      for (int i = 0; i < inWidth; ++i) out[2 * i] = out[2 * i + 1] = in[i];
      return;
    default:
      // Any other ratio repeats each sample hRatio times: inputs 5, 9 with ratio 3 give 5, 5, 5,
      // 9, 9, 9.
      for (int i = 0; i < inWidth; ++i)
        for (int k = 0; k < hRatio; ++k) out[i * hRatio + k] = in[i];
      return;
  }
}

}  // namespace fnw
