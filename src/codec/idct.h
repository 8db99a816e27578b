// Inverse DCT of one 8x8 block with dequantisation, in the accurate integer
// form (13-bit constants, two extra bits of precision between the column and
// row passes). Results are shifted to 0..255 and clamped through the range
// limit table, so a decoded picture matches the usual integer decoders byte
// for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/simd_level.h"

namespace fnw {

// coef and quant hold 64 values in natural (row-major) order. Writes 8 rows of
// 8 samples starting at out, rows outStride bytes apart. Pure and
// thread-safe; defined for every input (corrupt blocks give garbage samples,
// never undefined behaviour).
void inverseDct(const int16_t* coef, const uint16_t* quant, uint8_t* out,
                std::ptrdiff_t outStride);

namespace portable {
// Plain C++ version: the reference that the vector version must equal, and
// the one used on targets without SSE2. Arithmetic is 32-bit and wraps on
// overflow, which only hostile coefficient and quantiser values can reach.
void inverseDct(const int16_t* coef, const uint16_t* quant, uint8_t* out,
                std::ptrdiff_t outStride);
}  // namespace portable

#ifdef __SSE2__
namespace detail {
// The vector forms behind inverseDct, exposed so that tests can hold each
// against the plain one. They return false, having written nothing, for the
// (corrupt) blocks whose values do not fit their 16-bit lanes.
bool inverseDctSse2(const int16_t* coef, const uint16_t* quant, uint8_t* out,
                    std::ptrdiff_t outStride);
#ifdef FNW_HAVE_AVX2_CLONES
bool inverseDctAvx2(const int16_t* coef, const uint16_t* quant, uint8_t* out,
                    std::ptrdiff_t outStride);
#endif
}  // namespace detail
#endif

}  // namespace fnw
