// Which vector forms of the pixel kernels this build has. The SSE2 forms are
// compiled whenever the target has SSE2 (every x86-64); on GCC and Clang for
// x86 they are compiled a second time in the AVX2 encoding, picked at run
// time when the processor has it. Both forms come from the same source and
// give the same bytes.
#pragma once

#if defined(__SSE2__) && !defined(__AVX2__) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define FNW_HAVE_AVX2_CLONES 1
#endif

namespace fnw {

#ifdef FNW_HAVE_AVX2_CLONES
inline bool cpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

}  // namespace fnw
