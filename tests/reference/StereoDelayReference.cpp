/*
 * Two cubic-interpolated double-precision delay lines, each writing its input and then reading its
 * echo once per sample. Without a right channel only the left line runs with its own feedback. In
 * the ping-pong modes the summed input enters one line and each line's echo feeds the other.
 * Otherwise the lines run separately, and the shorter delay gets a lowered feedback so both echoes
 * fade at the same rate per second. prepare sizes both lines and frees both if either fails.
 */
#include "reference/StereoDelayReference.h"

#include "effects/FeedbackLimit.h"
#include "effects/dsp/DelayLine.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace quarn::reference
{

namespace
{
// With maxDelay = length - 2, the farthest point read, d0 + 1, is at most length - 1 samples back
// and so never reaches the slot just written.
constexpr int guardSamples = 2;
constexpr double minimumDelaySeconds = 0.001;

bool prepareLine (StereoDelay::Line& line, float rate)
{
    line.buffer.reset();
    line.length = line.byteSize = 0;
    line.sampleRate = rate;

    if (!(rate > 0.0f) || !std::isfinite (rate))
        return false;

    // The ring holds maxSeconds of samples plus the two guard slots.
    const int size = (int)((double)rate * line.maxSeconds) + guardSamples;
    line.buffer.reset (new (std::nothrow) double[(size_t)size]);
    if (line.buffer == nullptr)
        return false;

    std::fill (line.buffer.get(), line.buffer.get() + size, 0.0);
    line.length = size;
    line.byteSize = (int)sizeof (double) * size;
    // A write position that is still inside the new ring is kept.
    if (line.writeIndex >= size || line.writeIndex < 0)
        line.writeIndex = 0;
    return true;
}

/** Feedback of the shorter of two delays so that both loops lose the same level per second. */
float matchedFeedback (float feedback, float shorter, float longer) noexcept
{
    if (!(feedback > 0.0f))
        return 0.0f;
    // Returns feedback^(shorter/longer): 0.5 with delays 0.25 s and 0.5 s gives about 0.707, and
    // two passes of 0.707 lose 0.5, as one pass of the longer loop does. Zero, negative or NaN
    // feedback gives 0.
    return std::exp (std::log (feedback) * shorter / longer);
}

float limitDelaySeconds (float seconds) noexcept
{
    // Used only to compare the two delays; step limits the delay again against the line's
    // maxSeconds.
    return std::isfinite (seconds) ? std::clamp (seconds, (float)minimumDelaySeconds, 8.0f)
                                   : (float)minimumDelaySeconds;
}
} // namespace

float StereoDelay::Line::step (double x, double delaySeconds) noexcept
{
    if (buffer == nullptr)
        return 0.0f;

    buffer[(size_t)writeIndex] = x;

    const double maxDelay = (double)(length - guardSamples);
    const double seconds =
        std::isfinite (delaySeconds) ? std::clamp (delaySeconds, minimumDelaySeconds, maxSeconds) : minimumDelaySeconds;
    const double d = std::clamp (seconds * sampleRate, 0.0, maxDelay);

    // y0 lies d0 samples back, y1 one sample nearer; f runs from y0 towards y1.
    int d0 = (int)d; // the ceiling of d (never negative here), without a library call
    if ((double)d0 < d)
        ++d0;
    // With d = 100.3, d0 is 101 and f is 0.7, so the points lie 102, 101, 100 and 99 samples back.
    const double f = (double)d0 - d;
    auto at = [this] (int delay)
    {
        int index = writeIndex - delay;
        if (index < 0)
            index += length;
        return buffer[(size_t)index];
    };
    const float y = cubicInterpolate (at (d0 + 1), at (d0), at (std::max (d0 - 1, 0)), at (std::max (d0 - 2, 0)), f);

    if (++writeIndex >= length)
        writeIndex = 0;
    return y;
}

bool StereoDelay::prepare (float sampleRate)
{
    // Both lines are prepared even when the first fails.
    const bool left = prepareLine (lineL, sampleRate);
    const bool right = prepareLine (lineR, sampleRate);
    if (left && right)
        return true;

    lineL.buffer.reset();
    lineR.buffer.reset();
    return false;
}

void StereoDelay::process (const float* inputL, const float* inputR, int mode, const float* delayL, const float* delayR,
                           const float* feedback, float* outputL, float* outputR, int numSamples) noexcept
{
    if (inputR == nullptr || outputR == nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float in = limitFeedback (feedback[i] * lastL) + inputL[i];
            outputL[i] = lastL = lineL.step (in, delayL[i]);
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float f = feedback[i];
        float inL, inR;

        // Only one line takes the summed input; the other hears only the first line's echo.
        if (mode == pingPongLR)
        {
            inL = limitFeedback (f * lastR) + inputL[i] + inputR[i];
            inR = limitFeedback (f * lastL);
        }
        else if (mode == pingPongRL)
        {
            inL = limitFeedback (f * lastR);
            inR = limitFeedback (f * lastL) + inputL[i] + inputR[i];
        }
        else
        {
            // Non-finite delays count as 1 ms here, just as step reads them.
            const float dL = limitDelaySeconds (delayL[i]), dR = limitDelaySeconds (delayR[i]);
            float fL = f, fR = f;
            if (dL > dR)
                fR = matchedFeedback (f, dR, dL);
            else if (dR > dL)
                fL = matchedFeedback (f, dL, dR);

            inL = limitFeedback (fL * lastL) + inputL[i];
            inR = limitFeedback (fR * lastR) + inputR[i];
        }

        // Both lines advance every sample in every stereo mode, so their write positions stay in
        // step.
        outputL[i] = lastL = lineL.step (inL, delayL[i]);
        outputR[i] = lastR = lineR.step (inR, delayR[i]);
    }
}

} // namespace quarn::reference
