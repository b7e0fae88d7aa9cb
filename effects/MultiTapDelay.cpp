#include "effects/MultiTapDelay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quarn
{

MultiTapDelay::MultiTapDelay() noexcept
{
    for (auto* taps : { &tapsL, &tapsR })
        for (auto& line : *taps)
            line.maxSeconds = maxSeconds;
}

bool MultiTapDelay::prepare (float sampleRate) { return prepareAllLines (sampleRate, tapsL, tapsR); }

bool MultiTapDelay::isReady() const noexcept { return allLinesPrepared (tapsL, tapsR); }

namespace
{
/** A requested delay in seconds limited to what the lines serve; a NaN or infinity reads the shortest. */
inline float limitSeconds (float seconds) noexcept
{
    return std::isfinite (seconds) ? std::clamp (seconds, 0.001f, MultiTapDelay::maxSeconds) : 0.001f;
}

/** The cubic read of a ring at a delay of d samples behind write position w (d at least 2). */
inline float readBehind (const float* ring, int length, int w, double d) noexcept
{
    int d0 = (int)d; // the ceiling of d (never negative here), without a library call
    if ((double)d0 < d)
        ++d0;
    const double f = (double)d0 - d;
    auto at = [=] (int delay)
    {
        int index = w - delay;
        if (index < 0)
            index += length;
        return ring[index];
    };
    return cubicInterpolate (at (d0 + 1), at (d0), at (d0 - 1), at (d0 - 2), f);
}

/** Writes value (i) for i = 0 .. count - 1 from the line's write position on, wrapping at the end of
    the ring, and moves the write position past them (count is below the ring's length). */
template <typename Value>
inline void writeRun (DelayLine& line, int count, Value&& value) noexcept
{
    float* ring = line.buffer.get();
    const int length = line.length;
    const int w = line.writeIndex;
    const int first = std::min (count, length - w);

    float* run = ring + w;
    for (int i = 0; i < first; ++i)
        run[i] = value (i);
    for (int i = first; i < count; ++i)
        ring[i - first] = value (i);

    line.writeIndex = w + count < length ? w + count : w + count - length;
}
} // namespace

void MultiTapDelay::fillTapGains (const float* feedback, int tapCount, int numSamples) noexcept
{
    // The feedback mostly holds still over a block: the power is taken again only when it moves.
    const auto bitsOf = [] (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    };

    const float exponent = 1.0f / (float)tapCount;
    float gain = 0.0f;
    std::uint32_t gainOf = bitsOf (-1.0f); // never a limited feedback
    for (int i = 0; i < numSamples; ++i)
    {
        const float f = feedback[i] >= 0.0f ? std::min (feedback[i], 1.0f) : 0.0f; // NaN gives 0
        if (bitsOf (f) != gainOf)
        {
            gain = std::pow (f, exponent);
            gainOf = bitsOf (f);
        }
        tapGain[(size_t)i] = gain;
    }
}

int MultiTapDelay::planChunk (int tapCount, const float* const* tapDelays, int start, int count) noexcept
{
    // Worked on the bit patterns, where positive floats keep their order: a tap holds still when all
    // its delays have the same bits, and its shortest delay is the smallest limited pattern.
    const auto bitsOf = [] (float x)
    {
        std::int32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    };
    const std::int32_t lowest = bitsOf (0.001f), highest = bitsOf (maxSeconds), infinity = bitsOf (INFINITY);

    const auto limited = [=] (std::int32_t bits) // limitSeconds on the pattern
    { return bits >= infinity ? lowest : std::clamp (bits, lowest, highest); };

    std::int32_t shortest = highest;
    for (int k = 0; k < tapCount; ++k)
    {
        const float* seconds = tapDelays[k] + start;
        const std::int32_t first = bitsOf (seconds[0]);
        std::int32_t moved = 0;
        for (int i = 1; i < count; ++i)
            moved |= bitsOf (seconds[i]) ^ first;

        stillTaps[(size_t)k] = moved == 0;
        if (moved == 0)
            shortest = std::min (shortest, limited (first));
        else
            for (int i = 0; i < count; ++i)
                shortest = std::min (shortest, limited (bitsOf (seconds[i])));
    }

    // Samples read in the chunk were all written before it: it ends three samples short of the delay.
    float shortestSeconds;
    std::memcpy (&shortestSeconds, &shortest, sizeof shortestSeconds);
    const double shortestSamples = std::min ((double)shortestSeconds * rate, longest);
    return std::clamp ((int)shortestSamples - 3, 1, count);
}

void MultiTapDelay::readTap (const DelayLine& line, const float* seconds, bool still, float* out,
                             int count) const noexcept
{
    const float* ring = line.buffer.get();
    const int length = line.length;
    int w = line.writeIndex;
    const auto samplesOf = [this] (float s)
    { return std::max (std::min ((double)limitSeconds (s) * rate, longest), 2.0); };

    if (still)
    {
        // A delay that holds still reads a run of the ring at one fractional position: where the run
        // does not cross the ring's end, the four points of each sample are plain neighbours.
        const double d = samplesOf (seconds[0]);
        int d0 = (int)d;
        if ((double)d0 < d)
            ++d0;
        const double f = (double)d0 - d;
        int r = w - d0;
        if (r < 0)
            r += length;

        if (r >= 1 && r + count + 1 < length)
        {
            const float* p = ring + r;
            for (int i = 0; i < count; ++i)
                out[i] = cubicInterpolate (p[i - 1], p[i], p[i + 1], p[i + 2], f);
            return;
        }
    }

    for (int i = 0; i < count; ++i)
    {
        out[i] = readBehind (ring, length, w, samplesOf (seconds[i]));
        if (++w >= length)
            w = 0;
    }
}

// The taps run one after the other over chunks of the block rather than sample by sample: a chunk is
// shorter than every tap's delay, so all its reads see only samples written before it, and each line
// is read and then written as one sequential run. The result is the same as stepping sample by sample.
void MultiTapDelay::processChunk (std::array<DelayLine, maxTaps>& taps, std::array<float, maxTaps>& tapOut, float& loop,
                                  const float* input, int tapCount, const float* const* tapDelays, int start,
                                  float* output, int count) noexcept
{
    const float* gain = tapGain.data() + start;
    const int last = tapCount - 1;

    // The first line takes the last tap's echo of the sample before: feedbackIn[i] for sample i.
    feedbackIn[0] = loop;
    float* lastEcho = feedbackIn.data() + 1;
    readTap (taps[(size_t)last], tapDelays[last] + start, stillTaps[(size_t)last], lastEcho, count);

    const float* previous = nullptr;
    for (int k = 0; k < tapCount; ++k)
    {
        auto& line = taps[(size_t)k];
        float* echo = lastEcho;
        if (k != last)
        {
            echo = echoes[(size_t)k % 2].data();
            readTap (line, tapDelays[k] + start, stillTaps[(size_t)k], echo, count);
        }

        if (k == 0)
        {
            const float* in = feedbackIn.data();
            writeRun (line, count, [&] (int i) { return limitFeedback (gain[i] * in[i]) + input[i]; });
            for (int i = 0; i < count; ++i)
                output[i] = 0.0f + echo[i];
        }
        else
        {
            writeRun (line, count, [&] (int i) { return previous[i] * gain[i]; });
            for (int i = 0; i < count; ++i)
                output[i] += echo[i];
        }

        tapOut[(size_t)k] = echo[count - 1];
        previous = echo;
    }

    loop = lastEcho[count - 1];
}

void MultiTapDelay::process (const float* inputL, const float* inputR, int tapCount, const float* const* tapDelays,
                             const float* feedback, float* outputL, float* outputR, int numSamples) noexcept
{
    const int n = std::clamp (tapCount, 1, maxTaps);
    numSamples = std::clamp (numSamples, 0, kernelBlockSize);
    const bool stereo = inputR != nullptr && outputR != nullptr;

    if (!isReady())
    {
        std::fill (outputL, outputL + numSamples, 0.0f);
        if (stereo)
            std::fill (outputR, outputR + numSamples, 0.0f);
        return;
    }

    for (auto* taps : { &tapsL, &tapsR })
        for (auto& line : *taps)
            if (line.writeIndex < 0 || line.writeIndex >= line.length)
                line.writeIndex = 0;

    rate = (double)tapsL[0].sampleRate;
    longest = (double)tapsL[0].maxDelaySamples();
    fillTapGains (feedback, n, numSamples);

    for (int start = 0; start < numSamples;)
    {
        const int count = planChunk (n, tapDelays, start, std::min (chunkSize, numSamples - start));
        processChunk (tapsL, tapOutL, feedbackL, inputL + start, n, tapDelays, start, outputL + start, count);
        if (stereo)
            processChunk (tapsR, tapOutR, feedbackR, inputR + start, n, tapDelays, start, outputR + start, count);
        start += count;
    }
}

} // namespace quarn
