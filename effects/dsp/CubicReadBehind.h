#pragma once

#include "effects/dsp/DelayLine.h"

namespace quarn
{

/** The four-point cubic read of DelayLine::read, inline and without its range checks, for the loops
    that read a line once or more per sample.

    ring holds `length` samples, the newest at index `newest` (the write position of the sample just
    written). The delay d (samples) must lie above 1 and at most length - 2 (DelayLine::maxDelaySamples):
    there every one of the four points is a written sample and the result is DelayLine::read's. */
inline float readCubicBehind (const float* ring, int length, int newest, double d) noexcept
{
    int d0 = (int)d; // the ceiling of a positive d
    if ((double)d0 < d)
        ++d0;
    const double f = (double)d0 - d;

    int i0 = newest - d0;
    if (i0 < 0)
        i0 += length;
    if (i0 >= 1 && i0 < length - 2) // the four points lie side by side
    {
        const float* y = ring + i0;
        return cubicInterpolate (y[-1], y[0], y[1], y[2], f);
    }
    int im1 = i0 - 1;
    if (im1 < 0)
        im1 += length;
    int i1 = i0 + 1;
    if (i1 >= length)
        i1 -= length;
    int i2 = i1 + 1;
    if (i2 >= length)
        i2 -= length;

    return cubicInterpolate (ring[im1], ring[i0], ring[i1], ring[i2], f);
}

/** Whether readCubicBehind serves a delay of d samples in a line of `length` samples (false for NaN). */
inline bool withinCubicBehind (double d, int length) noexcept
{
    return d > 1.0 && d <= (double)(length - DelayLine::guardSamples);
}

/** Reads count samples of a line at once: read j is readCubicBehind (ring, length, w_j, d[j]), where w_j is
    writeIndex + j wrapped at length. Every d[j] must satisfy withinCubicBehind, and the caller makes sure
    that no read needs a sample not yet written. Consecutive reads whose delays share their whole-sample
    part read neighbouring points, which this loop takes as runs. */
void readCubicBehindRun (const float* ring, int length, int writeIndex, const double* d, float* out,
                         int count) noexcept;

} // namespace quarn
