#pragma once

// Hot loops may be built a second time for AVX and chosen at run time where the processor has it. Not on
// Windows, where the compiler does not align the stack for AVX spills.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define ZELT_AVX_CHUNKS 1
#else
#define ZELT_AVX_CHUNKS 0
#endif

#if defined(__GNUC__)
#define ZELT_ALWAYS_INLINE __attribute__ ((always_inline)) inline
#else
#define ZELT_ALWAYS_INLINE inline
#endif

#if ZELT_AVX_CHUNKS
namespace quarn
{
/** Whether this processor runs AVX code. */
inline const bool processorHasAvx = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();
} // namespace quarn
#endif
