#include "effects/PitchShifter.h"

#include "effects/FeedbackLimit.h"
#include "effects/dsp/DelayLine.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace quarn
{

namespace
{
/** The four frames around a position of the window ring, as readRingCubic finds them for a position inside
    the ring, worked out once for both channels. A position outside the ring (or not finite) is left to
    readRingCubic, which wraps it. */
struct RingPoints
{
    static constexpr int stride = 2;

    RingPoints (int ringLength, double pos) noexcept : length (ringLength)
    {
        inside = pos >= 0.0 && pos < (double)length;
        if (!inside)
            return;

        i0 = (int)pos;
        f = pos - (double)i0;
        i1 = i0 + 1 >= length ? 0 : i0 + 1;
        i2 = i1 + 1 >= length ? 0 : i1 + 1;
        im1 = i0 - 1 < 0 ? i0 - 1 + length : i0 - 1;
    }

    float read (const float* ring, double pos, int channel) const noexcept
    {
        if (!inside)
            return readRingCubic (ring, length, pos, stride, channel);

        auto at = [=] (int frame) { return (double)ring[frame * stride + channel]; };
        return cubicInterpolate (at (im1), at (i0), at (i1), at (i2), f);
    }

    int length;
    bool inside = false;
    int im1 = 0, i0 = 0, i1 = 0, i2 = 0;
    double f = 0.0;
};
} // namespace

bool PitchShifter::prepare (float rate)
{
    pitchBuffer = {};
    windowLength = 0;

    if (!(rate > 0.0f) || !std::isfinite (rate))
        return false;

    sampleRate = rate;
    inverseSampleRate = 1.0f / rate;
    writeIndex = 0;
    headDelay0 = windowSeconds;
    headDelay1 = windowSeconds * 0.5f;

    bool linesReady = true;
    for (auto& line : feedbackLines)
    {
        linesReady = line.prepare (rate) && linesReady;
        line.setDelay ((int)(rate * 0.037f));
    }

    const int frames = std::max (1, (int)(rate * bufferSeconds));
    try
    {
        if (linesReady)
            pitchBuffer.assign ((size_t)frames * channelCount, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        pitchBuffer = {};
    }

    windowLength = std::clamp ((int)(windowSeconds * rate), 1, frames);
    return isPrepared();
}

void PitchShifter::process (const float* inputL, const float* inputR, const float* shift, const float* feedback,
                            float* outputL, float* outputR, int numSamples) noexcept
{
    const bool stereo = inputR != nullptr && outputR != nullptr;

    if (!isPrepared())
    {
        std::fill (outputL, outputL + numSamples, 0.0f);
        if (stereo)
            std::fill (outputR, outputR + numSamples, 0.0f);
        return;
    }

    const int channels = stereo ? 2 : 1;
    const float* inputs[channelCount] = { inputL, inputR };
    float* outputs[channelCount] = { outputL, outputR };
    float* ring = pitchBuffer.data();
    const double length = windowLength;

    auto wrapPosition = [length] (double pos)
    {
        if (pos < 0.0)
            pos += length;
        return pos;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        // Head 0 has full weight in the middle of the window and none at its wrap; head 1, half a
        // window away, the opposite.
        const float x = headDelay0 * windowRate;
        const float t = x < 0.5f ? 2.0f * x : 2.0f - 2.0f * x;
        const float a = 1.0f - t;
        const float weight0 = 1.0f - a * a;
        const float weight1 = 1.0f - (1.0f - a) * (1.0f - a);

        const double pos0 = wrapPosition (writeIndex - (double)headDelay0 * sampleRate);
        const double pos1 = wrapPosition (writeIndex - (double)headDelay1 * sampleRate);
        const float fb = std::isfinite (feedback[i]) ? feedback[i] * 0.7f : 0.0f;

        for (int c = 0; c < channels; ++c)
        {
            const float returned = feedbackLines[c].writeAndRead (feedbackMemory[c]);
            ring[(size_t)writeIndex * channelCount + (size_t)c] = inputs[c][i] + returned * fb;
        }

        // Both channels read at the same frame positions.
        const RingPoints head0 (windowLength, pos0), head1 (windowLength, pos1);
        for (int c = 0; c < channels; ++c)
        {
            float out = head0.read (ring, pos0, c) * weight0;
            out += head1.read (ring, pos1, c) * weight1;
            // The heads' weights sum to as much as 1.5, so at full feedback the loop gains: what it
            // returns (the output itself) is held to the limit every feedback loop keeps.
            out = std::isfinite (out) ? limitFeedback (out) : 0.0f;
            feedbackMemory[c] = out;
            outputs[c][i] = out;
        }

        if (++writeIndex >= windowLength)
            writeIndex = 0;

        float s = std::isfinite (shift[i]) ? std::clamp (shift[i], -2.0f, 2.0f) : 0.0f;
        if (s < 0.0f)
            s *= 0.5f;

        for (float* delay : { &headDelay0, &headDelay1 })
        {
            *delay -= s * inverseSampleRate;
            if (*delay < 0.0f)
                *delay += windowSeconds;
            if (*delay >= windowSeconds)
                *delay -= windowSeconds;
            if (!(*delay >= 0.0f && *delay < windowSeconds))
                *delay = 0.0f;
        }
    }
}

} // namespace quarn
