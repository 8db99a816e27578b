#include "codec/idct.h"

#include <cstring>

#include "codec/range_limit.h"
#include "codec/simd_level.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace fnw {

namespace {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

// The twelve constants, scaled by 2^13 and rounded.
constexpr int32_t kFix0_298631336 = 2446;
constexpr int32_t kFix0_390180644 = 3196;
constexpr int32_t kFix0_541196100 = 4433;
constexpr int32_t kFix0_765366865 = 6270;
constexpr int32_t kFix0_899976223 = 7373;
constexpr int32_t kFix1_175875602 = 9633;
constexpr int32_t kFix1_501321110 = 12299;
constexpr int32_t kFix1_847759065 = 15137;
constexpr int32_t kFix1_961570560 = 16069;
constexpr int32_t kFix2_053119869 = 16819;
constexpr int32_t kFix2_562915447 = 20995;
constexpr int32_t kFix3_072711026 = 25172;

// All arithmetic is done on uint32_t so that it wraps instead of overflowing:
// with 16-bit coefficients times 16-bit quantisers only hostile data can leave
// the int32 range, and there wrapping is what the 32-bit lanes of the vector
// version do too. Conversions back to int32_t are modular.
using U = uint32_t;

inline int32_t toSigned(U v) { return static_cast<int32_t>(v); }
inline U fix(int32_t c) { return static_cast<U>(c); }

// (x + 2^(n-1)) >> n with an arithmetic shift.
template <int N>
inline int32_t descale(U x) {
  return toSigned(x + (U{1} << (N - 1))) >> N;
}

// One 8-point pass. Inputs and outputs are in index order 0..7.
inline void idct1d(const U in[8], U out[8]) {
  // Even part.
  U z2 = in[2];
  U z3 = in[6];
  U z1 = (z2 + z3) * fix(kFix0_541196100);
  U t2 = z1 + z3 * fix(-kFix1_847759065);
  U t3 = z1 + z2 * fix(kFix0_765366865);
  U t0 = (in[0] + in[4]) << kConstBits;
  U t1 = (in[0] - in[4]) << kConstBits;
  U t10 = t0 + t3;
  U t13 = t0 - t3;
  U t11 = t1 + t2;
  U t12 = t1 - t2;

  // Odd part.
  U a0 = in[7];
  U a1 = in[5];
  U a2 = in[3];
  U a3 = in[1];
  U o1 = a0 + a3;
  U o2 = a1 + a2;
  U o3 = a0 + a2;
  U o4 = a1 + a3;
  U o5 = (o3 + o4) * fix(kFix1_175875602);
  a0 *= fix(kFix0_298631336);
  a1 *= fix(kFix2_053119869);
  a2 *= fix(kFix3_072711026);
  a3 *= fix(kFix1_501321110);
  o1 *= fix(-kFix0_899976223);
  o2 *= fix(-kFix2_562915447);
  o3 *= fix(-kFix1_961570560);
  o4 *= fix(-kFix0_390180644);
  o3 += o5;
  o4 += o5;
  a0 += o1 + o3;
  a1 += o2 + o4;
  a2 += o2 + o3;
  a3 += o1 + o4;

  out[0] = t10 + a3;
  out[7] = t10 - a3;
  out[1] = t11 + a2;
  out[6] = t11 - a2;
  out[2] = t12 + a1;
  out[5] = t12 - a1;
  out[3] = t13 + a0;
  out[4] = t13 - a0;
}

// A product of a 16-bit coefficient and a 16-bit quantiser always fits int32.
inline U dequantise(const int16_t* coef, const uint16_t* quant, int k) {
  return static_cast<U>(int32_t{coef[k]} * int32_t{quant[k]});
}

bool acTermsAllZero(const int16_t* coef) {
  uint16_t acc = 0;
  for (int k = 1; k < 64; ++k) acc |= static_cast<uint16_t>(coef[k]);
  return acc == 0;
}

// Sample value of a block that has only its DC term: what both passes give
// through their all-AC-zero shortcuts.
uint8_t dcOnlySample(const int16_t* coef, const uint16_t* quant) {
  int32_t ws = toSigned(dequantise(coef, quant, 0) << kPass1Bits);
  return idctRangeLimit()[descale<kPass1Bits + 3>(static_cast<U>(ws)) & kIdctRangeMask];
}

void fillBlock(uint8_t value, uint8_t* out, std::ptrdiff_t outStride) {
  for (int r = 0; r < 8; ++r) std::memset(out + r * outStride, value, 8);
}

}  // namespace

