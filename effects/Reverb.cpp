#include "effects/Reverb.h"

#include "effects/dsp/AvxDispatch.h"
#include "effects/dsp/ScopedDenormalsOff.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__clang__)
#define ZELT_RESTRICT __restrict
#define ZELT_INDEPENDENT_ITERATIONS _Pragma ("clang loop vectorize(assume_safety)")
#elif defined(__GNUC__)
#define ZELT_RESTRICT __restrict
#define ZELT_INDEPENDENT_ITERATIONS _Pragma ("GCC ivdep")
#else
#define ZELT_RESTRICT
#define ZELT_INDEPENDENT_ITERATIONS
#endif

namespace quarn
{

namespace
{
constexpr float twoPi = 6.28318530717958647692f;

// The primes from 2 upwards, in seconds (ms / 1000): line k of size s is prime (3 + s k) ms long.
constexpr int primeCount = 53;
constexpr float primeSeconds[primeCount] = {
    0.002f, 0.003f, 0.005f, 0.007f, 0.011f, 0.013f, 0.017f, 0.019f, 0.023f, 0.029f, 0.031f, 0.037f, 0.041f, 0.043f,
    0.047f, 0.053f, 0.059f, 0.061f, 0.067f, 0.071f, 0.073f, 0.079f, 0.083f, 0.089f, 0.097f, 0.101f, 0.103f, 0.107f,
    0.109f, 0.113f, 0.127f, 0.131f, 0.137f, 0.139f, 0.149f, 0.151f, 0.157f, 0.163f, 0.167f, 0.173f, 0.179f, 0.181f,
    0.191f, 0.193f, 0.197f, 0.199f, 0.211f, 0.223f, 0.227f, 0.229f, 0.233f, 0.239f, 0.241f,
};
static_assert (3 + Reverb::largestSize * (Reverb::numLines - 1) < primeCount);

constexpr float loopNormalisation = 0.3535f; // about 1 / sqrt (8)
constexpr float rightOffsetSeconds = 0.001f;
constexpr float maxPreDelaySeconds = 0.25f;

// The delay modulation's peak is 0.000125 s; a modulation that ran away is held below the 0.00013 s of
// room the line delays keep at both ends.
constexpr float maxModulation = 0.000129f;

float onePoleCoefficient (float cutoff, float rate) noexcept { return 1.0f - std::exp (-twoPi * cutoff / rate); }

/** The shortest and longest delay a line may take, in seconds: the lines keep two samples plus the
    modulation's room at the near end, and a second less that room at the far end. */
struct DelayBounds
{
    explicit DelayBounds (float sampleRate) noexcept
        : rate (sampleRate), shortest (2.0 / rate + 0.00013),
          longest (std::max (shortest, (double)(int)(std::min (rate, 1.0e8) + 1.0e-3) / rate - 0.00013))
    {
    }

    /** Line k's delay at a size, before the modulation. */
    double base (int channel, int size, int k) const noexcept
    {
        const float offset = channel == 0 ? 0.0f : rightOffsetSeconds;
        return std::clamp ((double)offset + (double)primeSeconds[3 + size * k], shortest, longest);
    }

    double rate, shortest, longest;
};

int wrapped (long long index, int length) noexcept
{
    long long r = index % length;
    return (int)(r < 0 ? r + length : r);
}

// The vector helpers are always inlined: no call passes a vector, so the calling convention for them
// does not matter.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

/** Four or eight floats, handled with the operators of the compiler's vector extension: the same
    operations as on single floats, element by element. The plain build takes four (one SSE register),
    the AVX build eight. */
using Floats4 = float __attribute__ ((vector_size (16)));
using Floats8 = float __attribute__ ((vector_size (32)));

template <typename V>
constexpr int lanes = (int)(sizeof (V) / sizeof (float));

template <typename V>
ZELT_ALWAYS_INLINE V load (const float* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

template <typename V>
ZELT_ALWAYS_INLINE void store (float* p, const V& v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

template <typename V>
ZELT_ALWAYS_INLINE V splat (float x) noexcept
{
    V v{};
    for (int i = 0; i < lanes<V>; ++i)
        v[i] = x;
    return v;
}

/** Catmull-Rom interpolation between y0 (f = 0) and y1 (f = 1), for floats or vectors of them. */
template <typename T>
ZELT_ALWAYS_INLINE T cubic (const T& ym1, const T& y0, const T& y1, const T& y2, const T& f) noexcept
{
    const T c1 = 0.5f * (y1 - ym1);
    const T c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const T c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * f + c2) * f + c1) * f + y0;
}

/** The delay modulation's oscillator, two steps a sample, filling a chunk's modulation. Its steps form
    one long chain of dependent operations, so they are taken a step at a time among the reads and the
    damping of the chunk before, whose work fills the time each step waits on the one before. */
struct Oscillator
{
    float sine, cosine, k;
    float* out;
    int done = 0;   ///< steps taken (two a sample)
    int target = 0; ///< steps to take before the next finish()

