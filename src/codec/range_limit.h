// Clamp table shared by the inverse DCT and the colour converters.
//
// Sums that may fall a little outside 0..255 are clamped by looking them up
// instead of branching. The table has 1,408 entries: 256 zeros, the identity
// 0..255, 384 entries of 255, 384 zeros, then 0..127. sampleRangeLimit()
// points at the identity part, so valid indexes run from -256 to 1151.
//
// The inverse DCT indexes it from +128 (its results are centred on zero) with
// the low 10 bits of the descaled value: results slightly outside the sample
// range clamp, while wildly wrong ones (from corrupt data) wrap instead of
// running off the table.
#pragma once

#include <cstdint>

namespace fnw {

inline constexpr int kRangeLimitSize = 1408;
inline constexpr int kRangeLimitOffset = 256;  // index of sample value 0
inline constexpr int kIdctRangeMask = 1023;

const uint8_t* sampleRangeLimit();

// Working pointer for inverse DCT results: index with (value & 1023).
inline const uint8_t* idctRangeLimit() { return sampleRangeLimit() + 128; }

}  // namespace fnw
