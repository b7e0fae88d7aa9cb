#include "reference/MultiTapDelay.h"

#include "effects/dsp/AvxDispatch.h"

#include <algorithm>
#include <cmath>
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
/** A float's bit pattern as a signed integer: patterns of positive floats order as the floats do. */
ZELT_ALWAYS_INLINE std::int32_t bitsOf (float x) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

ZELT_ALWAYS_INLINE float floatOf (std::int32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// The patterns of 0.001 s, of 8 s (the lines' span) and of infinity.
constexpr std::int32_t shortestBits = 0x3a83126f, longestBits = 0x41000000, infinityBits = 0x7f800000;

/** The pattern of a requested delay in seconds limited to 0.001 .. 8 s; a NaN or infinity (of either
    sign) reads the shortest delay. Integer work only, so that loops over it vectorise. */
ZELT_ALWAYS_INLINE std::int32_t limitedSecondsBits (std::int32_t bits) noexcept
{
    const std::int32_t limited = std::min (std::max (bits, shortestBits), longestBits);
    return bits >= infinityBits ? shortestBits : limited;
}

/** Writes value (i) for i = 0 .. count - 1 from the line's write position on, wrapping at the end of
    the ring, and moves the write position past them (count is below the ring's length). */
template <typename Value>
ZELT_ALWAYS_INLINE void writeRun (DelayLine& line, int count, Value&& value) noexcept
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

/** Asks for the memory of the line's next count writes ahead of time: it was last touched a whole
    ring ago, so without this each run of writes waits for it. */
ZELT_ALWAYS_INLINE void prefetchWrites (const DelayLine& line, int count) noexcept
{
#if defined(__GNUC__)
    const float* next = line.buffer.get() + line.writeIndex;
    const int ahead = std::min (count, line.length - line.writeIndex);
    for (int i = 0; i < ahead; i += 64 / (int)sizeof (float))
        __builtin_prefetch (next + i, 1);
#else
    (void)line;
    (void)count;
#endif
}

} // namespace

// The taps run one after the other over chunks of the block rather than sample by sample: a chunk is
// shorter than every tap's delay, so all its reads see only samples written before it, and each line
// is read and then written as one sequential run. The result is the same as stepping sample by sample.
// The two channels take each tap in turn, sharing the work on its delays.
struct MultiTapDelay::Chunk
{
    struct Channel
    {
        std::array<DelayLine, maxTaps>* taps;
        std::array<float, maxTaps>* tapOut;
        float* loop;
        const float* input;
        float* output;
    };

    /** How a tap reads over the chunk. The read of sample i lies d = delay x rate samples back (at
        least 2, at most the longest delay): the points y0 at the ceiling d0 of d, ym1 one sample
        older, y1 and y2 one and two samples newer, and f = d0 - d. A still tap has one d0 and f; a
        moving tap's are in readBack and readFractions, between shortestBack and longestBack. */
    struct Read
    {
        bool still = true;
        int d0 = 0, shortestBack = 0, longestBack = 0;
        double f = 0.0;
    };

    MultiTapDelay& delay;
    const float* const* tapDelays;
    int start, count, tapCount, channels;
    std::array<Channel, 2> channel;

    ZELT_ALWAYS_INLINE double delaySamples (std::int32_t limitedBits) const noexcept
    {
        return std::max (std::min ((double)floatOf (limitedBits) * delay.rate, delay.longest), 2.0);
    }

    ZELT_ALWAYS_INLINE static int ceiling (double d) noexcept
    {
        const int d0 = (int)d; // d is never negative
        return (double)d0 < d ? d0 + 1 : d0;
    }

