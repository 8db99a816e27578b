#include "ops/forward_dct.h"

namespace fnw {

namespace {

// The Loeffler-Ligtenberg-Moschytz factorisation in integers: multipliers are
// 13-bit fixed point, the row pass keeps 2 bits more than the samples carry,
// and the column pass drops them again, leaving outputs 8 times the DCT.
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

constexpr int32_t fix(double x) { return static_cast<int32_t>(x * (1 << kConstBits) + 0.5); }

constexpr int32_t k0298631336 = fix(0.298631336);
constexpr int32_t k0390180644 = fix(0.390180644);
constexpr int32_t k0541196100 = fix(0.541196100);
constexpr int32_t k0765366865 = fix(0.765366865);
constexpr int32_t k0899976223 = fix(0.899976223);
constexpr int32_t k1175875602 = fix(1.175875602);
constexpr int32_t k1501321110 = fix(1.501321110);
constexpr int32_t k1847759065 = fix(1.847759065);
constexpr int32_t k1961570560 = fix(1.961570560);
constexpr int32_t k2053119869 = fix(2.053119869);
constexpr int32_t k2562915447 = fix(2.562915447);
constexpr int32_t k3072711026 = fix(3.072711026);

constexpr int32_t descale(int32_t x, int n) { return (x + (int32_t{1} << (n - 1))) >> n; }

// One 8-point transform over d[0], d[step], ... d[7*step], in place. The even
// outputs 0 and 4 are scaled by `evenShift` (left when positive, a rounding
// right shift when negative); the rotated outputs are descaled by
// `rotateShift`.
void transform8(int32_t* d, int step, int evenShift, int rotateShift) {
  const int32_t tmp0 = d[0] + d[7 * step];
  const int32_t tmp7 = d[0] - d[7 * step];
  const int32_t tmp1 = d[step] + d[6 * step];
  const int32_t tmp6 = d[step] - d[6 * step];
  const int32_t tmp2 = d[2 * step] + d[5 * step];
  const int32_t tmp5 = d[2 * step] - d[5 * step];
  const int32_t tmp3 = d[3 * step] + d[4 * step];
  const int32_t tmp4 = d[3 * step] - d[4 * step];

  // Even part.
  const int32_t tmp10 = tmp0 + tmp3;
  const int32_t tmp13 = tmp0 - tmp3;
  const int32_t tmp11 = tmp1 + tmp2;
  const int32_t tmp12 = tmp1 - tmp2;
  if (evenShift >= 0) {
    d[0] = (tmp10 + tmp11) * (int32_t{1} << evenShift);
    d[4 * step] = (tmp10 - tmp11) * (int32_t{1} << evenShift);
  } else {
    d[0] = descale(tmp10 + tmp11, -evenShift);
    d[4 * step] = descale(tmp10 - tmp11, -evenShift);
  }
  const int32_t z1 = (tmp12 + tmp13) * k0541196100;
  d[2 * step] = descale(z1 + tmp13 * k0765366865, rotateShift);
  d[6 * step] = descale(z1 - tmp12 * k1847759065, rotateShift);

  // Odd part.
  const int32_t z5 = (tmp4 + tmp6 + tmp5 + tmp7) * k1175875602;
  const int32_t a4 = tmp4 * k0298631336;
  const int32_t a5 = tmp5 * k2053119869;
  const int32_t a6 = tmp6 * k3072711026;
  const int32_t a7 = tmp7 * k1501321110;
  const int32_t b1 = -(tmp4 + tmp7) * k0899976223;
  const int32_t b2 = -(tmp5 + tmp6) * k2562915447;
  const int32_t b3 = -(tmp4 + tmp6) * k1961570560 + z5;
  const int32_t b4 = -(tmp5 + tmp7) * k0390180644 + z5;
  d[7 * step] = descale(a4 + b1 + b3, rotateShift);
  d[5 * step] = descale(a5 + b2 + b4, rotateShift);
  d[3 * step] = descale(a6 + b2 + b3, rotateShift);
  d[step] = descale(a7 + b1 + b4, rotateShift);
}

}  // namespace

void forwardDct(const uint8_t* samples, int32_t* out) {
  for (int i = 0; i < 64; ++i) out[i] = static_cast<int32_t>(samples[i]) - 128;
  for (int row = 0; row < 8; ++row) transform8(out + 8 * row, 1, kPass1Bits, kConstBits - kPass1Bits);
  for (int col = 0; col < 8; ++col) transform8(out + col, 8, -kPass1Bits, kConstBits + kPass1Bits);
}

void quantiseBlock(const int32_t* transformed, const QuantValues& quant, int16_t* out) {
  for (int k = 0; k < 64; ++k) {
    const int32_t b = 8 * static_cast<int32_t>(quant[k] == 0 ? 1 : quant[k]);
    const int32_t a = transformed[k];
    const int32_t q = a >= 0 ? (a + b / 2) / b : -((b / 2 - a) / b);
    out[k] = static_cast<int16_t>(q);
  }
}

}  // namespace fnw
