#pragma once

#include "effects/GlidingTapDelays.h"
#include "effects/TapChain.h"

#include <array>
#include <cstdint>

namespace quarn
{

/** RAIN DROP: sixteen echoes in series, each tap's delay a fixed random point between the block's
    delay and three times it. */
class RainDrop
{
public:
    using Factors = std::array<float, TapChain::maxTaps>;

    /** randomFactors: one value 0 to 1 per tap, kept for the object's life. */
    explicit RainDrop (const Factors& factors) noexcept : randomFactors (factors) {}

    /** The sixteen factors every new rain drop gets: the first sixteen values of the classic 15-bit
        linear congruential sequence from seed 1 (state = state x 214013 + 2531011, value = bits 16
        to 30 of the state), each divided by 32767, so the pattern is the same on every platform. */
    static Factors standardFactors() noexcept;

    /** Off the audio thread: sizes and clears the lines, each for the longest delay of its tap, and prepares
        the tap smoothers. Returns false (and the delay is not ready) when allocation fails. */
    bool prepare (float sampleRate);

    /** The longest delay each tap is asked for: the longest delay time times 1 + 2 x its factor. */
    TapChain::TapSeconds longestTapSeconds() const noexcept;

    bool isReady() const noexcept { return taps.isReady(); }

    /** delaySeconds for the block, feedback one value per sample. The right channel is processed
        only when both inputR and outputR are given. */
    void process (const float* inputL, const float* inputR, float delaySeconds, const float* feedback, float* outputL,
                  float* outputR, int numSamples) noexcept;

    Factors randomFactors;
    TapChain taps;
    GlidingTapDelays tapDelays;
};

} // namespace quarn
