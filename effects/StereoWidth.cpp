/*
 * Passes the left channel through unchanged and delays the right channel by width × 2 ms through
 * one delay line, writing each sample before reading it back.
 */
#include "effects/StereoWidth.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

bool StereoWidth::prepare (float rate)
{
    line.prepare (rate);
    return line.isPrepared();
}

void StereoWidth::process (const float* inputL, const float* inputR, const float* width, float* outputL, float* outputR,
                           int numSamples) noexcept
{
    if (outputL != inputL)
        std::copy (inputL, inputL + numSamples, outputL);

    if (inputR == nullptr || outputR == nullptr)
        return;

    const double rate = line.sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        // For example, width 0.5 gives 0.001 s, which is 44.1 samples at 44100 Hz. A negative
        // width is clamped to no delay.
        const float delaySeconds = width[i] * 0.002f;
        line.write (inputR[i]);
        // An unprepared line passes the right input through unchanged.
        outputR[i] = line.isPrepared() ? line.read (std::max (delaySeconds, 0.0f) * rate) : inputR[i];
        line.advance();
    }
}

} // namespace quarn