namespace portable {

void inverseDct(const int16_t* coef, const uint16_t* quant, uint8_t* out,
                std::ptrdiff_t outStride) {
  if (acTermsAllZero(coef)) {
    fillBlock(dcOnlySample(coef, quant), out, outStride);
    return;
  }
  int32_t ws[64];
  // Pass 1: columns, keeping kPass1Bits of extra precision.
  for (int c = 0; c < 8; ++c) {
    U in[8];
    U acOr = 0;
    for (int k = 0; k < 8; ++k) {
      in[k] = dequantise(coef, quant, k * 8 + c);
      if (k > 0) acOr |= in[k];
    }
    if (acOr == 0) {
      int32_t dc = toSigned(in[0] << kPass1Bits);
      for (int k = 0; k < 8; ++k) ws[k * 8 + c] = dc;
      continue;
    }
    U o[8];
    idct1d(in, o);
    for (int k = 0; k < 8; ++k) ws[k * 8 + c] = descale<kConstBits - kPass1Bits>(o[k]);
  }
  // Pass 2: rows, removing the extra precision and the factor 8 of the
  // transform, then shifting by 128 and clamping through the table.
  const uint8_t* limit = idctRangeLimit();
  for (int r = 0; r < 8; ++r) {
    const int32_t* w = ws + r * 8;
    uint8_t* dst = out + r * outStride;
    U in[8];
    U acOr = 0;
    for (int k = 0; k < 8; ++k) {
      in[k] = static_cast<U>(w[k]);
      if (k > 0) acOr |= in[k];
    }
    if (acOr == 0) {
      std::memset(dst, limit[descale<kPass1Bits + 3>(in[0]) & kIdctRangeMask], 8);
      continue;
    }
    U o[8];
    idct1d(in, o);
    for (int k = 0; k < 8; ++k)
      dst[k] = limit[descale<kConstBits + kPass1Bits + 3>(o[k]) & kIdctRangeMask];
  }
}

}  // namespace portable

#ifdef __SSE2__

