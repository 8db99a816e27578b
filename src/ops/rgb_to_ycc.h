// RGB to YCbCr in 16-bit fixed point, by lookup: each component is the sum of
// three table entries shifted right by 16. Built at compile time, read-only.
#pragma once

#include <cstdint>

namespace fnw {

struct RgbToYccTables {
  int32_t rToY[256], gToY[256], bToY[256];
  int32_t rToCb[256], gToCb[256], bToCb[256];  // bToCb is also the R part of Cr
  int32_t gToCr[256], bToCr[256];
};

const RgbToYccTables& rgbToYccTables();

inline uint8_t rgbToY(uint8_t r, uint8_t g, uint8_t b) {
  const RgbToYccTables& t = rgbToYccTables();
  return static_cast<uint8_t>((t.rToY[r] + t.gToY[g] + t.bToY[b]) >> 16);
}
inline uint8_t rgbToCb(uint8_t r, uint8_t g, uint8_t b) {
  const RgbToYccTables& t = rgbToYccTables();
  return static_cast<uint8_t>((t.rToCb[r] + t.gToCb[g] + t.bToCb[b]) >> 16);
}
inline uint8_t rgbToCr(uint8_t r, uint8_t g, uint8_t b) {
  const RgbToYccTables& t = rgbToYccTables();
  return static_cast<uint8_t>((t.bToCb[r] + t.gToCr[g] + t.bToCr[b]) >> 16);
}

}  // namespace fnw
