#pragma once

#include "effects/dsp/SineTable.h"

namespace quarn
{

/** Sine oscillator driven by a per-sample rate in Hz. Serves blocks of up to maxBlockSize samples;
    longer calls stop at that length. */
class Lfo
{
public:
    static constexpr int maxBlockSize = 8192;

    void prepare (float sampleRate) noexcept;

    /** Writes numSamples sine values (-1 to 1). Sample i uses the phase before its increment, so
        the first value of a new oscillator is sin (2 pi phaseOffset). */
    void process (const float* rateHz, float* output, int numSamples) noexcept;

    /** The two halves of process, for oscillators that run in step at one rate with different offsets:
        advance moves the phase on over the block and writes the phase (in cycles, without the offset)
        before each sample's increment into phases; render writes the sine of each of those phases plus
        this oscillator's phaseOffset. advance then render give what process gives. */
    void advance (const float* rateHz, float* phases, int numSamples) noexcept;
    void render (const float* phases, float* output, int numSamples) const noexcept;

    float inverseSampleRate = 1.0f / 44100.0f;
    float phase = 0.0f;       ///< in cycles, 0 to 1
    float phaseOffset = 0.0f; ///< in cycles, 0 to 1
    SineTable table;
    float phaseBuffer[maxBlockSize] = {};
};

} // namespace quarn