namespace {

// The vector version works on 16-bit lanes and forms every product with
// pmaddwd, which multiplies pairs of 16-bit values and adds them into 32 bits
// exactly. Each output of a pass is a fixed linear combination of two input
// pairs, so the constants below are the scalar constants multiplied out:
// e.g. t2 = (i2 + i6) * c0.541 - i6 * c1.847 = i2 * 4433 + i6 * (4433 - 15137).
// When the dequantised inputs and the pass-1 results fit 16 bits (always so
// for real pictures) no 32-bit sum can overflow, the results equal the scalar
// ones exactly, and the all-AC-zero shortcuts are not needed for equality.
// Blocks outside that range are handed to the scalar version.

inline __m128i pair(int16_t a, int16_t b) {
  return _mm_set_epi16(b, a, b, a, b, a, b, a);
}

// Odd-part constants, for inputs paired as (i7, i1) and (i5, i3).
constexpr int16_t kOdd0A = kFix0_298631336 - kFix0_899976223 - kFix1_961570560 + kFix1_175875602;
constexpr int16_t kOdd0B = kFix1_175875602 - kFix0_899976223;
constexpr int16_t kOdd0C = kFix1_175875602;
constexpr int16_t kOdd0D = kFix1_175875602 - kFix1_961570560;
constexpr int16_t kOdd1A = kFix1_175875602;
constexpr int16_t kOdd1B = kFix1_175875602 - kFix0_390180644;
constexpr int16_t kOdd1C = kFix2_053119869 - kFix2_562915447 - kFix0_390180644 + kFix1_175875602;
constexpr int16_t kOdd1D = kFix1_175875602 - kFix2_562915447;
constexpr int16_t kOdd2A = kFix1_175875602 - kFix1_961570560;
constexpr int16_t kOdd2B = kFix1_175875602;
constexpr int16_t kOdd2C = kFix1_175875602 - kFix2_562915447;
constexpr int16_t kOdd2D = kFix3_072711026 - kFix2_562915447 - kFix1_961570560 + kFix1_175875602;
constexpr int16_t kOdd3A = kFix1_175875602 - kFix0_899976223;
constexpr int16_t kOdd3B = kFix1_501321110 - kFix0_899976223 - kFix0_390180644 + kFix1_175875602;
constexpr int16_t kOdd3C = kFix1_175875602 - kFix0_390180644;
constexpr int16_t kOdd3D = kFix1_175875602;

struct Wide {
  __m128i lo;  // lanes 0..3 as int32
  __m128i hi;  // lanes 4..7
};

// One 8-point pass over 8 lanes. out[k] gets (o_k + bias) >> Shift as int32
// in two halves.
template <int Shift>
[[gnu::always_inline]] inline void idct1dSse2(const __m128i in[8], __m128i bias, Wide out[8]) {
  const __m128i k04p = pair(1 << kConstBits, 1 << kConstBits);
  const __m128i k04m = pair(1 << kConstBits, -(1 << kConstBits));
  const __m128i k26t3 = pair(kFix0_541196100 + kFix0_765366865, kFix0_541196100);
  const __m128i k26t2 = pair(kFix0_541196100, kFix0_541196100 - kFix1_847759065);

  __m128i p04l = _mm_unpacklo_epi16(in[0], in[4]);
  __m128i p04h = _mm_unpackhi_epi16(in[0], in[4]);
  __m128i p26l = _mm_unpacklo_epi16(in[2], in[6]);
  __m128i p26h = _mm_unpackhi_epi16(in[2], in[6]);
  __m128i p71l = _mm_unpacklo_epi16(in[7], in[1]);
  __m128i p71h = _mm_unpackhi_epi16(in[7], in[1]);
  __m128i p53l = _mm_unpacklo_epi16(in[5], in[3]);
  __m128i p53h = _mm_unpackhi_epi16(in[5], in[3]);

  auto lanes = [&](__m128i p04, __m128i p26, __m128i p71, __m128i p53, __m128i Wide::*half) {
    __m128i t0 = _mm_add_epi32(_mm_madd_epi16(p04, k04p), bias);
    __m128i t1 = _mm_add_epi32(_mm_madd_epi16(p04, k04m), bias);
    __m128i t3 = _mm_madd_epi16(p26, k26t3);
    __m128i t2 = _mm_madd_epi16(p26, k26t2);
    __m128i t10 = _mm_add_epi32(t0, t3);
    __m128i t13 = _mm_sub_epi32(t0, t3);
    __m128i t11 = _mm_add_epi32(t1, t2);
    __m128i t12 = _mm_sub_epi32(t1, t2);

    __m128i a0 = _mm_add_epi32(_mm_madd_epi16(p71, pair(kOdd0A, kOdd0B)),
                               _mm_madd_epi16(p53, pair(kOdd0C, kOdd0D)));
    __m128i a1 = _mm_add_epi32(_mm_madd_epi16(p71, pair(kOdd1A, kOdd1B)),
                               _mm_madd_epi16(p53, pair(kOdd1C, kOdd1D)));
    __m128i a2 = _mm_add_epi32(_mm_madd_epi16(p71, pair(kOdd2A, kOdd2B)),
                               _mm_madd_epi16(p53, pair(kOdd2C, kOdd2D)));
    __m128i a3 = _mm_add_epi32(_mm_madd_epi16(p71, pair(kOdd3A, kOdd3B)),
                               _mm_madd_epi16(p53, pair(kOdd3C, kOdd3D)));

    out[0].*half = _mm_srai_epi32(_mm_add_epi32(t10, a3), Shift);
    out[7].*half = _mm_srai_epi32(_mm_sub_epi32(t10, a3), Shift);
    out[1].*half = _mm_srai_epi32(_mm_add_epi32(t11, a2), Shift);
    out[6].*half = _mm_srai_epi32(_mm_sub_epi32(t11, a2), Shift);
    out[2].*half = _mm_srai_epi32(_mm_add_epi32(t12, a1), Shift);
    out[5].*half = _mm_srai_epi32(_mm_sub_epi32(t12, a1), Shift);
    out[3].*half = _mm_srai_epi32(_mm_add_epi32(t13, a0), Shift);
    out[4].*half = _mm_srai_epi32(_mm_sub_epi32(t13, a0), Shift);
  };
  lanes(p04l, p26l, p71l, p53l, &Wide::lo);
  lanes(p04h, p26h, p71h, p53h, &Wide::hi);
}

[[gnu::always_inline]] inline void transpose8x16(__m128i r[8]) {
  __m128i b0 = _mm_unpacklo_epi16(r[0], r[1]);
  __m128i b1 = _mm_unpackhi_epi16(r[0], r[1]);
  __m128i b2 = _mm_unpacklo_epi16(r[2], r[3]);
  __m128i b3 = _mm_unpackhi_epi16(r[2], r[3]);
  __m128i b4 = _mm_unpacklo_epi16(r[4], r[5]);
  __m128i b5 = _mm_unpackhi_epi16(r[4], r[5]);
  __m128i b6 = _mm_unpacklo_epi16(r[6], r[7]);
  __m128i b7 = _mm_unpackhi_epi16(r[6], r[7]);
  __m128i c0 = _mm_unpacklo_epi32(b0, b2);
  __m128i c1 = _mm_unpackhi_epi32(b0, b2);
  __m128i c2 = _mm_unpacklo_epi32(b1, b3);
  __m128i c3 = _mm_unpackhi_epi32(b1, b3);
  __m128i c4 = _mm_unpacklo_epi32(b4, b6);
  __m128i c5 = _mm_unpackhi_epi32(b4, b6);
  __m128i c6 = _mm_unpacklo_epi32(b5, b7);
  __m128i c7 = _mm_unpackhi_epi32(b5, b7);
  r[0] = _mm_unpacklo_epi64(c0, c4);
  r[1] = _mm_unpackhi_epi64(c0, c4);
  r[2] = _mm_unpacklo_epi64(c1, c5);
  r[3] = _mm_unpackhi_epi64(c1, c5);
  r[4] = _mm_unpacklo_epi64(c2, c6);
  r[5] = _mm_unpackhi_epi64(c2, c6);
  r[6] = _mm_unpacklo_epi64(c3, c7);
  r[7] = _mm_unpackhi_epi64(c3, c7);
}

// The whole block. Returns false (having written nothing) when the block is
// outside the range in which the 16-bit form is exact. Always inlined so that
// each entry point below compiles it for its own instruction set.
[[gnu::always_inline]] inline bool inverseDctVector(const int16_t* coef, const uint16_t* quant,
                                                    uint8_t* out, std::ptrdiff_t outStride) {
  __m128i v[8];
  __m128i c[8];
  __m128i acOr = _mm_setzero_si128();
  for (int k = 0; k < 8; ++k) {
    c[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * k));
    acOr = _mm_or_si128(acOr, k == 0 ? _mm_srli_si128(c[0], 2) : c[k]);
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(acOr, _mm_setzero_si128())) == 0xFFFF) {
    fillBlock(dcOnlySample(coef, quant), out, outStride);
    return true;
  }
  __m128i quantOr = _mm_setzero_si128();
  __m128i misfit = _mm_setzero_si128();
  for (int k = 0; k < 8; ++k) {
    __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + 8 * k));
    quantOr = _mm_or_si128(quantOr, q);
    __m128i lo = _mm_mullo_epi16(c[k], q);
    __m128i hi = _mm_mulhi_epi16(c[k], q);
    // The product fits 16 bits when its high half is the sign of its low half.
    misfit = _mm_or_si128(misfit, _mm_xor_si128(hi, _mm_srai_epi16(lo, 15)));
    v[k] = lo;
  }
  // Quantisers above 32767 would be taken as negative by the signed multiply.
  if ((_mm_movemask_epi8(quantOr) & 0xAAAA) != 0) return false;
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(misfit, _mm_setzero_si128())) != 0xFFFF) return false;

  // Pass 1 over the columns: lanes are columns, v[k] is input row k.
  Wide w[8];
  idct1dSse2<kConstBits - kPass1Bits>(v, _mm_set1_epi32(1 << (kConstBits - kPass1Bits - 1)), w);
  // Every pass-1 result must fit 16 bits. The pack saturates, so a packed
  // value strictly inside (-32768, 32767) was exact; a block that reaches
  // either bound (which real pictures never do) goes the scalar way.
  __m128i hiBound = _mm_set1_epi16(-32768), loBound = _mm_set1_epi16(32767);
  for (int k = 0; k < 8; ++k) {
    v[k] = _mm_packs_epi32(w[k].lo, w[k].hi);
    hiBound = _mm_max_epi16(hiBound, v[k]);
    loBound = _mm_min_epi16(loBound, v[k]);
  }
  __m128i atBound = _mm_or_si128(_mm_cmpeq_epi16(hiBound, _mm_set1_epi16(32767)),
                                 _mm_cmpeq_epi16(loBound, _mm_set1_epi16(-32768)));
  if (_mm_movemask_epi8(atBound) != 0) return false;

  // Pass 2 over the rows: after the transpose lanes are rows and v[k] holds
  // workspace column k.
  transpose8x16(v);
  idct1dSse2<kConstBits + kPass1Bits + 3>(
      v, _mm_set1_epi32(1 << (kConstBits + kPass1Bits + 3 - 1)), w);
  // The table lookup limit[x & 1023] (limit indexed from +128) is the same as
  // sign-extending the low 10 bits of x, adding 128 and saturating to 0..255.
  const __m128i centre = _mm_set1_epi16(128);
  for (int k = 0; k < 8; ++k) {
    __m128i s = _mm_packs_epi32(w[k].lo, w[k].hi);
    s = _mm_srai_epi16(_mm_slli_epi16(s, 6), 6);
    v[k] = _mm_add_epi16(s, centre);
  }
  transpose8x16(v);
  for (int r = 0; r < 8; r += 2) {
    __m128i bytes = _mm_packus_epi16(v[r], v[r + 1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * outStride), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 1) * outStride),
                     _mm_unpackhi_epi64(bytes, bytes));
  }
  return true;
}

}  // namespace

