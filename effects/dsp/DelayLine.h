#pragma once

#include "effects/dsp/ZeroedFloats.h"

#include <algorithm>

namespace quarn
{

/** Catmull-Rom interpolation between y0 (f = 0) and y1 (f = 1), in double precision. */
inline float cubicInterpolate (double ym1, double y0, double y1, double y2, double f) noexcept
{
    const double c1 = 0.5 * (y1 - ym1);
    const double c2 = ym1 - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
    const double c3 = 0.5 * (y2 - ym1) + 1.5 * (y0 - y1);
    return (float)(((c3 * f + c2) * f + c1) * f + y0);
}

/** Four-point cubic read of a ring of `length` frames (frame k, channel c at k * stride + c) at the
    fractional frame position pos (0 <= pos < length); the neighbours wrap around the ring. */
float readRingCubic (const float* ring, int length, double pos, int stride = 1, int channel = 0) noexcept;

/** Float delay line with the four-point cubic read used by every delay-based effect.

    The ring holds the requested span plus two guard samples, so that the longest delay reads only
    samples still in the history: a delay of maxDelaySamples() reads the sample written that many
    steps ago with all four interpolation points inside the ring, and a delay under one sample reads
    the newest sample in place of samples not yet written.

    Per sample the owner writes (write or writeAndAdvance), reads, then advances. A line that has not
    been prepared (or whose allocation failed) reads 0 and writes nothing. */
class DelayLine
{
public:
    static constexpr int guardSamples = 2;

    explicit DelayLine (float maxDelaySeconds = 1.0f) noexcept : maxSeconds (maxDelaySeconds) {}

    /** Not on the audio thread: sizes the ring for maxSeconds at the rate, all zeros, and resets the
        write position and the last output. Allocates, and a long ring takes a while to become resident
        (see ZeroedFloats); on failure the line stays unprepared. */
    void prepare (float rate);

    /** Zeros the ring and the last output; keeps the size and the write position. */
    void clear() noexcept;

    bool isPrepared() const noexcept { return buffer != nullptr && length > 0; }

    /** Writes x at the write position. */
    void write (float x) noexcept
    {
        if (isPrepared())
            buffer[(size_t)writeIndex] = x;
    }

    /** Adds x to the sample at the write position (the one just written). */
    void addToWritten (float x) noexcept
    {
        if (isPrepared())
            buffer[(size_t)writeIndex] += x;
    }

    /** The cubic read at a delay in samples, limited to 0 .. maxDelaySamples(). A delay of 0 returns
        the sample just written, 1 the one before. */
    float read (double delaySamples) const noexcept;

    /** The same, with the delay in seconds. */
    float readSeconds (double delaySeconds) const noexcept { return read (delaySeconds * (double)sampleRate); }

    /** Moves the write position on by one, wrapping at the end of the ring. */
    void advance() noexcept
    {
        if (++writeIndex >= length)
            writeIndex = 0;
    }

    /** The longest delay read() can serve, in samples: int (rate * maxSeconds). */
    int maxDelaySamples() const noexcept { return length > guardSamples ? length - guardSamples : 0; }

    int capacity = 0;
    float sampleRate = 44100.0f;
    ZeroedFloats buffer;
    float maxSeconds = 1.0f;
    int writeIndex = 0;
    int length = 0; ///< samples in the ring, guard samples included
    float lastOutput = 0.0f;

private:
    float at (int delay) const noexcept
    {
        int index = writeIndex - delay;
        if (index < 0)
            index += length;
        return buffer[(size_t)index];
    }
};

/** Whether every line of the groups (arrays of lines) holds its ring. */
template <typename... Groups>
bool allLinesPrepared (const Groups&... groups) noexcept
{
    const auto prepared = [] (const DelayLine& line) { return line.isPrepared(); };
    return (std::all_of (groups.begin(), groups.end(), prepared) && ...);
}

/** Message thread: prepares every line of the groups (arrays of lines) at the rate, all released
    first so that the new rings never sit beside the old ones. If any ring could not be had, every
    line is released again and the result is false. */
template <typename... Groups>
bool prepareAllLines (float rate, Groups&... groups)
{
    const auto release = [] (DelayLine& line) { line.buffer.reset(); };
    (std::for_each (groups.begin(), groups.end(), release), ...);
    (std::for_each (groups.begin(), groups.end(), [rate] (DelayLine& line) { line.prepare (rate); }), ...);

    if (allLinesPrepared (groups...))
        return true;

    (std::for_each (groups.begin(), groups.end(), release), ...);
    return false;
}

} // namespace quarn
