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

    float inverseSampleRate = 1.0f / 44100.0f;
    float phase = 0.0f;       ///< in cycles, 0 to 1
    float phaseOffset = 0.0f; ///< in cycles, 0 to 1
    SineTable table;
    float phaseBuffer[maxBlockSize] = {};
};

} // namespace quarn