    ZELT_ALWAYS_INLINE void step() noexcept
    {
        if (done >= target)
            return;
        sine += k * cosine;
        cosine -= k * sine;
        // The oscillator stays within its depth at every usable rate; should it ever run away (at a rate
        // of a few hertz) or fail, the line reads still stay inside their lines.
        if ((done & 1) != 0)
            out[done >> 1] = std::isfinite (sine) ? std::clamp (sine, -maxModulation, maxModulation) : 0.0f;
        ++done;
    }

    ZELT_ALWAYS_INLINE void finish() noexcept
    {
        while (done < target)
            step();
    }
};

} // namespace

//==============================================================================
/** A block of both channels, chunk by chunk: for each chunk the pre-delay, the reads of every line, the
    damping of line 0 and the writes back into the lines, each as a loop over the chunk's samples. */
struct Reverb::Chunk
{
    Chunk (Reverb& owner, const float* inL, const float* inR, float* outL, float* outR, const float* decayValues,
           int channelCount, int samples) noexcept
        : reverb (owner), blockInput{ inL, inR }, blockOutput{ outL, outR }, blockDecay (decayValues),
          channels (channelCount), numSamples (samples)
    {
    }

    Reverb& reverb;
    const float* blockInput[2];
    float* blockOutput[2];
    const float* blockDecay;
    int channels, numSamples;

    // The chunk in hand.
    const float* input[2] = {};
    float* output[2] = {};
    int count = 0;

    // The oscillator runs a chunk ahead, its steps spread over the work of the chunk before.
    // `modulation` is the chunk's, `ahead` the next one's.
    alignas (32) float modulationBuffers[2][maxChunk];
    float* modulation = modulationBuffers[0];
    float* ahead = modulationBuffers[1];
    int aheadCount = 0;
    float* aheadOut = nullptr; ///< where the oscillator writes between the reads
    int aheadFresh = 0;        ///< how many values it writes there

    // The chunk's modulation in samples, m[j], taken apart around a whole number of samples `anchor`:
    // rise[j] = m[j] - anchor and fall[j] = anchor + 1 - m[j], both within about -0.2 .. 1.2. The even
    // lines read base + anchor + rise[j] samples back, the odd ones base - anchor - 1 + fall[j].
    alignas (32) float rise[maxChunk], fall[maxChunk];
    alignas (32) float gain[maxChunk];
    alignas (32) float preDelayed[2][maxChunk];
    // Per channel and line: the previous chunk's last output, then this chunk's outputs.
    alignas (32) float lineOut[2][numLines][maxChunk + 8];
    float riseMin = 0.0f, riseMax = 0.0f, fallMin = 0.0f, fallMax = 0.0f;
    long long anchor = 0;

    int chunkAt (int start) const noexcept
    {
        const int length = reverb.chunkLength;
        return start >= numSamples ? 0 : length > 0 ? std::min (length, numSamples - start) : 1;
    }

    template <typename V>
    ZELT_ALWAYS_INLINE void run() noexcept
    {
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < numLines; ++k)
                lineOut[c][k][0] = reverb.feedback[(size_t)c][(size_t)k];

        // Lines too short for a chunk run sample by sample, each sample's write before its reads.
        const bool writeFirst = reverb.chunkLength == 0;

