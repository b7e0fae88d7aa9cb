/*
 * Computes the sixteen tap delays of a bouncing-ball echo pattern and drives GlidingTapDelays and
 * TapChain with them. prepare must run first; it sizes the chain's lines with longestTapSeconds,
 * the largest delay each tap is asked for over every bounce count and both directions. process
 * computes the targets once per block, then in each kernel block lets tapDelays glide toward them
 * and hands its buffers and resting point to taps.
 */
#include "effects/BallDelay.h"

#include "effects/EffectParameters.h"

#include <algorithm>

namespace quarn
{

TapChain::TapSeconds BallDelay::longestTapSeconds() noexcept
{
    // The taps glide between their targets, never beyond the longest; the taps past the bounce count
    // rest on the last bounce's delay, so that each tap can be asked for most of the pattern.
    constexpr int longestDivision = 11;   // two whole notes
    constexpr float slowestTempo = 20.0f; // the slowest tempo safeTempo lets through
    const float longestPattern = shortDivisionSeconds (longestDivision, slowestTempo);
    TapChain::TapSeconds spans{};
    for (int bounces = 1; bounces <= TapChain::maxTaps; ++bounces)
        for (int direction : { down, up })
        {
            const auto targets = tapTargets (longestPattern, bounces, direction);
            for (size_t k = 0; k < spans.size(); ++k)
                spans[k] = std::max (spans[k], std::min (targets[k] * 1.001f, TapChain::longestSeconds));
        }
    return spans;
}

bool BallDelay::prepare (float sampleRate)
{
    tapDelays.prepare (sampleRate);
    return taps.prepare (sampleRate, longestTapSeconds());
}

std::array<float, TapChain::maxTaps> BallDelay::tapTargets (float delaySeconds, int bounces, int direction) noexcept
{
    const int n = std::clamp (bounces, 1, TapChain::maxTaps);

    float harmonicSum = 0.0f;
    for (int k = 1; k <= n; ++k)
        harmonicSum += 1.0f / (float)(direction == up ? k + 1 : k);

    // Dividing by harmonicSum makes the first n targets add up to delaySeconds: down with 3
    // bounces has sum 11/6 and targets 6/11, 3/11, 2/11 of it; up has 13/12 and 3/13, 4/13, 6/13.
    const float base = (1.0f / harmonicSum) * delaySeconds;

    std::array<float, TapChain::maxTaps> targets{};
    for (int k = 1; k <= TapChain::maxTaps; ++k)
    {
        const int bounce = std::min (k, n);
        // Up divides base by n+1 down to 2, so the delays grow; taps past n repeat bounce n's
        // delay.
        targets[(size_t)k - 1] = direction == up ? base / (float)(n + 2 - bounce) : base / (float)bounce;
    }
    return targets;
}

void BallDelay::process (const float* inputL, const float* inputR, float delaySeconds, const float* feedback,
                         int bounces, int direction, float* outputL, float* outputR, int numSamples) noexcept
{
    const int n = std::clamp (bounces, 1, TapChain::maxTaps);
    const auto targets = tapTargets (delaySeconds, n, direction);
    // Either right pointer null makes the call mono.
    const bool stereo = inputR != nullptr && outputR != nullptr;

    forEachKernelBlock (numSamples,
                        [&] (int start, int count)
                        {
                            tapDelays.render (targets.data(), count);
                            taps.process (inputL + start, stereo ? inputR + start : nullptr, n, tapDelays.getBuffers(),
                                          feedback + start, outputL + start, stereo ? outputR + start : nullptr, count,
                                          tapDelays.getRestingFrom());
                        });
}

} // namespace quarn
