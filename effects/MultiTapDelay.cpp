#include "effects/MultiTapDelay.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

MultiTapDelay::MultiTapDelay() noexcept
{
    for (auto* taps : { &tapsL, &tapsR })
        for (auto& line : *taps)
            line.maxSeconds = maxSeconds;
}

bool MultiTapDelay::prepare (float sampleRate)
{
    // Release everything first so that the new lines never sit beside the old ones.
    for (auto* taps : { &tapsL, &tapsR })
        for (auto& line : *taps)
            line.buffer.reset();

    for (auto* taps : { &tapsL, &tapsR })
        for (auto& line : *taps)
            line.prepare (sampleRate);

    if (isReady())
        return true;

    for (auto* taps : { &tapsL, &tapsR })
        for (auto& line : *taps)
            line.buffer.reset();
    return false;
}

bool MultiTapDelay::isReady() const noexcept
{
    for (const auto* taps : { &tapsL, &tapsR })
        for (const auto& line : *taps)
            if (!line.isPrepared())
                return false;
    return true;
}

namespace
{
/** The cubic read of a ring at a delay of d samples behind write position w (d at least 2). */
inline float readBehind (const float* ring, int length, int w, double d) noexcept
{
    int d0 = (int)d; // the ceiling of d (never negative here), without a library call
    if ((double)d0 < d)
        ++d0;
    const double f = (double)d0 - d;
    auto at = [=] (int delay)
    {
        int index = w - delay;
        if (index < 0)
            index += length;
        return ring[index];
    };
    return cubicInterpolate (at (d0 + 1), at (d0), at (d0 - 1), at (d0 - 2), f);
}
} // namespace

// The taps run one after the other over chunks of the block rather than sample by sample: a chunk is
// shorter than every tap's delay, so all its reads see only samples written before it, and each line
// is read and then written as one sequential run. The result is the same as stepping sample by sample.
void MultiTapDelay::processChannel (std::array<DelayLine, maxTaps>& taps, std::array<float, maxTaps>& tapOut,
                                    float& loop, const float* input, int tapCount, const float* const* tapDelays,
                                    const float* gain, float* output, int numSamples) noexcept
{
    const int length = taps[0].length;
    const double rate = (double)taps[0].sampleRate;
    const double longest = (double)taps[0].maxDelaySamples();

    for (int start = 0; start < numSamples;)
    {
        // Delays in samples for the chunk, and the chunk's length: below the shortest delay in it.
        int count = std::min (chunkSize, numSamples - start);
        double shortest = longest;
        for (int k = 0; k < tapCount; ++k)
        {
            double* d = chunkDelays[(size_t)k].data();
            for (int i = 0; i < count; ++i)
            {
                float seconds = tapDelays[k][start + i];
                seconds = std::isfinite (seconds) ? std::clamp (seconds, 0.001f, maxSeconds) : 0.001f;
                d[i] = std::min ((double)seconds * rate, longest);
                shortest = std::min (shortest, d[i]);
            }
        }
        count = std::clamp ((int)shortest - 3, 1, count);

        for (int k = 0; k < tapCount; ++k)
        {
            const auto& line = taps[(size_t)k];
            const double* d = chunkDelays[(size_t)k].data();
            float* out = chunkOut[(size_t)k].data();
            int w = line.writeIndex;
            for (int i = 0; i < count; ++i)
            {
                out[i] = readBehind (line.buffer.get(), length, w, std::max (d[i], 2.0));
                if (++w >= length)
                    w = 0;
            }
        }

        const float* last = chunkOut[(size_t)tapCount - 1].data();
        for (int k = 0; k < tapCount; ++k)
        {
            auto& line = taps[(size_t)k];
            float* ring = line.buffer.get();
            const float* previous = k > 0 ? chunkOut[(size_t)k - 1].data() : nullptr;
            int w = line.writeIndex;
            for (int i = 0; i < count; ++i)
            {
                const float g = gain[start + i];
                ring[w] =
                    k == 0 ? limitFeedback (g * (i == 0 ? loop : last[i - 1])) + input[start + i] : previous[i] * g;
                if (++w >= length)
                    w = 0;
            }
            line.writeIndex = w;
        }

        for (int i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (int k = 0; k < tapCount; ++k)
                sum += chunkOut[(size_t)k][(size_t)i];
            output[start + i] = sum;
        }

        for (int k = 0; k < tapCount; ++k)
            tapOut[(size_t)k] = chunkOut[(size_t)k][(size_t)count - 1];
        loop = last[count - 1];
        start += count;
    }
}

void MultiTapDelay::process (const float* inputL, const float* inputR, int tapCount, const float* const* tapDelays,
                             const float* feedback, float* outputL, float* outputR, int numSamples) noexcept
{
    const int n = std::clamp (tapCount, 1, maxTaps);
    numSamples = std::clamp (numSamples, 0, kernelBlockSize);
    const bool stereo = inputR != nullptr && outputR != nullptr;

    if (!isReady())
    {
        std::fill (outputL, outputL + numSamples, 0.0f);
        if (stereo)
            std::fill (outputR, outputR + numSamples, 0.0f);
        return;
    }

    const float exponent = 1.0f / (float)n;
    for (int i = 0; i < numSamples; ++i)
    {
        const float f = feedback[i] >= 0.0f ? std::min (feedback[i], 1.0f) : 0.0f; // NaN gives 0
        tapGain[(size_t)i] = std::pow (f, exponent);
    }

    processChannel (tapsL, tapOutL, feedbackL, inputL, n, tapDelays, tapGain.data(), outputL, numSamples);
    if (stereo)
        processChannel (tapsR, tapOutR, feedbackR, inputR, n, tapDelays, tapGain.data(), outputR, numSamples);
}

} // namespace quarn
