/*
 * Shifts each channel's spectrum by a frequency: two six-section all-pass chains built from the
 * pole factors form a 90-degree phase pair, and mixing their outputs with the cosine and sine of a
 * running phase moves every component by frequency Hz. The output is fed back, limited, into the
 * next sample's input. prepare sets the coefficients; process brackets each block with beginBlock
 * and endBlock, which reset a non-finite phase or output and out-of-range states.
 */
#include "effects/BarberPole.h"

#include "effects/FeedbackLimit.h"

#include <cmath>

namespace quarn
{

namespace
{
// Pole factors of a classic analog 90-degree phase-difference network, poles at 15 x F Hz.
constexpr float factorsA[BarberPole::sectionsPerChain] = { 0.3609f, 2.7412f, 11.1573f, 44.7581f, 179.6242f, 798.4578f };
constexpr float factorsB[BarberPole::sectionsPerChain] = {
    1.2524f, 5.5671f, 22.3423f, 89.6271f, 364.7914f, 2770.1114f
};

inline float allPassChain (const std::array<float, BarberPole::sectionsPerChain>& a,
                           std::array<float, BarberPole::sectionsPerChain>& s, float x) noexcept
{
    for (size_t j = 0; j < a.size(); ++j)
    {
        // One first-order all-pass section per coefficient; its state keeps the previous internal
        // value w.
        const float w = x - a[j] * s[j];
        x = a[j] * w + s[j];
        s[j] = w;
    }
    return x;
}

inline void clearOutOfRange (std::array<float, BarberPole::sectionsPerChain>& states) noexcept
{
    for (auto& s : states)
    {
        const float m = std::abs (s);
        // Zeroes values at or below 1e-15 or at or above 1e15, and NaN, since every comparison
        // with NaN is false.
        if (!(m > 1.0e-15f && m < 1.0e15f))
            s = 0.0f;
    }
}
} // namespace

void BarberPole::Channel::prepare (float rate) noexcept
{
    const bool valid = rate > 0.0f && std::isfinite (rate);
    sampleRate = rate;
    pi = 3.14159265f;
    twoPi = 6.2831853f;
    phaseStep = valid ? twoPi / rate : 0.0f;

    // A pole at 15 x F Hz maps to p = 15 pi F / rate; at 48000 Hz and F 1, p is about 0.00098 and
    // the coefficient about -0.998. An invalid rate gives p 0 and coefficient -1.
    const float p0 = valid ? 15.0f * pi / rate : 0.0f;
    for (int j = 0; j < sectionsPerChain; ++j)
    {
        const float pA = p0 * factorsA[j];
        const float pB = p0 * factorsB[j];
        coefficientsA[(size_t)j] = (pA - 1.0f) / (pA + 1.0f);
        coefficientsB[(size_t)j] = (pB - 1.0f) / (pB + 1.0f);
    }
}

void BarberPole::Channel::beginBlock() noexcept
{
    if (!std::isfinite (phase))
        phase = 0.0f;
}

void BarberPole::Channel::endBlock() noexcept
{
    clearOutOfRange (statesA);
    clearOutOfRange (statesB);
    if (!std::isfinite (lastOutput))
        lastOutput = 0.0f;
}

float BarberPole::Channel::step (float input, float frequency, float feedback) noexcept
{
    const float x = input + limitFeedback (feedback * feedbackScale * lastOutput);
    const float a = allPassChain (coefficientsA, statesA, x);
    const float b = allPassChain (coefficientsB, statesB, x);

    // Keeps the phase within 0 to 2 pi for the table; a negative frequency makes it fall and wrap
    // upward.
    if (phase > twoPi)
        phase -= twoPi;
    if (phase < 0.0f)
        phase += twoPi;

    const float y = table.cos (phase) * a + table.sin (phase) * b;
    lastOutput = y;

    const float advance = frequency * phaseStep;
    // A non-finite advance leaves the phase where it is.
    if (std::isfinite (advance))
        phase += advance;
    return y;
}

void BarberPole::Channel::process (const float* input, const float* frequency, const float* feedback, float* output,
                                   int numSamples) noexcept
{
    beginBlock();
    for (int i = 0; i < numSamples; ++i)
        output[i] = step (input[i], frequency[i], feedback[i]);
    endBlock();
}

void BarberPole::process (const float* inputL, const float* inputR, const float* frequency, const float* feedback,
                          float* outputL, float* outputR, int numSamples) noexcept
{
    // Without a right pair only the left channel runs.
    if (inputR == nullptr || outputR == nullptr)
    {
        left.process (inputL, frequency, feedback, outputL, numSamples);
        return;
    }

    left.beginBlock();
    right.beginBlock();
    for (int i = 0; i < numSamples; ++i)
    {
        outputL[i] = left.step (inputL[i], frequency[i], feedback[i]);
        outputR[i] = right.step (inputR[i], frequency[i], feedback[i]);
    }
    left.endBlock();
    right.endBlock();
}

} // namespace quarn