        aheadCount = chunkAt (0);
        const int taken = takePending (ahead, aheadCount);
        Oscillator first = oscillator (ahead + taken, aheadCount - taken);
        first.finish();
        saveOscillator (first);

        for (int start = 0; start < numSamples; start += count)
        {
            count = aheadCount;
            std::swap (modulation, ahead);
            aheadCount = chunkAt (start + count);

            // The oscillator fills what the chunks after this one need and the values left from the block
            // before do not give; after the block's last chunk, the next block's first chunk.
            if (aheadCount > 0)
            {
                const int fromPending = takePending (ahead, aheadCount);
                aheadOut = ahead + fromPending;
                aheadFresh = aheadCount - fromPending;
            }
            else if (reverb.pendingCount == 0)
            {
                reverb.pendingSin = reverb.oscSin;
                reverb.pendingCos = reverb.oscCos;
                reverb.pendingFrom = 0;
                reverb.pendingCount = aheadFresh = std::max (1, reverb.chunkLength);
                aheadOut = reverb.pendingModulation.data();
            }
            else
            {
                aheadFresh = 0;
            }

            for (int c = 0; c < channels; ++c)
            {
                input[c] = blockInput[c] + start;
                output[c] = blockOutput[c] + start;
            }
            prepareChunk<V> (blockDecay + start);
            delayInputs();
            Oscillator osc = oscillator (aheadOut, 0);
            if (writeFirst)
            {
                writeLines();
                readLines<V> (osc);
                dampAndFinish (osc);
            }
            else
            {
                readLines<V> (osc);
                dampAndFinish (osc);
                writeLines();
            }
            advanceLines();

            for (int c = 0; c < channels; ++c)
                for (int k = 0; k < numLines; ++k)
                    lineOut[c][k][0] = lineOut[c][k][count];
        }

        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < numLines; ++k)
                reverb.feedback[(size_t)c][(size_t)k] = lineOut[c][k][0];
    }

    /** The oscillator, from where it stands, set to fill samples of `out`. */
    Oscillator oscillator (float* out, int samples) const noexcept
    {
        Oscillator o{ reverb.oscSin, reverb.oscCos, 2.0f * reverb.oscStep, out };
        o.target = 2 * samples;
        return o;
    }

    void saveOscillator (const Oscillator& o) noexcept
    {
        reverb.oscSin = o.sine;
        reverb.oscCos = o.cosine;
    }

    /** Moves up to n of the values the oscillator made ahead in an earlier block to dst; returns how many. */
    int takePending (float* dst, int n) noexcept
    {
        const int m = std::min (n, reverb.pendingCount);
        const float* from = reverb.pendingModulation.data() + reverb.pendingFrom;
        std::copy (from, from + m, dst);
        reverb.pendingFrom += m;
        reverb.pendingCount -= m;
        return m;
    }

    /** The chunk's modulation in samples and its decay gains. */
    template <typename V>
    ZELT_ALWAYS_INLINE void prepareChunk (const float* decay) noexcept
    {
        const int n = count;
        const double rate = (double)reverb.sampleRate;
        anchor = (long long)std::floor ((double)modulation[0] * rate);
        const double near = (double)anchor, far = (double)(anchor + 1);
        const float* ZELT_RESTRICT m = modulation;
        float* ZELT_RESTRICT up = rise;
        float* ZELT_RESTRICT down = fall;
        for (int j = 0; j < n; ++j)
        {
            const double samples = (double)m[j] * rate;
            up[j] = (float)(samples - near);
            down[j] = (float)(far - samples);
        }
        riseMin = lowest<V> (up, n);
        riseMax = -lowest<V> (up, n, -1.0f);
        fallMin = lowest<V> (down, n);
        fallMax = -lowest<V> (down, n, -1.0f);

        // The decay (0 to 1; 0 for NaN and infinities) as the loop's gain.
        constexpr float largest = 3.4e38f;
        int j = 0;
        constexpr int w = lanes<V>;
        const V zero = splat<V> (0.0f), one = splat<V> (1.0f), most = splat<V> (largest);
        for (; j + w <= n; j += w)
        {
            const V x = load<V> (decay + j);
            const V r = one - (x > zero && x <= most ? (x < one ? x : one) : zero);
            store (gain + j, (one - r * r * r) * loopNormalisation);
        }
        for (; j < n; ++j)
        {
            const float x = decay[j];
            const float r = 1.0f - (x > 0.0f && x <= largest ? (x < 1.0f ? x : 1.0f) : 0.0f);
            gain[j] = (1.0f - r * r * r) * loopNormalisation;
        }
    }

    /** The smallest of sign * x[j] over n > 0 values. */
    template <typename V>
    static ZELT_ALWAYS_INLINE float lowest (const float* x, int n, float sign = 1.0f) noexcept
    {
        constexpr int w = lanes<V>;
        float least = sign * x[0];
        int j = 0;
        if (n >= w)
        {
            const V s = splat<V> (sign);
            V v = s * load<V> (x);
            for (j = w; j + w <= n; j += w)
            {
                const V u = s * load<V> (x + j);
                v = u < v ? u : v;
            }
            for (int i = 0; i < w; ++i)
                least = std::min (least, v[i]);
        }
        for (; j < n; ++j)
            least = std::min (least, sign * x[j]);
        return least;
    }

    /** The pre-delay of each channel: the chunk's inputs go into its ring, then the delayed ones come out. */
    ZELT_ALWAYS_INLINE void delayInputs() noexcept
    {
        const int length = reverb.preDelayLength;
        const int delay = reverb.preDelaySamples;
        for (int c = 0; c < channels; ++c)
        {
            float* ring = reverb.preDelayRings[(size_t)c];
            int& w = reverb.preDelayWrite[(size_t)c];
            const float* in = input[c];

            const int first = std::min (count, length - w);
            std::copy (in, in + first, ring + w);
            std::copy (in + first, in + count, ring);

            int r = w - delay;
            if (r < 0)
                r += length;
            const int firstRead = std::min (count, length - r);
            std::copy (ring + r, ring + r + firstRead, preDelayed[c]);
            std::copy (ring, ring + (count - firstRead), preDelayed[c] + firstRead);

            w += count;
            if (w >= length)
                w -= length;
        }
    }

    /** Reads n samples of one line. Read j interpolates at c - (fraction + offset[j]) between the point
        `whole` + c samples behind sample j's write position and the next newer one; with `straddling`, it
        reaches one point further (c + 1 in place of c) where fraction + offset[j] lies above c. Each group
        of reads (one vector) takes a step of the oscillator. */
    template <typename V, bool straddling>
    static ZELT_ALWAYS_INLINE void readLine (const Ring& ring, int writeIndex, long long whole, float c, float fraction,
                                             const float* ZELT_RESTRICT offset, float* ZELT_RESTRICT out, int n,
                                             Oscillator& osc) noexcept
    {
        // y[j] is the point whole + c samples behind sample j's write position; the ring holds the two (or
        // one) before it and the mirrored samples after it.
        constexpr int before = straddling ? 2 : 1;
        const int start = wrapped ((long long)writeIndex - whole - (long long)c - before, ring.length);
        const float* ZELT_RESTRICT y = ring.data + start + before;
        const float further = c + 1.0f;

        int j = 0;
        constexpr int w = lanes<V>;
        const V cv = splat<V> (c), furtherv = splat<V> (further), fractionv = splat<V> (fraction);
        for (; j + w <= n; j += w)
        {
            osc.step();
            const V e = fractionv + load<V> (offset + j);
            if constexpr (straddling)
            {
                const auto far = e > cv;
                const V a = load<V> (y + j - 2), b = load<V> (y + j - 1), m = load<V> (y + j), d = load<V> (y + j + 1),
                        g = load<V> (y + j + 2);
                store (out + j,
                       cubic<V> (far ? a : b, far ? b : m, far ? m : d, far ? d : g, (far ? furtherv : cv) - e));
            }
            else
            {
                store (out + j, cubic<V> (load<V> (y + j - 1), load<V> (y + j), load<V> (y + j + 1),
                                          load<V> (y + j + 2), cv - e));
            }
        }
        for (; j < n; ++j)
        {
            const float e = fraction + offset[j];
            const int back = straddling && e > c ? 1 : 0;
            const float* p = y + j - back;
            out[j] = cubic<float> (p[-1], p[0], p[1], p[2], (back != 0 ? further : c) - e);
        }
    }

    /** Every line's reads of the chunk, into lineOut from index 1. */
    template <typename V>
    ZELT_ALWAYS_INLINE void readLines (Oscillator& osc) noexcept
    {
        // The damping takes one oscillator step a sample; the reads share the rest.
        const int lines = channels * numLines;
        const int steps = std::max (0, 2 * aheadFresh - count);
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < numLines; ++k)
            {
                osc.finish();
                osc.target = steps * (c * numLines + k + 1) / lines;

                const bool even = (k & 1) == 0;
                const float* offset = even ? rise : fall;
                const long long whole = reverb.delayWhole[(size_t)c][(size_t)k] + (even ? anchor : -anchor - 1);
                const float fraction = reverb.delayFraction[(size_t)c][(size_t)k];
                const Ring& ring = reverb.rings[(size_t)c][(size_t)k];
                const int w = reverb.ringWrite[(size_t)c][(size_t)k];
                float* out = lineOut[c][k] + 1;

                // The whole part of the delay is the ceiling of fraction + offset; over a chunk the offset
                // moves by a fifth of a sample at most, so mostly the whole chunk shares one ceiling.
                const float low = std::ceil (fraction + (even ? riseMin : fallMin));
                const float high = std::ceil (fraction + (even ? riseMax : fallMax));
                if (low == high)
                {
                    readLine<V, false> (ring, w, whole, low, fraction, offset, out, count, osc);
                    continue;
                }
                if (high == low + 1.0f)
                {
                    readLine<V, true> (ring, w, whole, low, fraction, offset, out, count, osc);
                    continue;
                }

                // A modulation that jumps (at a rate of a few hertz): runs of one ceiling each.
                for (int j = 0; j < count;)
                {
                    const float ceiling = std::ceil (fraction + offset[j]);
                    int end = j + 1;
                    while (end < count && std::ceil (fraction + offset[end]) == ceiling)
                        ++end;
                    readLine<V, false> (ring, w + j, whole, ceiling, fraction, offset + j, out + j, end - j, osc);
                    j = end;
                }
            }
        osc.finish();
    }

    /** The damping, with the oscillator's last steps for the next chunk. */
    ZELT_ALWAYS_INLINE void dampAndFinish (Oscillator& osc) noexcept
    {
        osc.target = 2 * aheadFresh;
        damp (osc);
        osc.finish();
        saveOscillator (osc);
    }

    /** Line 0's reads through the damping filters, and the channel outputs. */
    ZELT_ALWAYS_INLINE void damp (Oscillator& osc) noexcept
    {
        const float hc = reverb.highpassCoefficient, lc = reverb.lowpassCoefficient;
        if (channels == 2)
        {
            float hs0 = reverb.highpassState[0], ls0 = reverb.lowpassState[0];
            float hs1 = reverb.highpassState[1], ls1 = reverb.lowpassState[1];
            float* ZELT_RESTRICT line0 = lineOut[0][0] + 1;
            float* ZELT_RESTRICT line1 = lineOut[1][0] + 1;
            float* ZELT_RESTRICT out0 = output[0];
            float* ZELT_RESTRICT out1 = output[1];
            for (int j = 0; j < count; ++j)
            {
                osc.step();
                const float y0 = line0[j], y1 = line1[j];
                hs0 += (y0 - hs0) * hc;
                hs1 += (y1 - hs1) * hc;
                ls0 += ((y0 - hs0) - ls0) * lc;
                ls1 += ((y1 - hs1) - ls1) * lc;
                line0[j] = ls0;
                line1[j] = ls1;
                out0[j] = ls0 * loopNormalisation;
                out1[j] = ls1 * loopNormalisation;
            }
            reverb.highpassState[0] = hs0;
            reverb.lowpassState[0] = ls0;
            reverb.highpassState[1] = hs1;
            reverb.lowpassState[1] = ls1;
            return;
        }

        float hs = reverb.highpassState[0], ls = reverb.lowpassState[0];
        float* ZELT_RESTRICT line = lineOut[0][0] + 1;
        float* ZELT_RESTRICT out = output[0];
        for (int j = 0; j < count; ++j)
        {
            osc.step();
            const float y = line[j];
            hs += (y - hs) * hc;
            ls += ((y - hs) - ls) * lc;
            line[j] = ls;
            out[j] = ls * loopNormalisation;
        }
        reverb.highpassState[0] = hs;
        reverb.lowpassState[0] = ls;
    }

    /** Writes into line k of a channel, from sample `from` to `to`, the Hadamard mix of the previous
        samples' outputs scaled by the decay gain, plus the pre-delayed input. */
    ZELT_ALWAYS_INLINE void mix (int c, float* const* dst, int from, int to) noexcept
    {
        const float* ZELT_RESTRICT f0 = lineOut[c][0];
        const float* ZELT_RESTRICT f1 = lineOut[c][1];
        const float* ZELT_RESTRICT f2 = lineOut[c][2];
        const float* ZELT_RESTRICT f3 = lineOut[c][3];
        const float* ZELT_RESTRICT f4 = lineOut[c][4];
        const float* ZELT_RESTRICT f5 = lineOut[c][5];
        const float* ZELT_RESTRICT f6 = lineOut[c][6];
        const float* ZELT_RESTRICT f7 = lineOut[c][7];
        float* ZELT_RESTRICT d0 = dst[0];
        float* ZELT_RESTRICT d1 = dst[1];
        float* ZELT_RESTRICT d2 = dst[2];
        float* ZELT_RESTRICT d3 = dst[3];
        float* ZELT_RESTRICT d4 = dst[4];
        float* ZELT_RESTRICT d5 = dst[5];
        float* ZELT_RESTRICT d6 = dst[6];
        float* ZELT_RESTRICT d7 = dst[7];
        const float* ZELT_RESTRICT g = gain;
        const float* ZELT_RESTRICT p = preDelayed[c];

        ZELT_INDEPENDENT_ITERATIONS
        for (int j = from; j < to; ++j)
        {
            // The fast Walsh-Hadamard transform: out[k] = sum of H[k][i] in[i] with H[k][i] = -1 when k AND i
            // has an odd number of set bits.
            const float a0 = f0[j] + f1[j], a1 = f0[j] - f1[j], a2 = f2[j] + f3[j], a3 = f2[j] - f3[j];
            const float a4 = f4[j] + f5[j], a5 = f4[j] - f5[j], a6 = f6[j] + f7[j], a7 = f6[j] - f7[j];
            const float b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
            const float b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
            const float gj = g[j], pj = p[j];
            d0[j] = (b0 + b4) * gj + pj;
            d1[j] = (b1 + b5) * gj + pj;
            d2[j] = (b2 + b6) * gj + pj;
            d3[j] = (b3 + b7) * gj + pj;
            d4[j] = (b0 - b4) * gj + pj;
            d5[j] = (b1 - b5) * gj + pj;
            d6[j] = (b2 - b6) * gj + pj;
            d7[j] = (b3 - b7) * gj + pj;
        }
    }

    /** Writes the chunk into every line, from each line's write position on. */
    ZELT_ALWAYS_INLINE void writeLines() noexcept
    {
        for (int c = 0; c < channels; ++c)
        {
            auto& lines = reverb.rings[(size_t)c];
            auto& writes = reverb.ringWrite[(size_t)c];

            bool wraps = false;
            for (int k = 0; k < numLines; ++k)
                wraps = wraps || writes[(size_t)k] + count > lines[(size_t)k].length;

            if (!wraps)
            {
                // Index j of each destination is the line's write position plus j.
                float* dst[numLines];
                for (int k = 0; k < numLines; ++k)
                    dst[k] = lines[(size_t)k].data + writes[(size_t)k];
                mix (c, dst, 0, count);
            }
            else
            {
                alignas (32) float mixed[numLines][maxChunk];
                float* dst[numLines];
                for (int k = 0; k < numLines; ++k)
                    dst[k] = mixed[k];
                mix (c, dst, 0, count);
                for (int k = 0; k < numLines; ++k)
                {
                    const Ring& ring = lines[(size_t)k];
                    const int w = writes[(size_t)k];
                    const int first = std::min (count, ring.length - w);
                    std::copy (mixed[k], mixed[k] + first, ring.data + w);
                    std::copy (mixed[k] + first, mixed[k] + count, ring.data);
                }
            }

            for (int k = 0; k < numLines; ++k)
                mirror (lines[(size_t)k], writes[(size_t)k], count);
        }
    }

    /** Moves every line's write position past the chunk. */
    ZELT_ALWAYS_INLINE void advanceLines() noexcept
    {
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < numLines; ++k)
            {
                const int length = reverb.rings[(size_t)c][(size_t)k].length;
                int& w = reverb.ringWrite[(size_t)c][(size_t)k];
                w += count;
                if (w >= length)
                    w -= length;
            }
    }

    /** Copies the samples just written at positions from .. from + n (wrapping) that lie in the ring's
        first mirrorSamples into the copy behind its end. */
    static ZELT_ALWAYS_INLINE void mirror (const Ring& ring, int from, int n) noexcept
    {
        const int length = ring.length;
        const int end = from + n;
        // The written span as up to two ranges of the ring.
        const int ranges[2][2] = { { from, std::min (end, length) }, { 0, std::max (0, end - length) } };
        for (const auto& range : ranges)
        {
            const int lo = range[0], hi = std::min (range[1], mirrorSamples);
            if (lo >= hi)
                continue;
            if (length >= mirrorSamples)
                std::copy (ring.data + lo, ring.data + hi, ring.data + lo + length);
            else // a ring shorter than its copy, at a rate of a few hundred hertz
                for (int i = lo; i < hi; ++i)
                    for (int q = i + length; q < length + mirrorSamples; q += length)
                        ring.data[q] = ring.data[i];
        }
    }

    static void runPlain (Chunk& chunk) noexcept { chunk.run<Floats4>(); }

