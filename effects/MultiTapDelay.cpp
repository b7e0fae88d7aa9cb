#include "effects/MultiTapDelay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Runs of cubic reads in AVX where the processor has it (not on Windows, where the compiler does not
// align the stack for AVX spills).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define ZELT_AVX_READS 1
#else
#define ZELT_AVX_READS 0
#endif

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
/** A float's bit pattern as a signed integer: patterns of positive floats order as the floats do. */
inline std::int32_t bitsOf (float x) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline float floatOf (std::int32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// The patterns of 0.001 s, of 8 s (the lines' span) and of infinity.
constexpr std::int32_t shortestBits = 0x3a83126f, longestBits = 0x41000000, infinityBits = 0x7f800000;

/** The pattern of a requested delay in seconds limited to 0.001 .. 8 s; a NaN or infinity (of either
    sign) reads the shortest delay. Integer work only, so that loops over it vectorise. */
inline std::int32_t limitedSecondsBits (std::int32_t bits) noexcept
{
    const std::int32_t limited = std::min (std::max (bits, shortestBits), longestBits);
    return bits >= infinityBits ? shortestBits : limited;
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

/** out[i] = the cubic read of p[i - 1] .. p[i + 2] at the fraction f, for i = 0 .. count - 1. */
__attribute__ ((always_inline)) inline void readRun (const float* p, double f, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = cubicInterpolate (p[i - 1], p[i], p[i + 1], p[i + 2], f);
}

/** out[i] = the cubic read of the four points quads[4 i] .. quads[4 i + 3] at fractions[i]. */
__attribute__ ((always_inline)) inline void readQuads (const float* quads, const double* fractions, float* out,
                                                       int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float* q = quads + 4 * i;
        out[i] = cubicInterpolate (q[0], q[1], q[2], q[3], fractions[i]);
    }
}

#if ZELT_AVX_READS
// The same loops for processors with AVX, four doubles a step: the same operations in the same order,
// so the same results.
__attribute__ ((target ("avx"))) void readRunAvx (const float* p, double f, float* out, int count) noexcept
{
    readRun (p, f, out, count);
}

__attribute__ ((target ("avx"))) void readQuadsAvx (const float* quads, const double* fractions, float* out,
                                                    int count) noexcept
{
    readQuads (quads, fractions, out, count);
}

const bool hasAvx = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();
#endif
} // namespace

void MultiTapDelay::fillTapGains (const float* feedback, int tapCount, int numSamples) noexcept
{
    // The feedback mostly holds still over a block: the power is taken again only when it moves.
    const float exponent = 1.0f / (float)tapCount;
    float gain = 0.0f;
    std::int32_t gainOf = bitsOf (-1.0f); // never a limited feedback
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
    // A tap holds still when all its delays have the same bits; the chunk's shortest delay is the
    // smallest limited pattern.
    std::int32_t shortest = longestBits;
    for (int k = 0; k < tapCount; ++k)
    {
        const float* seconds = tapDelays[k] + start;
        const std::int32_t first = bitsOf (seconds[0]);
        std::int32_t moved = 0;
        for (int i = 1; i < count; ++i)
            moved |= bitsOf (seconds[i]) ^ first;

        stillTaps[(size_t)k] = moved == 0;
        if (moved == 0)
            shortest = std::min (shortest, limitedSecondsBits (first));
        else
            for (int i = 0; i < count; ++i)
                shortest = std::min (shortest, limitedSecondsBits (bitsOf (seconds[i])));
    }

    // Samples read in the chunk were all written before it: it ends three samples short of the delay.
    const double shortestSamples = std::min ((double)floatOf (shortest) * rate, longest);
    return std::clamp ((int)shortestSamples - 3, 1, count);
}

void MultiTapDelay::readTap (const DelayLine& line, const float* seconds, bool still, float* out, int count) noexcept
{
    const float* ring = line.buffer.get();
    const int length = line.length;
    const int w = line.writeIndex;

    // The read of sample i lies d = delay x rate samples back (at least 2, at most the longest delay):
    // the points y0 at the ceiling d0 of d, ym1 one sample older, y1 and y2 one and two samples newer,
    // and f = d0 - d.
    const double samplesPerSecond = rate, longestDelay = longest;
    const auto delaySamples = [=] (float limitedSeconds)
    { return std::max (std::min ((double)limitedSeconds * samplesPerSecond, longestDelay), 2.0); };
    const auto ceiling = [] (double d)
    {
        const int d0 = (int)d; // d is never negative
        return (double)d0 < d ? d0 + 1 : d0;
    };

    if (still)
    {
        // A delay that holds still reads a run of the ring at one fractional position: where the run
        // does not cross the ring's end, the four points of each sample are plain neighbours.
        const double d = delaySamples (floatOf (limitedSecondsBits (bitsOf (seconds[0]))));
        const int d0 = ceiling (d);
        const double f = (double)d0 - d;
        const int r = w - d0 < 0 ? w - d0 + length : w - d0;
        if (r >= 1 && r + count + 1 < length)
        {
#if ZELT_AVX_READS
            if (hasAvx)
            {
                readRunAvx (ring + r, f, out, count);
                return;
            }
#endif
            readRun (ring + r, f, out, count);
            return;
        }
    }

    // A moving delay: the delays, ceilings and fractions of the chunk first, in loops that vectorise,
    // then the reads. The ceiling is taken as round-to-nearest (adding and taking away 2^52, exact for
    // these delays) stepped up where it lies below d.
    float* limited = readSeconds.data();
    double* back = readBack.data();
    double* fractions = readFractions.data();
    std::int32_t least = longestBits, most = shortestBits;
    for (int i = 0; i < count; ++i)
    {
        const std::int32_t bits = limitedSecondsBits (bitsOf (seconds[i]));
        least = std::min (least, bits);
        most = std::max (most, bits);
        limited[i] = floatOf (bits);
    }
    for (int i = 0; i < count; ++i)
        back[i] = delaySamples (limited[i]);
    for (int i = 0; i < count; ++i)
    {
        constexpr double shift = 4503599627370496.0; // 2^52
        const double d = back[i];
        const double nearest = (d + shift) - shift;
        const double d0 = nearest + (nearest < d ? 1.0 : 0.0);
        fractions[i] = d0 - d;
        back[i] = d0;
    }

    // Sample i reads the four points around w + i - d0, gathered first: straight from the ring when
    // the longest and the shortest delay of the chunk both lie inside it without wrapping.
    float* quads = readPoints.data();
    const int longestBack = ceiling (delaySamples (floatOf (most)));
    const int shortestBack = ceiling (delaySamples (floatOf (least)));
    if (w - longestBack - 1 >= 0 && w + count - 1 - shortestBack + 2 < length)
    {
        for (int i = 0; i < count; ++i)
            std::memcpy (quads + 4 * i, ring + (w + i - (int)back[i] - 1), 4 * sizeof (float));
    }
    else
    {
        const auto at = [=] (int index)
        {
            if (index < 0)
                return ring[index + length];
            return ring[index >= length ? index - length : index];
        };
        for (int i = 0; i < count; ++i)
        {
            int r = w + i - (int)back[i]; // within one ring length either side of the ring
            r = r < 0 ? r + length : (r >= length ? r - length : r);
            float* q = quads + 4 * i;
            q[0] = at (r - 1);
            q[1] = at (r);
            q[2] = at (r + 1);
            q[3] = at (r + 2);
        }
    }

#if ZELT_AVX_READS
    if (hasAvx)
    {
        readQuadsAvx (quads, fractions, out, count);
        return;
    }
#endif
    readQuads (quads, fractions, out, count);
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
