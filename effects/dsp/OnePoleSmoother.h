#pragma once

#include <cmath>

namespace quarn
{

/** One-pole block smoother: state = state + (x - state) * coefficient for each sample. A
    coefficient of 0 holds the state, 1 copies the input. */
struct OnePoleSmoother
{
    float coefficient = 0.0f;
    float state = 0.0f;
    float sampleRate = 44100.0f;

    /** The coefficient of a glide with a time constant of 1 / (8 pi) s (about 40 ms) at any rate;
        1 (no glide) for a rate that is not positive. */
    static float glideCoefficient (float rate) noexcept
    {
        if (!(rate > 0.0f) || !std::isfinite (rate))
            return 1.0f;

        return 1.0f - std::exp (-2.0f * 3.14159265f / (0.25f * rate));
    }

    /** Sets the rate and the 40 ms glide coefficient; the state stays. */
    void prepare (float rate) noexcept
    {
        sampleRate = rate;
        coefficient = glideCoefficient (rate);
    }

    /** Smooths numSamples samples; input and output may be the same buffer. */
    void process (const float* input, float* output, int numSamples) noexcept
    {
        float s = state;
        for (int i = 0; i < numSamples; ++i)
        {
            s += (input[i] - s) * coefficient;
            output[i] = s;
        }

        // A glide that has settled into the denormal range is at its target.
        if (!std::isfinite (s))
            s = 0.0f;
        state = s;
    }

    /** One step towards target; returns the new state. */
    float next (float target) noexcept
    {
        state += (target - state) * coefficient;
        return state;
    }
};

} // namespace quarn
