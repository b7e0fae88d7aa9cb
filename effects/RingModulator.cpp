/*
 * Ring-modulates one or two channels: process cuts the block into chunks of at most maxBlock
 * samples, and processChunk up-samples each channel by factor, builds one carrier at the higher
 * rate, multiplies both channels by it and samples them down again. The carrier's sine and cosine
 * persist across blocks.
 */
#include "effects/RingModulator.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

RingModulator::RingModulator()
    : upL ((size_t)(maxBlock * 2), 0.0f), upR ((size_t)(maxBlock * 2), 0.0f), carrier ((size_t)(maxBlock * 2), 0.0f)
{
    prepare (44100.0f);
}

void RingModulator::prepare (float rate)
{
    // A rate that is zero, negative, NaN or infinite falls back to 44100.
    if (!(rate > 0.0f) || !std::isfinite (rate))
        rate = 44100.0f;

    resamplerL.factor = resamplerR.factor = factor;
    // The carrier's phase step per up-sampled sample for 1 Hz; at 1000 Hz and 44100 Hz this gives
    // 1000 * oscStep, about 0.0712.
    oscStep = 6.28318530717958647692f / ((float)factor * rate);
    resamplerL.design (rate);
    resamplerR.design (rate);
}

void RingModulator::process (const float* inputL, const float* inputR, const float* frequency, float* outputL,
                             float* outputR, int numSamples) noexcept
{
    // Chunks of maxBlock keep upCount within the maxBlock * 2 samples of upL, upR and carrier.
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int n = std::min (maxBlock, numSamples - start);
        processChunk (inputL + start, inputR != nullptr ? inputR + start : nullptr, frequency + start, outputL + start,
                      outputR != nullptr ? outputR + start : nullptr, n);
    }
}

void RingModulator::processChunk (const float* inputL, const float* inputR, const float* frequency, float* outputL,
                                  float* outputR, int numSamples) noexcept
{
    const bool stereo = inputR != nullptr && outputR != nullptr;
    const int upCount = numSamples * factor;

    resamplerL.upsample (inputL, numSamples, upL.data());
    if (stereo)
        resamplerR.upsample (inputR, numSamples, upR.data());

    // The recursion stays stable for a step below 2, that is below 0.64 times the host rate.
    for (int t = 0; t < upCount; ++t)
    {
        // Each host sample's frequency holds for factor up-sampled samples: t = 0 and 1 read index
        // 0, t = 2 and 3 read index 1.
        const float f = frequency[(int)((float)t * inverseFactor)];
        const float k = std::isfinite (f) ? std::clamp (f * oscStep, -1.9f, 1.9f) : 0.0f;
        oscSin += k * oscCos;
        oscCos -= k * oscSin;
        carrier[(size_t)t] = oscSin;
    }

    for (int t = 0; t < upCount; ++t)
        upL[(size_t)t] *= carrier[(size_t)t];
    resamplerL.downsample (upL.data(), numSamples, outputL);

    if (stereo)
    {
        for (int t = 0; t < upCount; ++t)
            upR[(size_t)t] *= carrier[(size_t)t];
        resamplerR.downsample (upR.data(), numSamples, outputR);
    }
}

} // namespace quarn
