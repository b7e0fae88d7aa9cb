/*
 * Checks that quarn::ScopedDenormalsOff sets the SSE control register's flush-to-zero and
 * denormals-are-zero bits for its lifetime. When the scope ends, the caller's own two bits must
 * come back as they were. A product that would be denormal must come out as zero inside the scope.
 * The tests build only on SSE2 or x64 targets, where _mm_getcsr and _mm_setcsr exist.
 */
#include "effects/dsp/ScopedDenormalsOff.h"

#include <gtest/gtest.h>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>

namespace
{
constexpr unsigned int ftz = 0x8000, daz = 0x0040;

/** Runs a scope from a control register with the given flags set: the flags inside and after it. */
std::pair<unsigned int, unsigned int> flagsInsideAndAfter (unsigned int flagsBefore)
{
    const unsigned int original = _mm_getcsr();
    // Clears both bits and then sets only the requested ones, so each of the four starting states
    // is tested from a known register value.
    _mm_setcsr ((original & ~(ftz | daz)) | flagsBefore);
    unsigned int inside = 0;
    {
        const quarn::ScopedDenormalsOff off;
        inside = _mm_getcsr() & (ftz | daz);
    }
    const unsigned int after = _mm_getcsr() & (ftz | daz);
    // Puts back the whole register, so the test leaves the thread as it found it.
    _mm_setcsr (original);
    return { inside, after };
}
} // namespace

TEST (ScopedDenormalsOff, FlushesInsideAndLeavesTheCallersFlagsAsTheyWere)
{
    for (const unsigned int before : { 0u, ftz, daz, ftz | daz })
    {
        const auto [inside, after] = flagsInsideAndAfter (before);
        EXPECT_EQ (inside, ftz | daz) << "flags before " << before;
        EXPECT_EQ (after, before) << "flags before " << before;
    }
}

TEST (ScopedDenormalsOff, ADenormalProductIsZeroInside)
{
    // 1e-30 times 1e-10 is 1e-40, which is below the smallest normal float, so with flushing on
    // the product must be 0. volatile stops the compiler from working out the product at compile
    // time.
    volatile float tiny = 1.0e-30f, scale = 1.0e-10f;
    const quarn::ScopedDenormalsOff off;
    EXPECT_EQ (tiny * scale, 0.0f);
}
#endif
