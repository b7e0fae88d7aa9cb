#include "effects/TapChain.h"

#include "effects/dsp/AvxDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quarn
{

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

// The patterns of 0.001 s, of 8 s and of infinity.
constexpr std::int32_t shortestBits = 0x3a83126f, longestBits = 0x41000000, infinityBits = 0x7f800000;

/** The pattern of a requested delay in seconds limited to 0.001 .. 8 s; a NaN or infinity (of either
    sign) reads the shortest delay. Integer work only, so that loops over it vectorise. */
ZELT_ALWAYS_INLINE std::int32_t limitedSecondsBits (std::int32_t bits) noexcept
{
    const std::int32_t limited = std::min (std::max (bits, shortestBits), longestBits);
    return bits >= infinityBits ? shortestBits : limited;
}

/** Writes value (i) for i = 0 .. count - 1 from position w of the line on, wrapping at the end of the
    ring (count is below the ring's length). */
template <typename Value>
ZELT_ALWAYS_INLINE void writeAt (DelayLine& line, int w, int count, Value&& value) noexcept
{
    float* ring = line.buffer.get();
    const int first = std::min (count, line.length - w);

    float* run = ring + w;
    for (int i = 0; i < first; ++i)
        run[i] = value (i);
    for (int i = first; i < count; ++i)
        ring[i - first] = value (i);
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

bool TapChain::prepare (float sampleRate, const TapSeconds& spans)
{
    // A line holds at least the few samples the shortest read needs at any rate.
    const float fewSamples = sampleRate > 0.0f ? 4.0f / sampleRate : 0.0f;
    for (size_t k = 0; k < (size_t)maxTaps; ++k)
    {
        const float span =
            std::isnan (spans[k]) ? longestSeconds : std::clamp (spans[k], shortestSeconds, longestSeconds);
        tapsL[k].maxSeconds = tapsR[k].maxSeconds = std::max (span, fewSamples);
    }
    feedbackL = feedbackR = 0.0f;
    return prepareAllLines (sampleRate, tapsL, tapsR);
}

bool TapChain::isReady() const noexcept { return allLinesPrepared (tapsL, tapsR); }

std::size_t TapChain::lineBytes() const noexcept
{
    std::size_t bytes = 0;
    for (const auto* taps : { &tapsL, &tapsR })
        for (const auto& line : *taps)
            bytes += line.isPrepared() ? (std::size_t)line.length * sizeof (float) : 0;
    return bytes;
}

// The taps run one after the other over chunks of the block rather than sample by sample: a chunk is
// shorter than every tap's delay, so all its reads see only samples written before it, and each line
// is read and then written as one sequential run. The result is the same as stepping sample by sample.
// The two channels take each tap in turn, sharing the work on its delays.
struct TapChain::Chunk
{
    struct Channel
    {
        std::array<DelayLine, maxTaps>* taps;
        float* loop;
        const float* input;
        float* output;
    };

    /** How a tap reads over the chunk. The read of sample i lies d = delay x rate samples back (at
        least 2, at most the tap's longest delay): the points y0 at the ceiling d0 of d, ym1 one sample
        older, y1 and y2 one and two samples newer, and f = d0 - d. A still tap has one d0 and the four
        weights of its points for its f; a moving tap's d0 and f are in readBack and readFractions,
        between shortestBack and longestBack. */
    struct Read
    {
        bool still = true;
        int d0 = 0, shortestBack = 0, longestBack = 0;
        float weights[4] = {};
    };

    TapChain& chain;
    const float* const* tapDelays;
    int start, count, tapCount, channels;
    std::array<Channel, 2> channel;

    ZELT_ALWAYS_INLINE double delaySamples (std::int32_t limitedBits, int k) const noexcept
    {
        return std::max (std::min ((double)floatOf (limitedBits) * chain.rate, chain.longest[(size_t)k]), 2.0);
    }

    ZELT_ALWAYS_INLINE static int ceiling (double d) noexcept
    {
        const int d0 = (int)d; // d is never negative
        return (double)d0 < d ? d0 + 1 : d0;
    }

    /** The four-point cubic (Catmull-Rom) read from y0 (f = 0) towards y1 (f = 1). */
    ZELT_ALWAYS_INLINE static float cubic (float ym1, float y0, float y1, float y2, float f) noexcept
    {
        const float c1 = 0.5f * (y1 - ym1);
        const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
        return ((c3 * f + c2) * f + c1) * f + y0;
    }

    ZELT_ALWAYS_INLINE Read plan (int k) noexcept
    {
        Read how;
        const float* seconds = tapDelays[k] + start;
        if (chain.stillTaps[(size_t)k])
        {
            // The same cubic as four weights on the points, found once for the chunk.
            const double d = delaySamples (limitedSecondsBits (bitsOf (seconds[0])), k);
            how.d0 = ceiling (d);
            const double f = (double)how.d0 - d;
            how.weights[0] = (float)(f * (-0.5 + f * (1.0 - 0.5 * f)));
            how.weights[1] = (float)(1.0 + f * f * (-2.5 + 1.5 * f));
            how.weights[2] = (float)(f * (0.5 + f * (2.0 - 1.5 * f)));
            how.weights[3] = (float)(f * f * (-0.5 + 0.5 * f));
            return how;
        }

        // The delays, ceilings and fractions in loops that vectorise; the ceiling is taken as
        // round-to-nearest (adding and taking away 2^52, exact for these delays) stepped up where it
        // lies below d.
        how.still = false;
        float* limited = chain.readSeconds.data();
        double* exact = chain.readExact.data();
        double* back = chain.readBack.data();
        float* fractions = chain.readFractions.data();
        for (int i = 0; i < count; ++i)
            limited[i] = floatOf (limitedSecondsBits (bitsOf (seconds[i])));

        const double samplesPerSecond = chain.rate, longestDelay = chain.longest[(size_t)k];
        for (int i = 0; i < count; ++i)
            exact[i] = std::max (std::min ((double)limited[i] * samplesPerSecond, longestDelay), 2.0);
        for (int i = 0; i < count; ++i)
        {
            constexpr double shift = 4503599627370496.0; // 2^52
            const double d = exact[i];
            const double nearest = (d + shift) - shift;
            const double d0 = nearest + (nearest < d ? 1.0 : 0.0);
            fractions[i] = (float)(d0 - d);
            back[i] = d0;
        }

        how.shortestBack = ceiling (delaySamples (chain.leastBits[(size_t)k], k));
        how.longestBack = ceiling (delaySamples (chain.mostBits[(size_t)k], k));
        return how;
    }

    /** Where echo i of a tap goes: `read` only writes it to echoes[i]; `step` adds it to output[i]
        and writes it, times the gain, to the next tap's ring at next[i]. */
    enum class Use
    {
        read,
        step
    };

    /** Echoes from .. to - 1 of a still tap: echo i weighs the four points around centre[i]. With
        steadyGain the gain of the chunk's first sample serves every sample. */
    template <Use use, bool steadyGain>
    ZELT_ALWAYS_INLINE static void stillRun (const float* centre, const float* weights, float* output, float* next,
                                             const float* gain, int from, int to) noexcept
    {
        const float a = weights[0], b = weights[1], c = weights[2], d = weights[3], g = gain[0];
        for (int i = from; i < to; ++i)
        {
            const float echo = (a * centre[i - 1] + b * centre[i]) + (c * centre[i + 1] + d * centre[i + 2]);
            if (use == Use::read)
            {
                output[i] = echo;
            }
            else
            {
                output[i] += echo;
                next[i] = echo * (steadyGain ? g : gain[i]);
            }
        }
    }

    /** A still tap's echoes over the chunk, its line's write position at w: a run of its ring at one
        fractional position, cut where that run, or the next line's run of writes from nextW, crosses
        its ring's end. The few echoes whose points lie on both sides of the end take them one by one. */
    template <Use use, bool steadyGain>
    ZELT_ALWAYS_INLINE void still (const DelayLine& line, int w, const Read& how, float* output, DelayLine* nextLine,
                                   int nextW, const float* gain) noexcept
    {
        const float* ring = line.buffer.get();
        const int length = line.length;
        const int r = w - how.d0 < 0 ? w - how.d0 + length : w - how.d0;

        // Echo i's points are r + i - 1 .. r + i + 2 (r lies in the ring, count far below its length):
        // side by side from firstPlain to endPlain and from afterEnd on.
        const int firstPlain = r >= 1 ? 0 : 1;
        const int endPlain = std::clamp (length - 2 - r, firstPlain, count);
        const int afterEnd = std::clamp (length + 1 - r, endPlain, count);
        const int nextLength = use == Use::step ? nextLine->length : 0;
        const int nextEnd = use == Use::step ? std::min (count, nextLength - nextW) : count;

        int cuts[6] = { 0, firstPlain, endPlain, afterEnd, nextEnd, count };
        std::sort (cuts, cuts + 6);
        for (int j = 0; j < 5; ++j)
        {
            const int from = cuts[j], to = cuts[j + 1];
            if (from >= to)
                continue;

            float* next = nullptr;
            if (use == Use::step)
                next = nextLine->buffer.get() + (from < nextEnd ? nextW + from : nextW + from - nextLength);

            if ((from >= firstPlain && from < endPlain) || from >= afterEnd)
            {
                const float* centre = ring + (from < endPlain ? r + from : r + from - length);
                stillRun<use, steadyGain> (centre, how.weights, output + from, next, gain + from, 0, to - from);
                continue;
            }

            const auto at = [&] (int index) { return ring[index < 0 ? index + length : index % length]; };
            for (int i = from; i < to; ++i)
            {
                const int centre = r + i;
                const float echo = (how.weights[0] * at (centre - 1) + how.weights[1] * at (centre)) +
                                   (how.weights[2] * at (centre + 1) + how.weights[3] * at (centre + 2));
                if (use == Use::read)
                {
                    output[i] = echo;
                }
                else
                {
                    output[i] += echo;
                    next[i - from] = echo * gain[i];
                }
            }
        }
    }

    /** A moving tap's echoes over the chunk, its line's write position at w: sample i reads the four
        points around w + i - d0, gathered first, straight from the ring when the longest and the
        shortest delay of the chunk both lie inside it without wrapping. */
    ZELT_ALWAYS_INLINE void moving (const DelayLine& line, int w, const Read& how, float* out) noexcept
    {
        const float* ring = line.buffer.get();
        const int length = line.length;
        const double* back = chain.readBack.data();
        const float* fractions = chain.readFractions.data();
        float* quads = chain.readPoints.data();
        if (w - how.longestBack - 1 >= 0 && w + count - 1 - how.shortestBack + 2 < length)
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
            out[i] = cubic (q[0], q[1], q[2], q[3], fractions[i]);
        }
    }

    /** Tap k's step for one channel, its line's write position at w and the next line's at nextW. */
    template <bool steadyGain>
    ZELT_ALWAYS_INLINE void step (DelayLine& line, int w, const Read& how, float* output, DelayLine& nextLine,
                                  int nextW, const float* gain, float* echo) noexcept
    {
        if (how.still)
        {
            still<Use::step, steadyGain> (line, w, how, output, &nextLine, nextW, gain);
            return;
        }

        moving (line, w, how, echo);
        for (int i = 0; i < count; ++i)
            output[i] += echo[i];
        writeAt (nextLine, nextW, count, [&] (int i) { return echo[i] * gain[i]; });
    }

    // Every line is read at the chunk's samples before any of them is written: the last tap first,
    // whose echoes also make the first line's feedback, then the others from the last but one down,
    // each writing its echoes on into the line after it, which has been read by then. The first line
    // is written last. The write positions move on at the end.
    ZELT_ALWAYS_INLINE void run() noexcept
    {
        const float* gain = chain.tapGain.data() + start;
        const int last = tapCount - 1;

        std::int32_t gainMoves = 0;
        for (int i = 1; i < count; ++i)
            gainMoves |= bitsOf (gain[i]) ^ bitsOf (gain[0]);

        std::array<std::array<int, maxTaps>, 2> writeAtStart{};
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < tapCount; ++k)
                writeAtStart[(size_t)c][(size_t)k] = (*channel[(size_t)c].taps)[(size_t)k].writeIndex;

        // The first line takes the last tap's echo of the sample before: feedbackIn[i] for sample i.
        const Read lastRead = plan (last);
        for (int c = 0; c < channels; ++c)
        {
            const auto& ch = channel[(size_t)c];
            const auto& w = writeAtStart[(size_t)c];
            auto& in = chain.feedbackIn[(size_t)c];
            in[0] = *ch.loop;
            float* lastEcho = in.data() + 1;
            const auto& line = (*ch.taps)[(size_t)last];
            if (lastRead.still)
                still<Use::read, true> (line, w[(size_t)last], lastRead, lastEcho, nullptr, 0, gain);
            else
                moving (line, w[(size_t)last], lastRead, lastEcho);
            for (int i = 0; i < count; ++i)
                ch.output[i] = 0.0f + lastEcho[i];
        }

        for (int k = last - 1; k >= 0; --k)
        {
            const Read how = plan (k);
            for (int c = 0; c < channels; ++c)
            {
                const auto& ch = channel[(size_t)c];
                const auto& w = writeAtStart[(size_t)c];
                auto& taps = *ch.taps;
                float* echo = chain.echoes[(size_t)c].data();
                if (gainMoves == 0)
                    step<true> (taps[(size_t)k], w[(size_t)k], how, ch.output, taps[(size_t)k + 1], w[(size_t)k + 1],
                                gain, echo);
                else
                    step<false> (taps[(size_t)k], w[(size_t)k], how, ch.output, taps[(size_t)k + 1], w[(size_t)k + 1],
                                 gain, echo);
            }
        }

        for (int c = 0; c < channels; ++c)
        {
            const auto& ch = channel[(size_t)c];
            const auto& w = writeAtStart[(size_t)c];
            const float* in = chain.feedbackIn[(size_t)c].data();
            const float* input = ch.input;
            writeAt ((*ch.taps)[0], w[0], count, [&] (int i) { return limitFeedback (gain[i] * in[i]) + input[i]; });
            *ch.loop = in[count];

            for (int k = 0; k < tapCount; ++k)
            {
                auto& line = (*ch.taps)[(size_t)k];
                const int moved = w[(size_t)k] + count;
                line.writeIndex = moved < line.length ? moved : moved - line.length;
                prefetchWrites (line, count);
            }
        }
    }

    static void runPlain (Chunk& chunk) noexcept { chunk.run(); }

#if ZELT_AVX_CHUNKS
    // The same loops eight floats a step: the same operations in the same order, so the same results.
    __attribute__ ((target ("avx"))) static void runAvx (Chunk& chunk) noexcept { chunk.run(); }
#endif
};

