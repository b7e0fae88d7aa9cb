/*
 * Drives a multi-tap delay whose tap times follow a bouncing-ball pattern. tapTargets splits one
 * delay time into a time for each tap, and process hands those targets to tapDelays for each
 * kernel block, whose rendered per-tap delays and resting points the taps then run over. prepare
 * readies both, reporting only whether the taps succeeded.
 */
#include "reference/BallDelayReference.h"

#include <algorithm>

namespace quarn::reference
{

bool BallDelay::prepare (float sampleRate)
{
    tapDelays.prepare (sampleRate);
    return taps.prepare (sampleRate);
}

std::array<float, MultiTapDelay::maxTaps> BallDelay::tapTargets (float delaySeconds, int bounces,
                                                                 int direction) noexcept
{
    const int n = std::clamp (bounces, 1, MultiTapDelay::maxTaps);

    // The first n targets add up to delaySeconds. Down, with n = 2 and 1.5 s: the sum is 1 + 1/2 =
    // 1.5, base is 1.0 s, and the targets are 1.0 and 0.5 s. Up, with n = 2 and 1 s: the sum is
    // 1/2 + 1/3, base is 1.2 s, and the targets are 0.4 and 0.6 s.
    float harmonicSum = 0.0f;
    for (int k = 1; k <= n; ++k)
        harmonicSum += 1.0f / (float)(direction == up ? k + 1 : k);

    const float base = (1.0f / harmonicSum) * delaySeconds;

    std::array<float, MultiTapDelay::maxTaps> targets{};
    for (int k = 1; k <= MultiTapDelay::maxTaps; ++k)
    {
        // Taps past the n-th repeat the n-th target.
        const int bounce = std::min (k, n);
        targets[(size_t)k - 1] = direction == up ? base / (float)(n + 2 - bounce) : base / (float)bounce;
    }
    return targets;
}

void BallDelay::process (const float* inputL, const float* inputR, float delaySeconds, const float* feedback,
                         int bounces, int direction, float* outputL, float* outputR, int numSamples) noexcept
{
    const int n = std::clamp (bounces, 1, MultiTapDelay::maxTaps);
    const auto targets = tapTargets (delaySeconds, n, direction);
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

} // namespace quarn::reference
