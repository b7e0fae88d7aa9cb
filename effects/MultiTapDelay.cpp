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

void MultiTapDelay::processChannel (std::array<DelayLine, maxTaps>& taps, std::array<float, maxTaps>& tapOut,
                                    float& loop, const float* input, int tapCount, const float* const* tapDelays,
                                    const float* gain, float* output, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (int k = 0; k < tapCount; ++k)
        {
            auto& line = taps[(size_t)k];
            const float x = k == 0 ? limitFeedback (gain[i] * loop) + input[i] : tapOut[(size_t)k - 1] * gain[i];
            line.write (x);

            float seconds = tapDelays[k][i];
            seconds = std::isfinite (seconds) ? std::clamp (seconds, 0.001f, maxSeconds) : 0.001f;
            tapOut[(size_t)k] = line.readSeconds (seconds);
            line.advance();
            sum += tapOut[(size_t)k];
        }

        output[i] = sum;
        loop = tapOut[(size_t)tapCount - 1];
    }
}

void MultiTapDelay::process (const float* inputL, const float* inputR, int tapCount, const float* const* tapDelays,
                             const float* feedback, float* outputL, float* outputR, int numSamples) noexcept
{
    const int n = std::clamp (tapCount, 1, maxTaps);
    numSamples = std::clamp (numSamples, 0, kernelBlockSize);

    const float exponent = 1.0f / (float)n;
    for (int i = 0; i < numSamples; ++i)
    {
        const float f = feedback[i] >= 0.0f ? std::min (feedback[i], 1.0f) : 0.0f; // NaN gives 0
        tapGain[(size_t)i] = std::pow (f, exponent);
    }

    processChannel (tapsL, tapOutL, feedbackL, inputL, n, tapDelays, tapGain.data(), outputL, numSamples);
    if (inputR != nullptr && outputR != nullptr)
        processChannel (tapsR, tapOutR, feedbackR, inputR, n, tapDelays, tapGain.data(), outputR, numSamples);
}

} // namespace quarn
