#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace quarn
{

/** One-pole block smoother: state = state + (x - state) * coefficient for each sample. A
    coefficient of 0 holds the state, 1 copies the input. Close to its target a single-precision
    step can round to no change at all; the glide has arrived then and lands on the target exactly,
    rather than stalling a little short of it for good. */
struct OnePoleSmoother
{
    float coefficient = 0.0f;
    float state = 0.0f;
    float sampleRate = 44100.0f;
    /** The next block (or step) starts on its first input instead of gliding there from the state. */
    bool startsOnTarget = false;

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
        if (startsOnTarget && numSamples > 0)
        {
            s = input[0];
            startsOnTarget = false;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            s = step (s, input[i]);
            output[i] = s;
        }

        // A glide that has settled into the denormal range is at its target.
        if (!std::isfinite (s))
            s = 0.0f;
        state = s;
    }

    /** Each smoother over its own buffer, in place: the same as process on each in turn, with the
        smoothers' steps side by side so that their glides overlap. */
    template <size_t count>
    static void processTogether (const std::array<OnePoleSmoother*, count>& smoothers,
                                 const std::array<float*, count>& buffers, int numSamples) noexcept
    {
        std::array<float, count> s;
        for (size_t k = 0; k < count; ++k)
        {
            auto& smoother = *smoothers[k];
            s[k] = smoother.startsOnTarget && numSamples > 0 ? buffers[k][0] : smoother.state;
            smoother.startsOnTarget = smoother.startsOnTarget && numSamples <= 0;
        }

        for (int i = 0; i < numSamples; ++i)
            for (size_t k = 0; k < count; ++k)
            {
                s[k] = smoothers[k]->step (s[k], buffers[k][i]);
                buffers[k][i] = s[k];
            }

        for (size_t k = 0; k < count; ++k)
            smoothers[k]->state = std::isfinite (s[k]) ? s[k] : 0.0f;
    }

    /** One step towards target; returns the new state. */
    float next (float target) noexcept
    {
        state = startsOnTarget ? target : step (state, target);
        startsOnTarget = false;
        return state;
    }

    /** One step from s towards target: the target itself once the step makes no progress (unless
        the coefficient holds the state). */
    float step (float s, float target) const noexcept
    {
        const float moved = s + (target - s) * coefficient;
        return (moved == s && coefficient > 0.0f) ? target : moved;
    }
};

} // namespace quarn
