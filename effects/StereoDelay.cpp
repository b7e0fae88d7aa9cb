#include "effects/StereoDelay.h"

#include "effects/FeedbackLimit.h"
#include "effects/dsp/AvxDispatch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quarn
{

namespace
{
/** Samples in the ring beyond the longest delay: the longest read takes y0 one sample further back than
    the delay (at the fraction 1) and ym1 one further still, and both lie in the history. */
constexpr int guardSamples = 3;

/** Copies of the ring's first samples kept after its end, so that no four-point read wraps. */
constexpr int mirrorSamples = 3;

constexpr double minimumDelaySeconds = 0.001;

/** The most samples a chunk holds; a chunk is also shorter than every delay read over it. */
constexpr int chunkSize = 256;

/** Loop inputs smaller than this (about -300 dB) are written as 0, so that a dying echo never reaches
    the denormal range, where arithmetic is slow unless the caller flushes denormals. */
constexpr float quietest = 1.0e-15f;

/** x, or 0 for x below the quietest loop input or not a number. */
ZELT_ALWAYS_INLINE float quietToZero (float x) noexcept { return std::abs (x) >= quietest ? x : 0.0f; }

bool prepareLine (StereoDelay::Line& line, float rate)
{
    line.buffer.reset();
    line.length = 0;
    line.byteSize = 0;
    line.sampleRate = rate;

    if (!(rate > 0.0f) || !std::isfinite (rate))
        return false;

    const double span = (double)rate * line.maxSeconds;
    if (!(span < (double)(INT_MAX / 2)))
        return false;

    const int size = (int)span + guardSamples;
    if (!line.buffer.allocate ((size_t)size + mirrorSamples))
        return false;

    line.length = size;
    line.byteSize = sizeof (float) * ((size_t)size + mirrorSamples);
    if (line.writeIndex >= size || line.writeIndex < 0)
        line.writeIndex = 0;
    return true;
}

float limitDelaySeconds (float seconds) noexcept
{
    return std::isfinite (seconds) ? std::clamp (seconds, (float)minimumDelaySeconds, StereoDelay::longestSeconds)
                                   : (float)minimumDelaySeconds;
}

ZELT_ALWAYS_INLINE std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

/** Whether the n values are all the same bit pattern. */
ZELT_ALWAYS_INLINE bool isConstant (const float* values, int n) noexcept
{
    const std::uint32_t first = bitsOf (values[0]);
    std::uint32_t differ = 0;
    for (int i = 1; i < n; ++i)
        differ |= bitsOf (values[i]) ^ first;
    return differ == 0;
}

/** Where a read lies: y0 is d0 samples back and the read runs the fraction f (0 < f <= 1) from y0
    towards the sample one nearer, so that a whole delay of d samples reads y0 d + 1 back at f = 1, which
    is the sample d back itself. The position is worked out in double precision: in single precision an
    8 s delay at 192 kHz would be placed only to an eighth of a sample. */
struct Tap
{
    int d0;
    float f;
};

ZELT_ALWAYS_INLINE Tap tapOf (const StereoDelay::Line& line, float delaySeconds) noexcept
{
    // 0.001 s .. maxSeconds, and 0.001 s for a NaN or an infinity; selects only, so that loops vectorise.
    const double x = delaySeconds;
    double seconds = minimumDelaySeconds < x ? x : minimumDelaySeconds;
    seconds = seconds <= line.maxSeconds
                  ? seconds
                  : (seconds < std::numeric_limits<double>::infinity() ? line.maxSeconds : minimumDelaySeconds);
    const double d = std::min (seconds * line.sampleRate, (double)(line.length - guardSamples));

    const int d0 = (int)d + 1;
    return { d0, (float)((double)d0 - d) };
}

/** The Catmull-Rom weights of ym1, y0, y1 and y2 at the fraction f (0 at y0, towards 1 at y1). */
struct Weights
{
    float m1, z0, p1, p2;
};

ZELT_ALWAYS_INLINE Weights weightsOf (float f) noexcept
{
    // The fraction to the nearest 2^-23: no smaller fraction is left, so that no weight is so small
    // that its products with the ring fall into the denormal range.
    f = (f + 1.0f) - 1.0f;
    const float g = 1.0f - f;
    return { -0.5f * f * (g * g), g * (1.0f + f - 1.5f * (f * f)), f * (0.5f + 2.0f * f - 1.5f * (f * f)),
             -0.5f * (f * f) * g };
}

/** The cubic read of the four samples from p on (ym1, y0, y1, y2), always summed in the same order. */
ZELT_ALWAYS_INLINE float readFour (const float* p, float wm1, float w0, float w1, float w2) noexcept
{
    return ((wm1 * p[0] + w0 * p[1]) + w1 * p[2]) + w2 * p[3];
}

} // namespace

//==============================================================================
StereoDelay::StereoDelay (float maxDelaySeconds) noexcept
{
    const double seconds = std::isfinite (maxDelaySeconds)
                               ? std::clamp ((double)maxDelaySeconds, minimumDelaySeconds, (double)longestSeconds)
                               : (double)longestSeconds;
    lineL.maxSeconds = lineR.maxSeconds = seconds;
}

float StereoDelay::Line::step (float x, float delaySeconds) noexcept
{
    if (buffer == nullptr)
        return 0.0f;

    float* ring = buffer.get();
    ring[(size_t)writeIndex] = quietToZero (x);
    if (writeIndex < mirrorSamples)
        ring[(size_t)(length + writeIndex)] = ring[(size_t)writeIndex];

    const Tap tap = tapOf (*this, delaySeconds);
    auto at = [this, ring] (int delay)
    {
        int index = writeIndex - delay;
        if (index < 0)
            index += length;
        return ring[(size_t)index];
    };
    const float p[] = { at (tap.d0 + 1), at (tap.d0), at (std::max (tap.d0 - 1, 0)), at (std::max (tap.d0 - 2, 0)) };
    const Weights w = weightsOf (tap.f);
    const float y = readFour (p, w.m1, w.z0, w.p1, w.p2);

    if (++writeIndex >= length)
        writeIndex = 0;
    return y;
}

bool StereoDelay::prepare (float sampleRate)
{
    const bool left = prepareLine (lineL, sampleRate);
    const bool right = prepareLine (lineR, sampleRate);
    if (left && right)
        return true;

    lineL.buffer.reset();
    lineR.buffer.reset();
    lineL.byteSize = lineR.byteSize = 0;
    return false;
}

//==============================================================================
// The block runs in chunks rather than sample by sample. A chunk is shorter than the delay of every
// read in it, so all its reads see only samples written before it: each line is read over the whole
// chunk, the loop inputs follow from the reads of the sample before, and then the line is written as
// one run. The result is that of stepping sample by sample.
struct StereoDelay::Chunk
{
    /** How a line is read over the chunk: one tap while the delay holds still, else one per sample. */
    struct Read
    {
        bool still = true;
        Tap tap{};
        int shortest = 0; ///< the smallest d0 over the chunk
        int d0[chunkSize];
        float f[chunkSize];
    };

    /** Plans the reads of a line over count samples (count > 0). */
    ZELT_ALWAYS_INLINE static void plan (const Line& line, const float* delay, int count, Read& read) noexcept
    {
        read.still = isConstant (delay, count);
        if (read.still)
        {
            read.tap = tapOf (line, delay[0]);
            read.shortest = read.tap.d0;
            return;
        }

        int shortest = INT_MAX;
        for (int k = 0; k < count; ++k)
        {
            const Tap tap = tapOf (line, delay[k]);
            read.d0[k] = tap.d0;
            read.f[k] = tap.f;
            shortest = std::min (shortest, tap.d0);
        }
        read.shortest = shortest;
    }

    /** Plans the left line's reads, and the right line's unless delayR is null. */
    ZELT_ALWAYS_INLINE static void planLines (const StereoDelay& delay, const float* delayL, const float* delayR,
                                              int count, Read& readL, Read& readR) noexcept
    {
        plan (delay.lineL, delayL, count, readL);
        if (delayR != nullptr)
            plan (delay.lineR, delayR, count, readR);
    }

    static void planPlain (const StereoDelay& delay, const float* delayL, const float* delayR, int count, Read& readL,
                           Read& readR) noexcept
    {
        planLines (delay, delayL, delayR, count, readL, readR);
    }

#if ZELT_AVX_CHUNKS
    __attribute__ ((target ("avx"))) static void planAvx (const StereoDelay& delay, const float* delayL,
                                                          const float* delayR, int count, Read& readL,
                                                          Read& readR) noexcept
    {
        planLines (delay, delayL, delayR, count, readL, readR);
    }
#endif

    /** The chunk's reads of a line, into y. */
    ZELT_ALWAYS_INLINE static void readLine (const Line& line, const Read& read, int count, float* y) noexcept
    {
        const float* ring = line.buffer.get();
        const int length = line.length;
        const int w = line.writeIndex;

        if (read.still)
        {
            const Weights wt = weightsOf (read.tap.f);
            int base = w - (read.tap.d0 + 1);
            if (base < 0)
                base += length;

            // Up to the end of the ring, then on from its start; the mirror serves reads across the end.
            const int first = std::min (count, length - base);
            const float* p = ring + base;
            for (int k = 0; k < first; ++k)
                y[k] = readFour (p + k, wt.m1, wt.z0, wt.p1, wt.p2);
            for (int k = first; k < count; ++k)
                y[k] = readFour (ring + (k - first), wt.m1, wt.z0, wt.p1, wt.p2);
            return;
        }

        float wm1[chunkSize], w0[chunkSize], w1[chunkSize], w2[chunkSize];
        for (int k = 0; k < count; ++k)
        {
            const Weights wt = weightsOf (read.f[k]);
            wm1[k] = wt.m1;
            w0[k] = wt.z0;
            w1[k] = wt.p1;
            w2[k] = wt.p2;
        }

        for (int k = 0; k < count; ++k)
        {
            int at = w + k;
            if (at >= length)
                at -= length;
            int index = at - (read.d0[k] + 1);
            if (index < 0)
                index += length;
            y[k] = readFour (ring + index, wm1[k], w0[k], w1[k], w2[k]);
        }
    }

    /** Writes the chunk's loop inputs into a line, and moves its write position past them. */
    ZELT_ALWAYS_INLINE static void writeLine (Line& line, const float* x, int count) noexcept
    {
        float* ring = line.buffer.get();
        const int length = line.length;
        const int w = line.writeIndex;
        const int first = std::min (count, length - w);

        std::copy (x, x + first, ring + w);
        std::copy (x + first, x + count, ring);
        for (int j = 0; j < mirrorSamples; ++j)
            ring[length + j] = ring[j];

        line.writeIndex = w + count < length ? w + count : w + count - length;
    }

    StereoDelay& delay;
    int count, mode;
    bool bothSides;
    const float *inputL, *inputR, *gainL, *gainR;
    float *outputL, *outputR;
    const Read *readL, *readR;

    ZELT_ALWAYS_INLINE void run() noexcept
    {
        float yL[chunkSize], yR[chunkSize], inL[chunkSize], inR[chunkSize];

        readLine (delay.lineL, *readL, count, yL);
        if (bothSides)
            readLine (delay.lineR, *readR, count, yR);

        // The loop inputs: sample k feeds back the reads of sample k - 1.
        if (!bothSides)
        {
            inL[0] = quietToZero (limitFeedback (gainL[0] * delay.lastL) + inputL[0]);
            for (int k = 1; k < count; ++k)
                inL[k] = quietToZero (limitFeedback (gainL[k] * yL[k - 1]) + inputL[k]);
        }
        else if (mode == pingPongLR || mode == pingPongRL)
        {
            float* sum = mode == pingPongLR ? inL : inR;
            float* cross = mode == pingPongLR ? inR : inL;
            const float* fromCross = mode == pingPongLR ? yR : yL;
            const float* fromSum = mode == pingPongLR ? yL : yR;
            const float lastCross = mode == pingPongLR ? delay.lastR : delay.lastL;
            const float lastSum = mode == pingPongLR ? delay.lastL : delay.lastR;

            sum[0] = quietToZero (limitFeedback (gainL[0] * lastCross) + inputL[0] + inputR[0]);
            cross[0] = quietToZero (limitFeedback (gainL[0] * lastSum));
            for (int k = 1; k < count; ++k)
            {
                sum[k] = quietToZero (limitFeedback (gainL[k] * fromCross[k - 1]) + inputL[k] + inputR[k]);
                cross[k] = quietToZero (limitFeedback (gainL[k] * fromSum[k - 1]));
            }
        }
        else
        {
            inL[0] = quietToZero (limitFeedback (gainL[0] * delay.lastL) + inputL[0]);
            inR[0] = quietToZero (limitFeedback (gainR[0] * delay.lastR) + inputR[0]);
            for (int k = 1; k < count; ++k)
            {
                inL[k] = quietToZero (limitFeedback (gainL[k] * yL[k - 1]) + inputL[k]);
                inR[k] = quietToZero (limitFeedback (gainR[k] * yR[k - 1]) + inputR[k]);
            }
        }

        writeLine (delay.lineL, inL, count);
        std::copy (yL, yL + count, outputL);
        delay.lastL = yL[count - 1];
        if (bothSides)
        {
            writeLine (delay.lineR, inR, count);
            std::copy (yR, yR + count, outputR);
            delay.lastR = yR[count - 1];
        }
    }

    static void runPlain (Chunk& chunk) noexcept { chunk.run(); }

#if ZELT_AVX_CHUNKS
    // The same loops eight floats a step: the same operations in the same order, so the same results.
    __attribute__ ((target ("avx"))) static void runAvx (Chunk& chunk) noexcept { chunk.run(); }
#endif
};

//==============================================================================
namespace
{
/** The loop gains of the stereo mode: while the delays differ, the shorter delay's loop has the feedback
    that loses the same level per second as the longer's, feedback^(shorter / longer). The power is taken
    again only when a value moves, and the logarithm only when the feedback moves. */
struct StereoGains
{
    float feedback = -1.0f, left = 0.0f, right = 0.0f; // a feedback of -1 is never cached
    float logOf = -1.0f, logarithm = 0.0f;
    float gainL = 0.0f, gainR = 0.0f;

    void fill (const float* fb, const float* delayL, const float* delayR, int count, bool still, float* outL,
               float* outR) noexcept
    {
        if (still && isConstant (fb, count))
        {
            at (fb[0], delayL[0], delayR[0]);
            std::fill (outL, outL + count, gainL);
            std::fill (outR, outR + count, gainR);
            return;
        }

        for (int k = 0; k < count; ++k)
        {
            at (fb[k], delayL[k], delayR[k]);
            outL[k] = gainL;
            outR[k] = gainR;
        }
    }

    void at (float f, float delayLeft, float delayRight) noexcept
    {
        const float dL = limitDelaySeconds (delayLeft), dR = limitDelaySeconds (delayRight);
        if (dL == dR)
        {
            gainL = gainR = f;
            return;
        }
        if (bitsOf (f) == bitsOf (feedback) && dL == left && dR == right)
            return;

        feedback = f;
        left = dL;
        right = dR;

        float matched = 0.0f;
        if (f > 0.0f)
        {
            if (bitsOf (f) != bitsOf (logOf))
            {
                logOf = f;
                logarithm = std::log (f);
            }
            matched = std::exp (logarithm * std::min (dL, dR) / std::max (dL, dR));
        }
        gainL = dL > dR ? f : matched;
        gainR = dL > dR ? matched : f;
    }
};
} // namespace

void StereoDelay::process (const float* inputL, const float* inputR, int mode, const float* delayL, const float* delayR,
                           const float* feedback, float* outputL, float* outputR, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const bool bothSides = inputR != nullptr && outputR != nullptr;
    if (!isReady())
    {
        std::fill (outputL, outputL + numSamples, 0.0f);
        lastL = 0.0f;
        if (bothSides)
        {
            std::fill (outputR, outputR + numSamples, 0.0f);
            lastR = 0.0f;
        }
        return;
    }

    const bool stereoLoops = bothSides && mode != pingPongLR && mode != pingPongRL;
    Chunk::Read readL, readR;
    StereoGains gains;
    float gainL[chunkSize], gainR[chunkSize];

    for (int start = 0; start < numSamples;)
    {
        int count = std::min (chunkSize, numSamples - start);
        const float* rightDelays = bothSides ? delayR + start : nullptr;
#if ZELT_AVX_CHUNKS
        if (processorHasAvx)
            Chunk::planAvx (*this, delayL + start, rightDelays, count, readL, readR);
        else
#endif
            Chunk::planPlain (*this, delayL + start, rightDelays, count, readL, readR);
        const int shortest = bothSides ? std::min (readL.shortest, readR.shortest) : readL.shortest;

        // A read d0 samples back also takes the samples d0 - 1 and d0 - 2 back, so a chunk of count
        // samples reads only what was written before it while count <= d0 - 2.
        count = std::min (count, shortest - 2);
        if (count < 1)
        {
            // Only at rates where the shortest delay is under three samples: one sample, step by step.
            const float f = feedback[start];
            if (!bothSides)
            {
                outputL[start] = lastL = lineL.step (limitFeedback (f * lastL) + inputL[start], delayL[start]);
            }
            else
            {
                float inL, inR;
                if (mode == pingPongLR)
                {
                    inL = limitFeedback (f * lastR) + inputL[start] + inputR[start];
                    inR = limitFeedback (f * lastL);
                }
                else if (mode == pingPongRL)
                {
                    inL = limitFeedback (f * lastR);
                    inR = limitFeedback (f * lastL) + inputL[start] + inputR[start];
                }
                else
                {
                    gains.at (f, delayL[start], delayR[start]);
                    inL = limitFeedback (gains.gainL * lastL) + inputL[start];
                    inR = limitFeedback (gains.gainR * lastR) + inputR[start];
                }
                outputL[start] = lastL = lineL.step (inL, delayL[start]);
                outputR[start] = lastR = lineR.step (inR, delayR[start]);
            }
            ++start;
            continue;
        }

        const float* gL = feedback + start;
        const float* gR = gL;
        if (stereoLoops)
        {
            gains.fill (feedback + start, delayL + start, delayR + start, count, readL.still && readR.still, gainL,
                        gainR);
            gL = gainL;
            gR = gainR;
        }

        Chunk chunk{ *this,
                     count,
                     mode,
                     bothSides,
                     inputL + start,
                     bothSides ? inputR + start : nullptr,
                     gL,
                     gR,
                     outputL + start,
                     bothSides ? outputR + start : nullptr,
                     &readL,
                     &readR };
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
