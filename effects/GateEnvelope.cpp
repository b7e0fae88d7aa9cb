/*
 * Turns an input's level into a gate that rises linearly, holds at 1 and falls linearly back to 0.
 * prepare sets the step sizes, and process steps a four-state machine one sample at a time.
 */
#include "effects/GateEnvelope.h"

#include <cmath>

namespace quarn
{

void GateEnvelope::prepare (float attackSeconds, float holdSeconds, float releaseSeconds, float rate,
                            float newThreshold) noexcept
{
    sampleRate = rate;
    // One step per sample, so a rise takes seconds x rate + 1 samples: 10 ms at 44100 Hz is 442,
    // and 0 s gives 1.
    attackStep = 1.0f / (attackSeconds * rate + 1.0f);
    holdSamples = holdSeconds * rate;
    releaseStep = 1.0f / (releaseSeconds * rate + 1.0f);
    threshold = newThreshold;
}

void GateEnvelope::process (const float* input, float* levels, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // A loud sample in any state restarts opening; from holding this clamps at 1 again and
        // restarts the hold count.
        if (std::abs (input[i]) > threshold)
            state = opening;

        switch (state)
        {
            case opening:
                level += attackStep;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    holdCounter = 0.0f;
                    state = holding;
                }
                break;
            case holding:
                holdCounter += 1.0f;
                if (holdCounter > holdSamples)
                    state = closing;
                break;
            case closing:
                level -= releaseStep;
                if (level < 0.0f)
                {
                    level = 0.0f;
                    state = closed;
                }
                break;
            default:
                level = 0.0f;
                break;
        }

        levels[i] = level;
    }
}

} // namespace quarn