    ZELT_ALWAYS_INLINE Read plan (int k) noexcept
    {
        Read how;
        const float* seconds = tapDelays[k] + start;
        if (delay.stillTaps[(size_t)k])
        {
            const double d = delaySamples (limitedSecondsBits (bitsOf (seconds[0])));
            how.d0 = ceiling (d);
            how.f = (double)how.d0 - d;
            return how;
        }

        // The delays, ceilings and fractions in loops that vectorise; the ceiling is taken as
        // round-to-nearest (adding and taking away 2^52, exact for these delays) stepped up where it
        // lies below d.
        how.still = false;
        float* limited = delay.readSeconds.data();
        double* back = delay.readBack.data();
        double* fractions = delay.readFractions.data();
        for (int i = 0; i < count; ++i)
            limited[i] = floatOf (limitedSecondsBits (bitsOf (seconds[i])));

        const double samplesPerSecond = delay.rate, longestDelay = delay.longest;
        for (int i = 0; i < count; ++i)
            back[i] = std::max (std::min ((double)limited[i] * samplesPerSecond, longestDelay), 2.0);
        for (int i = 0; i < count; ++i)
        {
            constexpr double shift = 4503599627370496.0; // 2^52
            const double d = back[i];
            const double nearest = (d + shift) - shift;
            const double d0 = nearest + (nearest < d ? 1.0 : 0.0);
            fractions[i] = d0 - d;
            back[i] = d0;
        }

        how.shortestBack = ceiling (delaySamples (delay.leastBits[(size_t)k]));
        how.longestBack = ceiling (delaySamples (delay.mostBits[(size_t)k]));
        return how;
    }

    ZELT_ALWAYS_INLINE void read (const DelayLine& line, const Read& how, float* out) noexcept
    {
        const float* ring = line.buffer.get();
        const int length = line.length;
        const int w = line.writeIndex;

        if (how.still)
        {
            // A run of the ring at one fractional position: where the run does not cross the ring's
            // end, the four points of each sample are plain neighbours.
            const int r = w - how.d0 < 0 ? w - how.d0 + length : w - how.d0;
            if (r >= 1 && r + count + 1 < length)
            {
                const float* p = ring + r;
                for (int i = 0; i < count; ++i)
                    out[i] = cubicInterpolate (p[i - 1], p[i], p[i + 1], p[i + 2], how.f);
                return;
            }
        }

        // Sample i reads the four points around w + i - d0, gathered first: straight from the ring
        // when the longest and the shortest delay of the chunk both lie inside it without wrapping.
        const double* back = delay.readBack.data();
        const double* fractions = delay.readFractions.data();
        if (how.still)
        {
            std::fill (delay.readBack.begin(), delay.readBack.begin() + count, (double)how.d0);
            std::fill (delay.readFractions.begin(), delay.readFractions.begin() + count, how.f);
        }

        float* quads = delay.readPoints.data();
        const int shortestBack = how.still ? how.d0 : how.shortestBack;
        const int longestBack = how.still ? how.d0 : how.longestBack;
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

        for (int i = 0; i < count; ++i)
        {
            const float* q = quads + 4 * i;
            out[i] = cubicInterpolate (q[0], q[1], q[2], q[3], fractions[i]);
        }
    }

    ZELT_ALWAYS_INLINE void run() noexcept
    {
        const float* gain = delay.tapGain.data() + start;
        const int last = tapCount - 1;

        // The first line takes the last tap's echo of the sample before: feedbackIn[i] for sample i.
        const Read lastRead = plan (last);
        for (int c = 0; c < channels; ++c)
        {
            auto& in = delay.feedbackIn[(size_t)c];
            in[0] = *channel[(size_t)c].loop;
            read ((*channel[(size_t)c].taps)[(size_t)last], lastRead, in.data() + 1);
        }

        for (int k = 0; k < tapCount; ++k)
        {
            const Read how = k != last ? plan (k) : lastRead;
            for (int c = 0; c < channels; ++c)
            {
                const auto& ch = channel[(size_t)c];
                auto& line = (*ch.taps)[(size_t)k];
                auto& twoEchoes = delay.echoes[(size_t)c];
                float* lastEcho = delay.feedbackIn[(size_t)c].data() + 1;
                float* echo = k == last ? lastEcho : twoEchoes[(size_t)k % 2].data();
                if (k != last)
                    read (line, how, echo);

                float* output = ch.output;
                if (k == 0)
                {
                    const float* in = delay.feedbackIn[(size_t)c].data();
                    const float* input = ch.input;
                    writeRun (line, count, [&] (int i) { return limitFeedback (gain[i] * in[i]) + input[i]; });
                    for (int i = 0; i < count; ++i)
                        output[i] = 0.0f + echo[i];
                }
                else
                {
                    const float* previous = k - 1 == last ? lastEcho : twoEchoes[(size_t)(k - 1) % 2].data();
                    writeRun (line, count, [&] (int i) { return previous[i] * gain[i]; });
                    for (int i = 0; i < count; ++i)
                        output[i] += echo[i];
                }

                (*ch.tapOut)[(size_t)k] = echo[count - 1];
                prefetchWrites (line, count);
            }
        }

        for (int c = 0; c < channels; ++c)
            *channel[(size_t)c].loop = delay.feedbackIn[(size_t)c][(size_t)count];
    }

