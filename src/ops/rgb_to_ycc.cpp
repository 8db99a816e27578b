#include "ops/rgb_to_ycc.h"

namespace fnw {

namespace {

constexpr int kScaleBits = 16;
constexpr int32_t kHalf = int32_t{1} << (kScaleBits - 1);
constexpr int32_t kCentre = int32_t{128} << kScaleBits;

// A constant in 16-bit fixed point, rounded to the nearest step. The tables
// multiply the rounded constant, so every entry is an exact multiple of it.
constexpr int32_t fix(double x) { return static_cast<int32_t>(x * (1 << kScaleBits) + 0.5); }

constexpr RgbToYccTables build() {
  RgbToYccTables t{};
  for (int32_t v = 0; v < 256; ++v) {
    t.rToY[v] = fix(0.29900) * v;
    t.gToY[v] = fix(0.58700) * v;
    t.bToY[v] = fix(0.11400) * v + kHalf;
    t.rToCb[v] = -fix(0.16874) * v;
    t.gToCb[v] = -fix(0.33126) * v;
    // The half-step less one keeps the sum below 256 << 16 for white.
    t.bToCb[v] = fix(0.50000) * v + kCentre + kHalf - 1;
    t.gToCr[v] = -fix(0.41869) * v;
    t.bToCr[v] = -fix(0.08131) * v;
  }
  return t;
}

constexpr RgbToYccTables kTables = build();

}  // namespace

const RgbToYccTables& rgbToYccTables() { return kTables; }

}  // namespace fnw
