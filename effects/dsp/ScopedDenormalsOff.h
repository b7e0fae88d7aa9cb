#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace quarn
{

/** Flushes denormals to zero (and reads them as zero) for its lifetime, as juce::ScopedNoDenormals does, and
    puts the caller's setting back after. A thread that already runs with both flags set, as most hosts' audio
    threads do, sees no write to the control register at all. */
class ScopedDenormalsOff
{
public:
#if defined(__SSE2__) || defined(_M_X64)
    ScopedDenormalsOff() noexcept : saved (_mm_getcsr())
    {
        if ((saved & flushAndDenormalsAreZero) != flushAndDenormalsAreZero)
            _mm_setcsr (saved | flushAndDenormalsAreZero);
    }

    ~ScopedDenormalsOff()
    {
        if ((saved & flushAndDenormalsAreZero) != flushAndDenormalsAreZero)
            _mm_setcsr (saved);
    }

private:
    static constexpr unsigned int flushAndDenormalsAreZero = 0x8040; // FTZ | DAZ
    const unsigned int saved;
#else
private:
    juce::ScopedNoDenormals noDenormals;
#endif

    JUCE_DECLARE_NON_COPYABLE (ScopedDenormalsOff)
};

} // namespace quarn
