/*
 * Runs a cascade of second-order all-pass sections in double precision for each channel, with a
 * feedback path from the cascade's last output back to its input. process clamps the stage count,
 * hands the block to processBlock in pieces, and clears the sections if an output went non-finite.
 * processBlock first turns every sample's frequency into an angle and its sine and cosine, then
 * runs the samples. Both channels share these per-sample coefficients but keep separate section
 * memories, feedback memories and high-pass states.
 */
#include "reference/PhaserReference.h"

#include <algorithm>
#include <cmath>

namespace quarn::reference
{

namespace
{
// Added to every stored section output so that decaying memories never sink into subnormal
// numbers; the returned output carries this offset too.
constexpr float antiDenormal = 1.0e-25f;

struct Channel
{
    double *y1, *y2, *x1, *x2;
};

// Feeds x through the first `stages` sections in order, each section's output becoming the next
// one's input, and returns the last section's stored output.
inline float runSections (const Channel& c, double x, int stages, double b0, double b1) noexcept
{
    // All-pass: b0 = a2, b1 = a1, b2 = 1.
    for (int k = 0; k < stages; ++k)
    {
        const double y = b1 * c.x1[k] + b0 * x + c.x2[k] - b1 * c.y1[k] - b0 * c.y2[k];
        c.x2[k] = c.x1[k];
        c.x1[k] = x;
        c.y2[k] = c.y1[k] + antiDenormal;
        c.y1[k] = y + antiDenormal;
        x = y;
    }
    return (float)c.y1[stages - 1];
}
} // namespace

bool Phaser::prepare (float sampleRate) noexcept
{
    const bool valid = sampleRate > 0.0f && std::isfinite (sampleRate);
    // Converts Hz to radians per sample, e.g. 1000 Hz at 44100 Hz gives about 0.1425; an invalid
    // rate makes every angle 0.
    omegaScale = valid ? 2.0f * 3.14159265f / sampleRate : 0.0f;
    dcSampleRateL = dcSampleRateR = sampleRate;
    // One-pole coefficient for 20 Hz, about 0.0026 at 48 kHz.
    dcCoefficientL = dcCoefficientR = valid ? 1.0f - std::exp (-2.0f * 3.14159265f * 20.0f / sampleRate) : 0.0f;
    reset();
    lfo.prepare (sampleRate);
    return true;
}

void Phaser::reset() noexcept
{
    for (auto* a : { &y1L, &y2L, &x1L, &x2L, &y1R, &y2R, &x1R, &x2R })
        a->fill (0.0);
    lastL = lastR = 0.0f;
}

void Phaser::processBlock (const float* inputL, const float* inputR, const float* frequencyHz, const float* feedback,
                           int stages, float* outputL, float* outputR, int numSamples) noexcept
{
    constexpr float pi = 3.14159265f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float w = frequencyHz[i] * omegaScale;
        omega[(size_t)i] = w >= 0.0f ? std::min (w, pi) : 0.0f; // NaN gives 0
        sinW[(size_t)i] = table.sin (omega[(size_t)i]);
        cosW[(size_t)i] = table.cos (omega[(size_t)i]);
    }

    Channel left{ y1L.data(), y2L.data(), x1L.data(), x2L.data() };
    Channel right{ y1R.data(), y2R.data(), x1R.data(), x2R.data() };
    const bool stereo = inputR != nullptr && outputR != nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const float s = sinW[(size_t)i], c = cosW[(size_t)i];
        // At an angle of pi/2, s = 1 and c is about 0, so b0 = b1 = 0 and each section only delays
        // by two samples.
        const float norm = 1.0f / (1.0f + s);
        const float b0 = (1.0f - s) * norm;
        const float b1 = -2.0f * c * norm;
        // Full feedback input reaches only 0.9 of the output.
        const float f = feedback[i] * 0.9f;

        // dcState follows the slow part of the last output; subtracting it makes the 20 Hz
        // high-pass on the feedback.
        dcStateL += (lastL - dcStateL) * dcCoefficientL;
        const float xL = limitFeedback ((lastL - dcStateL) * f) + inputL[i];
        outputL[i] = lastL = runSections (left, xL, stages, b0, b1);

        if (stereo)
        {
            dcStateR += (lastR - dcStateR) * dcCoefficientR;
            const float xR = limitFeedback ((lastR - dcStateR) * f) + inputR[i];
            outputR[i] = lastR = runSections (right, xR, stages, b0, b1);
        }
    }
}

void Phaser::process (const float* inputL, const float* inputR, const float* frequencyHz, const float* feedback,
                      int stages, float* outputL, float* outputR, int numSamples) noexcept
{
    // Keeps runSections from reading index -1 or past the 64 section memories.
    stages = std::clamp (stages, 1, maxStages);
    const bool stereo = inputR != nullptr && outputR != nullptr;

    forEachKernelBlock (numSamples,
                        [&] (int start, int n)
                        {
                            processBlock (inputL + start, stereo ? inputR + start : nullptr, frequencyHz + start,
                                          feedback + start, stages, outputL + start, stereo ? outputR + start : nullptr,
                                          n);
                        });

    // A section that a non-finite input reached would never recover.
    if (!std::isfinite (lastL) || !std::isfinite (lastR))
        reset();
}

} // namespace quarn::reference
