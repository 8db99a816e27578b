// Unaligned 16-byte loads and stores for the SSE2 pixel kernels.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>

#include <cstdint>

namespace fnw::sse2 {

inline __m128i load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store16(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

}  // namespace fnw::sse2

#endif  // __SSE2__
