// Forward DCT of one 8x8 block in the accurate integer form (13-bit
// constants, two extra bits kept between the row and the column pass) and
// the quantisation of its output with the picture's tables.
#pragma once

#include <cstdint>

#include "codec/open_image.h"

namespace fnw {

// samples: 64 values 0..255 in natural order. Writes the transform of
// (sample - 128), scaled up by 8 against the true DCT.
void forwardDct(const uint8_t* samples, int32_t* out);

// Divides each transformed value by 8 * q with rounding half away from zero
// (a >= 0: (a + b/2) / b; a < 0: -((b/2 - a) / b)). A step of 0, which no
// valid table holds, counts as 1.
void quantiseBlock(const int32_t* transformed, const QuantValues& quant, int16_t* out);

}  // namespace fnw
