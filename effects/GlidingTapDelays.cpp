#include "effects/GlidingTapDelays.h"

#include <algorithm>
#include <cstring>

namespace quarn
{

GlidingTapDelays::GlidingTapDelays() noexcept
{
    for (int k = 0; k < numTaps; ++k)
        pointers[(size_t)k] = tapDelays[(size_t)k].data();
}

void GlidingTapDelays::prepare (float sampleRate) noexcept
{
    for (auto& smoother : smoothers)
        smoother.prepare (sampleRate);
}

void GlidingTapDelays::render (const float* targets, int numSamples) noexcept
{
    numSamples = std::clamp (numSamples, 0, kernelBlockSize);

    for (int k = 0; k < numTaps; ++k)
    {
        auto& smoother = smoothers[(size_t)k];
        auto* buffer = tapDelays[(size_t)k].data();
        const float target = targets[k];

        if (firstBlock)
            smoother.state = target;

        // Step by step until the glide lands on the target (a step that makes no progress lands it),
        // then the target for the rest of the block.
        const OnePoleSmoother glide = smoother; // a copy the buffer's writes cannot touch
        float state = smoother.state;
        int i = 0;
        for (; i < numSamples && state != target; ++i)
        {
            state = glide.step (state, target);
            buffer[i] = state;
        }
        smoother.state = state;
        restingFrom[(size_t)k] = i;

        // A tap resting at the same target as in the blocks before keeps its buffer as it stands.
        auto& filled = filledWithTarget[(size_t)k];
        if (i > 0 || filled < numSamples || std::memcmp (buffer, &target, sizeof target) != 0)
        {
            std::fill (buffer + i, buffer + numSamples, target);
            filled = i == 0 ? numSamples : 0;
        }
    }

    firstBlock = false;
}

} // namespace quarn
