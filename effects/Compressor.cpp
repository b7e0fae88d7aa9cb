/*
 * Compresses a stereo or mono signal with one gain for both channels, driven by the squared sum of
 * the channels. prepare sets the sample rate and the one-pole coefficients; process fixes
 * non-finite parameters, refreshes the attack coefficient and hands maxBlock-sized chunks to
 * processChunk. processChunk runs a detector, an envelope, a level in dB, a soft-knee gain and the
 * output multiply in turn. The envelope and the chosen release coefficient carry over from one
 * chunk and call to the next.
 */
#include "effects/Compressor.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

namespace
{
// After seconds × rate samples, the coefficient raised to that power is 1/9. For example, 0.005 s
// at 44100 Hz spans about 220.5 samples.
const float ln9 = std::log (9.0f);

/** The coefficient with which a one-pole covers 8/9 of a step in the given time. */
float coefficientFor (float seconds, float rate) noexcept { return std::exp (-ln9 / (seconds * rate)); }

constexpr float fastReleaseThreshold = 0.0056234132f; // 10^-2.25, a mean square of -22.5 dB
} // namespace

Compressor::Compressor()
    : detector ((size_t)maxBlock, 0.0f), levelDb ((size_t)maxBlock, 0.0f), gain ((size_t)maxBlock, 0.0f)
{
    prepare (sampleRate);
}

void Compressor::prepare (float rate)
{
    sampleRate = (rate > 0.0f && std::isfinite (rate)) ? rate : 44100.0f;
    attackCoefficient = coefficientFor (0.005f, sampleRate);
    releaseCoefficient = coefficientFor (0.2f, sampleRate);
    fastReleaseCoefficient = coefficientFor (0.15f, sampleRate);
    slowReleaseCoefficient = coefficientFor (0.75f, sampleRate);
    // -1 never equals an attack clamped to at least 0.0001 s, so the next process recomputes the
    // attack coefficient.
    lastAttackSeconds = -1.0f;
}

void Compressor::process (const float* inputL, const float* inputR, float attackSeconds, float thresholdDb,
                          float makeupDb, float* outputL, float* outputR, int numSamples) noexcept
{
    if (!std::isfinite (attackSeconds))
        attackSeconds = 0.001f;
    attackSeconds = std::max (attackSeconds, 0.0001f);
    if (attackSeconds != lastAttackSeconds)
    {
        attackCoefficient = coefficientFor (attackSeconds, sampleRate);
        lastAttackSeconds = attackSeconds;
    }

    if (!std::isfinite (thresholdDb))
        thresholdDb = 0.0f;
    if (!std::isfinite (makeupDb))
        makeupDb = 0.0f;

    // Chunks never exceed maxBlock, the size of the three scratch vectors.
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int n = std::min (maxBlock, numSamples - start);
        processChunk (inputL + start, inputR != nullptr ? inputR + start : nullptr, thresholdDb, makeupDb,
                      outputL + start, outputR != nullptr ? outputR + start : nullptr, n);
    }
}

void Compressor::processChunk (const float* inputL, const float* inputR, float thresholdDb, float makeupDb,
                               float* outputL, float* outputR, int numSamples) noexcept
{
    float* d = detector.data();
    float* e = levelDb.data(); // holds the envelope first, then its level in dB
    float* g = gain.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const float sum = inputR != nullptr ? inputL[i] + inputR[i] : inputL[i];
        d[i] = sum * sum;
    }

    float env = envelope;
    float release = releaseCoefficient;
    for (int i = 0; i < numSamples; ++i)
    {
        // The release coefficient comes from the previous sample's envelope, so it takes effect
        // one sample later.
        const float c = env < d[i] ? attackCoefficient : release;
        env = (1.0f - c) * d[i] + c * env;
        // Never below 0, and a non-finite input does not leave the detector stuck.
        if (!(env >= 0.0f) || env > 1.0e30f)
            env = 0.0f;
        e[i] = env;
        release = env > fastReleaseThreshold ? fastReleaseCoefficient : slowReleaseCoefficient;
    }
    envelope = env;
    releaseCoefficient = release;

    for (int i = 0; i < numSamples; ++i)
        e[i] = 20.0f * std::log10 (std::sqrt (e[i]));

    const float T = thresholdDb;
    for (int i = 0; i < numSamples; ++i)
    {
        const float L = e[i];
        float change = 0.0f;
        // The 30 dB knee is quadratic, and above it the ratio is 6:1. Both give -12.5 dB at T +
        // 15: -(30²)/30 × 5/12 and -15 × 5/6.
        if (T - 15.0f < L && L < T + 15.0f)
        {
            const float over = L - T + 15.0f;
            change = -over * over * 0.033333335f * 0.41666666f;
        }
        else if (L > T)
        {
            change = (T - L) * 0.8333333f;
        }
        g[i] = std::max (std::pow (10.0f, (change + makeupDb) * 0.05f), 0.0f);
    }

    for (int i = 0; i < numSamples; ++i)
        outputL[i] = inputL[i] * g[i];
    if (inputR != nullptr && outputR != nullptr)
        for (int i = 0; i < numSamples; ++i)
            outputR[i] = inputR[i] * g[i];
}

} // namespace quarn
