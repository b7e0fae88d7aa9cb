#pragma once

#include "effects/dsp/DelayLine.h"

namespace quarn
{

/** Widens the image by delaying the right channel by up to 2 ms; the left channel passes unchanged. */
class StereoWidth
{
public:
    /** Off the audio thread: sizes and clears the one-second line. Returns false when the allocation
        failed; process then passes both channels unchanged. */
    bool prepare (float rate);

    /** width is per sample (0 to 1): the right channel is delayed by width x 2 ms. */
    void process (const float* inputL, const float* inputR, const float* width, float* outputL, float* outputR,
                  int numSamples) noexcept;

private:
    DelayLine line{ 1.0f };
};

} // namespace quarn
