/*
 * Runs a sine oscillator from a per-sample rate, keeping its phase in cycles and reading the sine
 * from a table. process does both halves. advance and render split them so that several
 * oscillators can share one phase track.
 */
#include "effects/dsp/Lfo.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

void Lfo::prepare (float sampleRate) noexcept
{
    // A bad rate gives an increment of 0, which freezes the phase.
    inverseSampleRate = (sampleRate > 0.0f && std::isfinite (sampleRate)) ? 1.0f / sampleRate : 0.0f;
}

void Lfo::process (const float* rateHz, float* output, int numSamples) noexcept
{
    constexpr float twoPi = 6.2831853f;
    // Keeps the writes inside the fixed phaseBuffer; a negative count does nothing.
    const int n = std::clamp (numSamples, 0, maxBlockSize);

    if (!std::isfinite (phase))
        phase = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        float p = phase + phaseOffset;
        // phase and offset each stay within 0 to 1, so one subtraction brings their sum back to at
        // most 1.
        if (p > 1.0f)
            p -= 1.0f;

        phaseBuffer[i] = p * twoPi;

        phase += rateHz[i] * inverseSampleRate;
        // For example, 1.3 becomes 0.3, and the -0.2 a negative rate can give becomes 0.8.
        if (phase > 1.0f || phase < 0.0f)
            phase -= std::floor (phase); // loses or gains whole cycles
    }

    for (int i = 0; i < n; ++i)
        output[i] = table.sin (phaseBuffer[i]);
}

void Lfo::advance (const float* rateHz, float* phases, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);

    if (!std::isfinite (phase))
        phase = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        phases[i] = phase;
        phase += rateHz[i] * inverseSampleRate;
        if (phase > 1.0f || phase < 0.0f)
            phase -= std::floor (phase);
    }
}

void Lfo::render (const float* phases, float* output, int numSamples) const noexcept
{
    constexpr float twoPi = 6.2831853f;
    const int n = std::clamp (numSamples, 0, maxBlockSize);

    for (int i = 0; i < n; ++i)
    {
        float p = phases[i] + phaseOffset;
        if (p > 1.0f)
            p -= 1.0f;
        output[i] = table.sin (p * twoPi);
    }
}

} // namespace quarn
