#pragma once

#include "effects/FeedbackLimit.h"
#include "effects/TapChain.h"
#include "effects/dsp/OnePoleSmoother.h"

#include <array>

namespace quarn
{

/** The sixteen per-sample tap delays of a multi-tap delay, each gliding to its target through its
    own smoother (about 40 ms). On the first block after creation every tap starts at its target. */
class GlidingTapDelays
{
public:
    static constexpr int numTaps = TapChain::maxTaps;

    GlidingTapDelays() noexcept;

    /** Gives every smoother the rate and the 40 ms glide coefficient. */
    void prepare (float sampleRate) noexcept;

    /** Fills numSamples (at most kernelBlockSize) delays of every tap, gliding from where each tap
        stands towards targets[k] seconds. */
    void render (const float* targets, int numSamples) noexcept;

    const float* const* getBuffers() const noexcept { return pointers.data(); }

    /** For each tap, the sample of the last block from which on it rested at its target (the block's
        length when it never landed): for TapChain::process. */
    const int* getRestingFrom() const noexcept { return restingFrom.data(); }

    std::array<std::array<float, kernelBlockSize>, numTaps> tapDelays{};
    std::array<OnePoleSmoother, numTaps> smoothers{};
    bool firstBlock = true;

private:
    void glide (const float* targets, int numSamples) noexcept;

    std::array<const float*, numTaps> pointers{};
    std::array<int, numTaps> restingFrom{};
    std::array<int, numTaps> filledWithTarget{}; ///< leading samples of each buffer that hold its target
};

} // namespace quarn
