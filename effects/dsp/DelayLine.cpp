/*
 * Implements the cubic ring read and DelayLine's sizing, clearing and delayed read. readRingCubic
 * takes any fractional position and wraps it into the ring. DelayLine::read turns a delay into
 * points counted back from the write position and lets at do the wrap.
 */
#include "effects/dsp/DelayLine.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

float readRingCubic (const float* ring, int length, double pos, int stride, int channel) noexcept
{
    if (ring == nullptr || length <= 0)
        return 0.0f;

    if (!std::isfinite (pos))
        pos = 0.0;
    if (pos < 0.0 || pos >= (double)length)
    {
        // fmod and then a shift bring, for example, -0.5 in a ring of 100 to 99.5.
        pos = std::fmod (pos, (double)length);
        if (pos < 0.0)
            pos += (double)length;
    }

    int i = (int)pos;
    const double f = pos - (double)i;

    // Adding length to a tiny negative remainder can round up to exactly length, which this folds
    // back to 0.
    const int i0 = i >= length ? i - length : i;
    int i1 = i0 + 1;
    if (i1 >= length)
        i1 = 0;
    int i2 = i1 + 1;
    if (i2 >= length)
        i2 = 0;
    int im1 = i0 - 1;
    if (im1 < 0)
        im1 += length;

    auto sample = [=] (int frame) { return (double)ring[(size_t)(frame * stride + channel)]; };
    return cubicInterpolate (sample (im1), sample (i0), sample (i1), sample (i2), f);
}

void DelayLine::prepare (float rate)
{
    // Everything is reset before any check, so a bad rate or a failed allocation leaves an
    // unprepared line that reads 0.
    buffer.reset();
    capacity = length = 0;
    writeIndex = 0;
    lastOutput = 0.0f;
    sampleRate = rate;

    if (!(rate > 0.0f) || !std::isfinite (rate) || !(maxSeconds > 0.0f) || !std::isfinite (maxSeconds))
        return;

    const double span = std::min ((double)rate * (double)maxSeconds, 1.0e8);
    // The small allowance keeps spans like 0.01 s x 1000 Hz, inexact in single precision, whole.
    const int size = (int)(span + 1.0e-3) + guardSamples;

    if (!buffer.allocate ((size_t)size))
        return;

    capacity = length = size;
}

void DelayLine::clear() noexcept
{
    if (isPrepared())
        std::fill (buffer.get(), buffer.get() + length, 0.0f);
    lastOutput = 0.0f;
}

float DelayLine::read (double delaySamples) const noexcept
{
    if (!isPrepared())
        return 0.0f;

    const double maxDelay = (double)maxDelaySamples();
    const double d = std::isfinite (delaySamples) ? std::clamp (delaySamples, 0.0, maxDelay) : 0.0;

    // Point y0 lies d0 samples back, y1 one sample nearer; f runs from y0 towards y1.
    const int d0 = (int)std::ceil (d);
    const double f = (double)d0 - d;

    // For example, d = 2.25 gives d0 = 3, f = 0.75 and points at delays 4, 3, 2 and 1. Below one
    // sample, the nearer points fall back to the newest sample.
    const double ym1 = at (d0 + 1);
    const double y0 = at (d0);
    const double y1 = at (std::max (d0 - 1, 0));
    const double y2 = at (std::max (d0 - 2, 0));
    return cubicInterpolate (ym1, y0, y1, y2, f);
}

} // namespace quarn
