#include "codec/range_limit.h"

#include <array>

namespace fnw {

namespace {

constexpr std::array<uint8_t, kRangeLimitSize> buildRangeLimit() {
  std::array<uint8_t, kRangeLimitSize> t{};
  int i = 0;
  for (int k = 0; k < 256; ++k) t[i++] = 0;
  for (int k = 0; k < 256; ++k) t[i++] = static_cast<uint8_t>(k);
  for (int k = 0; k < 384; ++k) t[i++] = 255;
  for (int k = 0; k < 384; ++k) t[i++] = 0;
  for (int k = 0; k < 128; ++k) t[i++] = static_cast<uint8_t>(k);
  return t;
}

// Constant-initialised: immutable and ready before any thread can ask for it.
constexpr std::array<uint8_t, kRangeLimitSize> kRangeLimit = buildRangeLimit();

}  // namespace

const uint8_t* sampleRangeLimit() { return kRangeLimit.data() + kRangeLimitOffset; }

}  // namespace fnw