#if ZELT_AVX_CHUNKS
    // The same loops eight floats a step: the same operations in the same order, so the same results.
    __attribute__ ((target ("avx"))) static void runAvx (Chunk& chunk) noexcept { chunk.run<Floats8>(); }
#endif
};

//==============================================================================
Reverb::Reverb (int maxSizeToUse) : maxSize (std::clamp (maxSizeToUse, 0, largestSize)) {}

Reverb::~Reverb() = default;

bool Reverb::prepare (float rate)
{
    prepared = false;
    memory.reset();
    rings = {};
    preDelayRings = {};
    preDelayLength = preDelayMax = preDelaySamples = 0;
    preDelayWrite = {};
    ringWrite = {};
    // The oscillator goes back to where the values it made ahead began, and on over those used.
    if (pendingCount > 0)
    {
        const float k = 2.0f * oscStep;
        float s = pendingSin, c = pendingCos;
        for (int j = 0; j < pendingFrom; ++j)
            for (int step = 0; step < 2; ++step)
            {
                s += k * c;
                c -= k * s;
            }
        oscSin = s;
        oscCos = c;
    }
    pendingFrom = pendingCount = 0;

    sampleRate = rate;
    oscStep = rate > 0.0f ? 3.14159265358979f / rate : 0.0f;

    if (!(rate > 0.0f) || !std::isfinite (rate) || rate > 1.0e7f)
        return false;

    // Each line holds the longest delay it can be asked for: its delay at the largest size, the
    // modulation's peak, and the four interpolation points.
    const DelayBounds bounds (rate);
    constexpr size_t alignment = 16; // floats: every ring starts on a 64-byte boundary
    const auto rounded = [] (size_t n) { return (n + alignment - 1) / alignment * alignment; };

    size_t total = 0;
    int lengths[2][numLines];
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < numLines; ++k)
        {
            const double longest = (bounds.base (c, maxSize, k) + (double)maxModulation) * bounds.rate;
            lengths[c][k] = (int)std::ceil (longest) + 4;
            total += rounded ((size_t)lengths[c][k] + mirrorSamples);
        }

    preDelayMax = (int)(maxPreDelaySeconds * rate);
    preDelayLength = preDelayMax + maxChunk + 1;
    total += 2 * rounded ((size_t)preDelayLength);

    memory.reset (new (std::nothrow) float[total + alignment]);
    if (memory == nullptr)
        return false;
    std::fill (memory.get(), memory.get() + total + alignment, 0.0f);

    auto* next = memory.get();
    while ((reinterpret_cast<std::uintptr_t> (next) & (alignment * sizeof (float) - 1)) != 0)
        ++next;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < numLines; ++k)
        {
            rings[(size_t)c][(size_t)k] = { next, lengths[c][k] };
            next += rounded ((size_t)lengths[c][k] + mirrorSamples);
        }
    for (auto& ring : preDelayRings)
    {
        ring = next;
        next += rounded ((size_t)preDelayLength);
    }

    lowpassCoefficient = highpassCoefficient = onePoleCoefficient (20000.0f, rate);
    prepared = true;
    return true;
}