namespace detail {

bool inverseDctSse2(const int16_t* coef, const uint16_t* quant, uint8_t* out,
                    std::ptrdiff_t outStride) {
  return inverseDctVector(coef, quant, out, outStride);
}

#ifdef FNW_HAVE_AVX2_CLONES
// The same code in the three-operand AVX encoding, which saves the register
// copies that SSE2's two-operand forms need; chosen at run time.
[[gnu::target("avx2")]] bool inverseDctAvx2(const int16_t* coef, const uint16_t* quant,
                                            uint8_t* out, std::ptrdiff_t outStride) {
  return inverseDctVector(coef, quant, out, outStride);
}
#endif

}  // namespace detail

#endif  // __SSE2__

void inverseDct(const int16_t* coef, const uint16_t* quant, uint8_t* out,
                std::ptrdiff_t outStride) {
#ifdef FNW_HAVE_AVX2_CLONES
  static const bool avx2 = cpuHasAvx2();
  if (avx2 ? detail::inverseDctAvx2(coef, quant, out, outStride)
           : detail::inverseDctSse2(coef, quant, out, outStride))
    return;
#elif defined(__SSE2__)
  if (detail::inverseDctSse2(coef, quant, out, outStride)) return;
#endif
  portable::inverseDct(coef, quant, out, outStride);
}

}  // namespace fnw
