#include "effects/GlidingTapDelays.h"

#include <algorithm>
#include <cmath>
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

    bool gliding = false;
    for (int k = 0; k < numTaps; ++k)
    {
        if (firstBlock)
            smoothers[(size_t)k].state = targets[k];
        gliding = gliding || smoothers[(size_t)k].state != targets[k];
    }
    firstBlock = false;

    if (gliding)
    {
        glide (targets, numSamples);
        return;
    }

    // Every tap rests on its target. A buffer that already holds it (from the blocks before) stays.
    for (size_t k = 0; k < (size_t)numTaps; ++k)
    {
        float* buffer = tapDelays[k].data();
        if (filledWithTarget[k] < numSamples || std::memcmp (buffer, &targets[k], sizeof (float)) != 0)
        {
            std::fill (buffer, buffer + numSamples, targets[k]);
            filledWithTarget[k] = numSamples;
        }
        restingFrom[k] = 0;
    }
}

// Each tap steps towards its target until it stands on it (a step that makes no progress lands it),
// then holds the target for the rest of the block. The taps step side by side, sample by sample, so
// that their glides run at once rather than each waiting on its own previous step.
void GlidingTapDelays::glide (const float* targets, int numSamples) noexcept
{
    std::array<OnePoleSmoother, numTaps> glides = smoothers;
    std::array<float, numTaps> target{};
    std::array<int, numTaps> steps{};
    std::copy (targets, targets + numTaps, target.begin());

    for (int i = 0; i < numSamples; ++i)
        for (size_t k = 0; k < (size_t)numTaps; ++k)
        {
            const float state = glides[k].state;
            const bool resting = state == target[k];
            const float next = glides[k].step (state, target[k]);
            glides[k].state = resting ? state : next;
            steps[k] += resting ? 0 : 1;
            tapDelays[k][(size_t)i] = resting ? target[k] : next;
        }

    for (size_t k = 0; k < (size_t)numTaps; ++k)
    {
        // As in every smoother, a state that is not finite starts again from 0.
        smoothers[k].state = std::isfinite (glides[k].state) ? glides[k].state : 0.0f;
        restingFrom[k] = steps[k];
        filledWithTarget[k] = steps[k] == 0 ? numSamples : 0;
    }
}

} // namespace quarn