void TapChain::fillTapGains (const float* feedback, int tapCount, int numSamples) noexcept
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

int TapChain::planChunk (int tapCount, const float* const* tapDelays, const int* restingFrom, int start,
                         int count) noexcept
{
    // A tap holds still when all its delays have the same bits; the chunk's shortest delay is the
    // smallest of the taps' shortest limited delays.
    double shortestSamples = (double)longestSeconds * rate;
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
        shortestSamples = std::min (shortestSamples, std::min ((double)floatOf (least) * rate, longest[(size_t)k]));
    }

    // Samples read in the chunk were all written before it: it ends three samples short of the delay.
    return std::clamp ((int)shortestSamples - 3, 1, count);
}

void TapChain::process (const float* inputL, const float* inputR, int tapCount, const float* const* tapDelays,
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
    for (size_t k = 0; k < (size_t)maxTaps; ++k)
        longest[k] = (double)std::min (tapsL[k].maxDelaySamples(), tapsR[k].maxDelaySamples());
    fillTapGains (feedback, n, numSamples);

    for (int start = 0; start < numSamples;)
    {
        const int count = planChunk (n, tapDelays, restingFrom, start, std::min (chunkSize, numSamples - start));
        Chunk chunk{
            *this,
            tapDelays,
            start,
            count,
            n,
            stereo ? 2 : 1,
            { { { &tapsL, &feedbackL, inputL + start, outputL + start },
                { &tapsR, &feedbackR, stereo ? inputR + start : nullptr, stereo ? outputR + start : nullptr } } }
        };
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
