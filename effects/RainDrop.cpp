/*
 * Builds each tap's delay target from the block's delay and its fixed factor, glides the tap
 * delays toward those targets, and runs the tap chain over the glided delays kernel block by
 * kernel block. prepare sizes both parts, and the tap chain's lines take their length from
 * longestTapSeconds.
 */
#include "effects/RainDrop.h"

#include "effects/EffectParameters.h"

#include <algorithm>

namespace quarn
{

RainDrop::Factors RainDrop::standardFactors() noexcept
{
    std::uint32_t state = 1;
    Factors factors{};
    for (auto& factor : factors)
    {
        // Unsigned multiplication wraps modulo 2^32, so the sequence is the same on every
        // platform.
        state = state * 214013u + 2531011u;
        // Bits 16 to 30 give 0 to 32767, so each factor lies in 0 to 1.
        factor = (float)((double)((state >> 16) & 0x7FFFu) / 32767.0);
    }
    return factors;
}

TapChain::TapSeconds RainDrop::longestTapSeconds() const noexcept
{
    // The taps glide between their targets, never beyond the longest; the small allowance covers the
    // rounding of the targets' single-precision arithmetic.
    const float longestDelay = rainDropSeconds (1.0f);
    TapChain::TapSeconds spans{};
    for (size_t k = 0; k < spans.size(); ++k)
        spans[k] = (longestDelay + 2.0f * longestDelay * std::max (randomFactors[k], 0.0f)) * 1.001f;
    return spans;
}

bool RainDrop::prepare (float sampleRate)
{
    tapDelays.prepare (sampleRate);
    // Only the tap chain's result is returned.
    return taps.prepare (sampleRate, longestTapSeconds());
}

void RainDrop::process (const float* inputL, const float* inputR, float delaySeconds, const float* feedback,
                        float* outputL, float* outputR, int numSamples) noexcept
{
    Factors targets{};
    for (size_t k = 0; k < targets.size(); ++k)
        targets[k] = delaySeconds + 2.0f * delaySeconds * randomFactors[k];

    const bool stereo = inputR != nullptr && outputR != nullptr;

    forEachKernelBlock (numSamples,
                        [&] (int start, int count)
                        {
                            // The glided delays are rendered for this kernel block first, because
                            // the tap chain reads them from getBuffers for the same count.
                            tapDelays.render (targets.data(), count);
                            taps.process (inputL + start, stereo ? inputR + start : nullptr, TapChain::maxTaps,
                                          tapDelays.getBuffers(), feedback + start, outputL + start,
                                          stereo ? outputR + start : nullptr, count, tapDelays.getRestingFrom());
                        });
}

} // namespace quarn