void Reverb::updateForBlock (int size, float damping, float preDelaySeconds) noexcept
{
    // Damping: -1 closes the low-pass to 20 Hz, 0 opens both filters, +1 raises the high-pass to 2 kHz.
    if (!std::isfinite (damping))
        damping = 0.0f;
    const float t = std::min (damping + 1.0f, 1.0f);
    const float u = std::max (damping, 0.0f);
    const float lowpassCutoff = std::clamp (20.0f + 19980.0f * t * t, 20.0f, 20000.0f);
    const float highpassCutoff = std::clamp (20.0f + 1980.0f * u * u, 20.0f, 20000.0f);
    lowpassCoefficient = onePoleCoefficient (lowpassCutoff, sampleRate);
    highpassCoefficient = onePoleCoefficient (highpassCutoff, sampleRate);

    if (!std::isfinite (preDelaySeconds))
        preDelaySeconds = 0.0f;
    preDelaySamples =
        std::clamp ((int)(std::clamp (preDelaySeconds, 0.0f, maxPreDelaySeconds) * sampleRate), 0, preDelayMax);

    // Each line's delay in samples, split into a whole part and a fraction in [0, 1).
    size = std::clamp (size, 0, maxSize);
    const DelayBounds bounds (sampleRate);
    double shortest = bounds.longest;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < numLines; ++k)
        {
            const double base = bounds.base (c, size, k);
            shortest = std::min (shortest, base);
            const double samples = base * bounds.rate;
            const double whole = std::floor (samples);
            delayWhole[(size_t)c][(size_t)k] = (long long)whole;
            delayFraction[(size_t)c][(size_t)k] = (float)(samples - whole);
        }

    // Every read reaches at least `nearest` samples back. While that is more than a chunk plus the
    // cubic's two newer points (and a sample for the rounding of the fraction), no read of a chunk sees a
    // sample written in the same chunk. With shorter delays each sample writes before it reads.
    const double nearest = (shortest - (double)maxModulation) * bounds.rate;
    chunkLength = (int)std::clamp (std::floor (nearest) - 5.0, 0.0, (double)maxChunk);
}

void Reverb::process (const float* inputL, const float* inputR, float preDelaySeconds, int size, const float* decay,
                      float damping, float* outputL, float* outputR, int numSamples) noexcept
{
    const bool stereo = inputR != nullptr && outputR != nullptr;
    if (!prepared)
    {
        std::fill (outputL, outputL + std::max (0, numSamples), 0.0f);
        if (stereo)
            std::fill (outputR, outputR + std::max (0, numSamples), 0.0f);
        return;
    }

    // A fading tail never falls into slow arithmetic, whatever the caller's setting.
    const ScopedDenormalsOff flushDenormals;
    updateForBlock (size, damping, preDelaySeconds);

    if (numSamples <= 0)
        return;
    Chunk chunk (*this, inputL, stereo ? inputR : nullptr, outputL, stereo ? outputR : nullptr, decay, stereo ? 2 : 1,
                 numSamples);
#if ZELT_AVX_CHUNKS
    if (processorHasAvx)
        Chunk::runAvx (chunk);
    else
#endif
        Chunk::runPlain (chunk);
}

} // namespace quarn
