#include "effects/GlidingTapDelays.h"

#include <algorithm>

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

        for (int i = 0; i < numSamples; ++i)
        {
            if (smoother.state == target)
            {
                std::fill (buffer + i, buffer + numSamples, target);
                break;
            }

            // Close to the target a single-precision step can round to no change at all; the glide
            // has arrived then, rather than stalling a little off the target for good.
            const float previous = smoother.state;
            if (smoother.next (target) == previous)
                smoother.state = target;
            buffer[i] = smoother.state;
        }
    }

    firstBlock = false;
}

} // namespace quarn
