// Upsampling of one row of component samples to the full picture width (and,
// for vertical ratios, one of the output rows of an input row). The smooth
// ("fancy") forms interpolate with 3:1 weights between a sample and its
// nearer neighbour, so that decoded colour edges match the usual decoders
// exactly; replication simply repeats each sample.
#pragma once

#include <cstdint>

namespace fnw {

// 2:1 horizontally. out receives 2 * inWidth samples: the first and last
// outputs copy the first and last inputs; the others are (3s + l + 1) >> 2 to
// the left of each input sample s and (3s + r + 2) >> 2 to its right. Meant
// for inWidth > 2 (narrower rows are replicated by the caller), defined for
// any inWidth >= 1.
void upsampleH2V1Smooth(const uint8_t* in, int inWidth, uint8_t* out);

// 1:2 vertically: one output row from the input row `cur` and the row nearer
// to the output row (`nearer` is the row above for the upper output row, the
// row below for the lower one; at the picture edges the edge row itself).
// Upper row: (3 cur + above + 1) >> 2; lower row: (3 cur + below + 2) >> 2.
void upsampleH1V2Smooth(const uint8_t* cur, const uint8_t* nearer, int width, uint8_t* out,
                        bool lowerRow);

// 2:2: one output row of 2 * inWidth samples. With column sums
// S = 3 cur + nearer, each input column gives (3S + S_left + 8) >> 4 and
// (3S + S_right + 7) >> 4; the first output is (4S + 8) >> 4 and the last
// (4S + 7) >> 4. Both output rows of an input row use the same rounding, so
// lowerRow only documents which neighbour the caller passed.
void upsampleH2V2Smooth(const uint8_t* cur, const uint8_t* nearer, int inWidth, uint8_t* out,
                        bool lowerRow);

// Each of inWidth samples repeated hRatio times (hRatio >= 1).
void upsampleReplicate(const uint8_t* in, int inWidth, int hRatio, uint8_t* out);

namespace portable {
// Plain C++ versions: the reference for the vector versions above and the
// ones used on targets without SSE2.
void upsampleH2V1Smooth(const uint8_t* in, int inWidth, uint8_t* out);
void upsampleH1V2Smooth(const uint8_t* cur, const uint8_t* nearer, int width, uint8_t* out,
                        bool lowerRow);
void upsampleH2V2Smooth(const uint8_t* cur, const uint8_t* nearer, int inWidth, uint8_t* out,
                        bool lowerRow);
}  // namespace portable

}  // namespace fnw
