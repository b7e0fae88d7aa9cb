#pragma once

#include "effects/GlidingTapDelays.h"
#include "effects/TapChain.h"

#include <array>

namespace quarn
{

/** BALL DOWN and BALL UP: a pattern of up to sixteen echoes whose gaps shrink like a ball bouncing
    to rest (down) or grow (up); the gaps add up to the pattern length. */
class BallDelay
{
public:
    enum Direction
    {
        down = 0,
        up = 1
    };

    /** Off the audio thread: sizes and clears the lines, each for the longest delay of its tap, and prepares
        the tap smoothers. Returns false (and the delay is not ready) when allocation fails. */
    bool prepare (float sampleRate);

    /** The longest delay each tap is asked for, over every bounce count and both directions, for the
        longest pattern at the slowest tempo (limited to the lines' 8 s). */
    static TapChain::TapSeconds longestTapSeconds() noexcept;

    bool isReady() const noexcept { return taps.isReady(); }

    /** delaySeconds is the pattern length for the block, feedback one value per sample, bounces 1 to
        16, direction down (0) or up (1). The right channel is processed only when both inputR and
        outputR are given. */
    void process (const float* inputL, const float* inputR, float delaySeconds, const float* feedback, int bounces,
                  int direction, float* outputL, float* outputR, int numSamples) noexcept;

    /** The delay of each of the sixteen taps for a pattern; taps beyond the bounce count take the
        last bounce's delay, so that they glide from there when the count grows. */
    static std::array<float, TapChain::maxTaps> tapTargets (float delaySeconds, int bounces, int direction) noexcept;

    TapChain taps;
    GlidingTapDelays tapDelays;
};

} // namespace quarn
