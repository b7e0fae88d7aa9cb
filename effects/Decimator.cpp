/*
 * Makes sample-and-hold, bit-reduced copies of one or two channels, each scaled by a gate envelope
 * that follows the dry input. process() splits a block into chunks of at most maxBlock samples,
 * the size of the gate buffers. The hold counter, the held samples and the quantiser cache carry
 * over between chunks and between blocks.
 */
#include "effects/Decimator.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

Decimator::Decimator() : gateBufferL ((size_t)maxBlock, 0.0f), gateBufferR ((size_t)maxBlock, 0.0f)
{
    // Gives the gates their coefficients before any outside call to prepare().
    prepare (sampleRate);
}

void Decimator::prepare (float rate)
{
    if (!(rate > 0.0f) || !std::isfinite (rate))
        rate = 44100.0f;

    sampleRate = rate;
    rateRatio = rate / 44100.0f;
    gateL.prepare (0.0f, 0.25f, 0.25f, rate, 0.001f);
    gateR.prepare (0.0f, 0.25f, 0.25f, rate, 0.001f);
}

void Decimator::process (const float* left, const float* right, const float* rateHz, const float* bits, float* wetL,
                         float* wetR, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int n = std::min (maxBlock, numSamples - start);
        processChunk (left + start, right != nullptr ? right + start : nullptr, rateHz + start, bits + start,
                      wetL + start, wetR != nullptr ? wetR + start : nullptr, n);
    }
}

void Decimator::processChunk (const float* left, const float* right, const float* rateHz, const float* bits,
                              float* wetL, float* wetR, int numSamples) noexcept
{
    const bool stereo = right != nullptr && wetR != nullptr;

    gateL.process (left, gateBufferL.data(), numSamples);
    if (stereo)
        gateR.process (right, gateBufferR.data(), numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // A new sample every sampleRate / rate samples, so the hold lasts as long at every rate.
        counter += 1.0f;
        // The counter must exceed the ratio. At 44100 Hz with a rate of 11025 the ratio is 4, so
        // the held value changes on every fifth sample.
        if (counter > sampleRate / std::max (rateHz[i], 1.0f))
        {
            counter = 0.0f;
            heldL = left[i];
            if (stereo)
                heldR = right[i];
        }

        // The levels are recomputed only when bits change. lastBits starts at -1, so the first
        // sample sets them. A NaN never compares equal, so it recomputes on every sample and uses
        // 12 bits.
        if (bits[i] != lastBits)
        {
            lastBits = bits[i];
            levels = std::pow (2.0f, std::isfinite (lastBits) ? std::clamp (lastBits, 1.0f, 24.0f) : 12.0f);
            inverseLevels = 1.0f / levels;
        }

        wetL[i] = std::floor (levels * heldL) * inverseLevels * gateBufferL[(size_t)i];
        if (stereo)
            wetR[i] = std::floor (levels * heldR) * inverseLevels * gateBufferR[(size_t)i];
    }
}

} // namespace quarn