    static void runPlain (Chunk& chunk) noexcept { chunk.run(); }

#if ZELT_AVX_CHUNKS
    // The same loops four doubles a step: the same operations in the same order, so the same results.
    __attribute__ ((target ("avx"))) static void runAvx (Chunk& chunk) noexcept { chunk.run(); }
#endif
};

void MultiTapDelay::fillTapGains (const float* feedback, int tapCount, int numSamples) noexcept
{
    // The feedback mostly holds still over a block: the power is taken again only when it moves.
    const float exponent = 1.0f / (float)tapCount;
    const auto limited = [] (float f) { return f >= 0.0f ? std::min (f, 1.0f) : 0.0f; }; // NaN gives 0

    std::int32_t moved = 0;
    for (int i = 1; i < numSamples; ++i)
        moved |= bitsOf (feedback[i]) ^ bitsOf (feedback[0]);
    if (moved == 0 && numSamples > 0)
    {
        std::fill (tapGain.begin(), tapGain.begin() + numSamples, std::pow (limited (feedback[0]), exponent));
        return;
    }

    float gain = 0.0f;
    std::int32_t gainOf = bitsOf (-1.0f); // never a limited feedback
    for (int i = 0; i < numSamples; ++i)
    {
        const float f = limited (feedback[i]);
        if (bitsOf (f) != gainOf)
        {
            gain = std::pow (f, exponent);
            gainOf = bitsOf (f);
        }
        tapGain[(size_t)i] = gain;
    }
}

int MultiTapDelay::planChunk (int tapCount, const float* const* tapDelays, const int* restingFrom, int start,
                              int count) noexcept
{
    // A tap holds still when all its delays have the same bits; the chunk's shortest delay is the
    // smallest limited pattern.
    std::int32_t shortest = longestBits;
    for (int k = 0; k < tapCount; ++k)
    {
        const float* seconds = tapDelays[k] + start;
        const std::int32_t first = bitsOf (seconds[0]);
        std::int32_t moved = 0;
        if (restingFrom == nullptr || start < restingFrom[k])
            for (int i = 1; i < count; ++i)
                moved |= bitsOf (seconds[i]) ^ first;

        std::int32_t least = limitedSecondsBits (first), most = least;
        if (moved != 0)
            for (int i = 0; i < count; ++i)
            {
                const std::int32_t bits = limitedSecondsBits (bitsOf (seconds[i]));
                least = std::min (least, bits);
                most = std::max (most, bits);
            }

        stillTaps[(size_t)k] = moved == 0;
        leastBits[(size_t)k] = least;
        mostBits[(size_t)k] = most;
        shortest = std::min (shortest, least);
    }

    // Samples read in the chunk were all written before it: it ends three samples short of the delay.
    const double shortestSamples = std::min ((double)floatOf (shortest) * rate, longest);
    return std::clamp ((int)shortestSamples - 3, 1, count);
}

void MultiTapDelay::process (const float* inputL, const float* inputR, int tapCount, const float* const* tapDelays,
                             const float* feedback, float* outputL, float* outputR, int numSamples,
                             const int* restingFrom) noexcept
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
        const int count = planChunk (n, tapDelays, restingFrom, start, std::min (chunkSize, numSamples - start));
        Chunk chunk{ *this,
                     tapDelays,
                     start,
                     count,
                     n,
                     stereo ? 2 : 1,
                     { { { &tapsL, &tapOutL, &feedbackL, inputL + start, outputL + start },
                         { &tapsR, &tapOutR, &feedbackR, stereo ? inputR + start : nullptr,
                           stereo ? outputR + start : nullptr } } } };
#if ZELT_AVX_CHUNKS
        if (processorHasAvx)
            Chunk::runAvx (chunk);
        else
#endif
            Chunk::runPlain (chunk);
        start += count;
    }
}

} // namespace quarn
