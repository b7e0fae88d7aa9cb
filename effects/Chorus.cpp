#include "effects/Chorus.h"

#include "effects/dsp/AvxDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if ZELT_AVX_CHUNKS
#include <immintrin.h>
#endif

namespace quarn
{

namespace
{
#if defined(__SSE2__)
/** Four ints to and from memory of any alignment. */
ZELT_ALWAYS_INLINE __m128i loadInts (const int* from) noexcept
{
    __m128i v;
    std::memcpy (&v, from, sizeof v);
    return v;
}

ZELT_ALWAYS_INLINE void storeInts (int* to, __m128i v) noexcept { std::memcpy (to, &v, sizeof v); }
#endif

/** Catmull-Rom between y0 (f = 0) and y1 (f = 1), in single precision; the lanes of readChunk take the
    same steps in the same order. */
ZELT_ALWAYS_INLINE float cubicPoints (float ym1, float y0, float y1, float y2, float f) noexcept
{
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ((ym1 - 2.5f * y0) + 2.0f * y1) - 0.5f * y2;
    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * f + c2) * f + c1) * f + y0;
}

/** The four points around y0, `whole` samples behind position `newest` of the ring, into p. The caller
    makes sure 2 <= whole <= length - 2 and 0 <= newest < 2 length. */
ZELT_ALWAYS_INLINE void fetchPoints (const float* ring, int length, int newest, int whole, float* p) noexcept
{
    if (newest >= length)
        newest -= length;
    int i0 = newest - whole;
    if (i0 < 0)
        i0 += length;
    if (i0 >= 1 && i0 < length - 2) // the four points lie side by side
    {
        std::memcpy (p, ring + i0 - 1, 4 * sizeof (float));
        return;
    }
    for (int m = 0; m < 4; ++m)
    {
        int at = i0 - 1 + m;
        if (at < 0)
            at += length;
        else if (at >= length)
            at -= length;
        p[m] = ring[at];
    }
}

/** limitFeedback written as selects, which the compiler turns into vector code. */
ZELT_ALWAYS_INLINE float limitedFeedback (float x) noexcept
{
    float limited = x > feedbackLimit ? feedbackLimit : x;
    limited = x < -feedbackLimit ? -feedbackLimit : limited;
    return x == x ? limited : 0.0f; // NaN gives 0
}

/** The nearest and farthest of a chunk's delays in samples; either is NaN when a delay is. */
struct DelaySpan
{
    double nearest, farthest;
};

/** The delays (seconds x rate) of a chunk in samples, each delay's ceiling `whole` and the fraction
    whole - delay. whole and fraction hold meaning only for delays from 1 to 2^31 samples. */
ZELT_ALWAYS_INLINE DelaySpan measureDelays (const float* seconds, double rate, double* delays, int* whole,
                                            float* fraction, int count) noexcept
{
    int j = 0;
    DelaySpan span{ std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
#if defined(__SSE2__)
    const __m128d r = _mm_set1_pd (rate), one = _mm_set1_pd (1.0);
    __m128d lo = _mm_set1_pd (span.nearest), hi = _mm_set1_pd (span.farthest), ordered = _mm_cmpeq_pd (one, one);
    // Four delays a step, in two pairs of doubles, each result stored as one vector (so that the loads of
    // the reads that follow take them straight from the stores).
    for (; j + 4 <= count; j += 4)
    {
        const __m128 seconds4 = _mm_loadu_ps (seconds + j);
        const __m128d d[2] = { _mm_mul_pd (_mm_cvtps_pd (seconds4), r),
                               _mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (seconds4, seconds4)), r) };
        __m128i wholes[2];
        __m128 fractions[2];
        for (int h = 0; h < 2; ++h)
        {
            _mm_storeu_pd (delays + j + 2 * h, d[h]);
            ordered = _mm_and_pd (ordered, _mm_cmpord_pd (d[h], d[h]));
            lo = _mm_min_pd (lo, d[h]);
            hi = _mm_max_pd (hi, d[h]);

            // The ceiling of a positive d: its truncation, plus one where that lies below d.
            const __m128d truncated = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (d[h]));
            const __m128d ceiling = _mm_add_pd (truncated, _mm_and_pd (_mm_cmplt_pd (truncated, d[h]), one));
            wholes[h] = _mm_cvttpd_epi32 (ceiling);
            fractions[h] = _mm_cvtpd_ps (_mm_sub_pd (ceiling, d[h]));
        }
        storeInts (whole + j, _mm_unpacklo_epi64 (wholes[0], wholes[1]));
        _mm_storeu_ps (fraction + j, _mm_movelh_ps (fractions[0], fractions[1]));
    }
    bool isNaN = _mm_movemask_pd (ordered) != 3;
    alignas (16) double los[2], his[2];
    _mm_store_pd (los, lo);
    _mm_store_pd (his, hi);
    span = { std::min (los[0], los[1]), std::max (his[0], his[1]) };
#else
    bool isNaN = false;
#endif
    for (; j < count; ++j)
    {
        const double d = (double)seconds[j] * rate;
        delays[j] = d;
        isNaN = isNaN || d != d;
        span = { std::min (span.nearest, d), std::max (span.farthest, d) };
        const int a = (int)std::clamp (d, -1.0, 2147483520.0); // NaN gives -1
        whole[j] = (double)a < d ? a + 1 : a;
        fraction[j] = (float)((double)whole[j] - d);
    }
    if (isNaN)
        span = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() };
    return span;
}

#if ZELT_AVX_CHUNKS
/** measureDelays four delays a step in one vector of doubles: the same operations, so the same results. */
__attribute__ ((target ("avx"))) DelaySpan measureDelaysAvx (const float* seconds, double rate, double* delays,
                                                             int* whole, float* fraction, int count) noexcept
{
    const int stepped = count & ~3;
    const __m256d r = _mm256_set1_pd (rate);
    __m256d lo = _mm256_set1_pd (std::numeric_limits<double>::infinity()), hi = _mm256_sub_pd (_mm256_setzero_pd(), lo);
    __m256d ordered = _mm256_cmp_pd (r, r, _CMP_EQ_OQ);
    for (int j = 0; j < stepped; j += 4)
    {
        const __m256d d = _mm256_mul_pd (_mm256_cvtps_pd (_mm_loadu_ps (seconds + j)), r);
        _mm256_storeu_pd (delays + j, d);
        ordered = _mm256_and_pd (ordered, _mm256_cmp_pd (d, d, _CMP_ORD_Q));
        lo = _mm256_min_pd (lo, d);
        hi = _mm256_max_pd (hi, d);
        const __m256d ceiling = _mm256_ceil_pd (d);
        storeInts (whole + j, _mm256_cvttpd_epi32 (ceiling));
        _mm_storeu_ps (fraction + j, _mm256_cvtpd_ps (_mm256_sub_pd (ceiling, d)));
    }
    alignas (32) double los[4], his[4];
    _mm256_store_pd (los, lo);
    _mm256_store_pd (his, hi);
    const DelaySpan rest =
        measureDelays (seconds + stepped, rate, delays + stepped, whole + stepped, fraction + stepped, count - stepped);
    if (_mm256_movemask_pd (ordered) != 15 || rest.nearest != rest.nearest)
        return { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() };
    return { std::min ({ los[0], los[1], los[2], los[3], rest.nearest }),
             std::max ({ his[0], his[1], his[2], his[3], rest.farthest }) };
}
#endif

/** Read j of count: the cubic read `whole[j]` samples behind position writeIndex + j, `fraction[j]` of
    the way towards the next newer sample. count is below the length of the ring. */
ZELT_ALWAYS_INLINE void readChunk (const float* ring, int length, int writeIndex, const int* whole,
                                   const float* fraction, float* out, int count) noexcept
{
    int j = 0;
#if defined(__SSE2__)
    // Four reads a step: the four points of each read side by side in one vector, turned into one vector
    // per point. A step whose points wrap around the end of the ring takes the read below instead.
    const __m128 half = _mm_set1_ps (0.5f), twoHalves = _mm_set1_ps (2.5f), two = _mm_set1_ps (2.0f),
                 threeHalves = _mm_set1_ps (1.5f);
    const __m128i ringLength = _mm_set1_epi32 (length), lowest = _mm_set1_epi32 (0),
                  highest = _mm_set1_epi32 (length - 3), step = _mm_setr_epi32 (0, 1, 2, 3);
    for (; j + 4 <= count; j += 4)
    {
        __m128i newest = _mm_add_epi32 (_mm_set1_epi32 (writeIndex + j), step);
        newest = _mm_sub_epi32 (newest, _mm_andnot_si128 (_mm_cmplt_epi32 (newest, ringLength), ringLength));
        __m128i i0 = _mm_sub_epi32 (newest, loadInts (whole + j));
        i0 = _mm_add_epi32 (i0, _mm_and_si128 (_mm_cmplt_epi32 (i0, lowest), ringLength));
        const __m128i outside = _mm_or_si128 (_mm_cmpgt_epi32 (i0, highest), _mm_cmpeq_epi32 (i0, lowest));
        if (_mm_movemask_epi8 (outside) != 0)
        {
            for (int m = j; m < j + 4; ++m)
            {
                float p[4];
                fetchPoints (ring, length, writeIndex + m, whole[m], p);
                out[m] = cubicPoints (p[0], p[1], p[2], p[3], fraction[m]);
            }
            continue;
        }

        alignas (16) int at[4];
        storeInts (at, i0);
        __m128 ym1 = _mm_loadu_ps (ring + at[0] - 1), y0 = _mm_loadu_ps (ring + at[1] - 1),
               y1 = _mm_loadu_ps (ring + at[2] - 1), y2 = _mm_loadu_ps (ring + at[3] - 1);
        _MM_TRANSPOSE4_PS (ym1, y0, y1, y2);

        const __m128 f = _mm_loadu_ps (fraction + j);
        const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (y1, ym1));
        const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (ym1, _mm_mul_ps (twoHalves, y0)), _mm_mul_ps (two, y1)),
                                      _mm_mul_ps (half, y2));
        const __m128 c3 =
            _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (y2, ym1)), _mm_mul_ps (threeHalves, _mm_sub_ps (y0, y1)));
        __m128 r = _mm_add_ps (_mm_mul_ps (c3, f), c2);
        r = _mm_add_ps (_mm_mul_ps (r, f), c1);
        r = _mm_add_ps (_mm_mul_ps (r, f), y0);
        _mm_storeu_ps (out + j, r);
    }
#endif
    for (; j < count; ++j)
    {
        float p[4];
        fetchPoints (ring, length, writeIndex + j, whole[j], p);
        out[j] = cubicPoints (p[0], p[1], p[2], p[3], fraction[j]);
    }
}
} // namespace

Chorus::Chorus() noexcept
{
    for (auto* lines : { &voiceLinesL, &voiceLinesR })
        for (auto& line : *lines)
            line.maxSeconds = lineSeconds;
}

bool Chorus::prepare (float sampleRate)
{
    for (auto& lfo : voiceLfos)
        lfo.prepare (sampleRate);

    return prepareAllLines (sampleRate, voiceLinesL, voiceLinesR);
}

bool Chorus::isReady() const noexcept { return allLinesPrepared (voiceLinesL, voiceLinesR); }

namespace
{
#if ZELT_AVX_CHUNKS
/** readChunk eight reads a step: the same operations in the same order on each lane. */
__attribute__ ((target ("avx"))) void readChunkAvx (const float* ring, int length, int writeIndex, const int* whole,
                                                    const float* fraction, float* out, int count) noexcept
{
    int j = 0;
    const __m256 half = _mm256_set1_ps (0.5f), twoHalves = _mm256_set1_ps (2.5f), two = _mm256_set1_ps (2.0f),
                 threeHalves = _mm256_set1_ps (1.5f);
    const __m128i ringLength = _mm_set1_epi32 (length), lowest = _mm_set1_epi32 (0),
                  highest = _mm_set1_epi32 (length - 3), step = _mm_setr_epi32 (0, 1, 2, 3);
    for (; j + 8 <= count; j += 8)
    {
        alignas (16) int at[8];
        int outside = 0;
        for (int h = 0; h < 2; ++h)
        {
            __m128i newest = _mm_add_epi32 (_mm_set1_epi32 (writeIndex + j + 4 * h), step);
            newest = _mm_sub_epi32 (newest, _mm_andnot_si128 (_mm_cmplt_epi32 (newest, ringLength), ringLength));
            __m128i i0 = _mm_sub_epi32 (newest, loadInts (whole + j + 4 * h));
            i0 = _mm_add_epi32 (i0, _mm_and_si128 (_mm_cmplt_epi32 (i0, lowest), ringLength));
            outside |= _mm_movemask_epi8 (_mm_or_si128 (_mm_cmpgt_epi32 (i0, highest), _mm_cmpeq_epi32 (i0, lowest)));
            storeInts (at + 4 * h, i0);
        }
        if (outside != 0)
            break; // readChunk takes the rest, wrapping where it must

        // Row m holds read m's points in its low half and read m + 4's in its high half.
        __m256 row[4];
        for (int m = 0; m < 4; ++m)
            row[m] = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (ring + at[m] - 1)),
                                           _mm_loadu_ps (ring + at[m + 4] - 1), 1);
        const __m256 t0 = _mm256_unpacklo_ps (row[0], row[1]), t1 = _mm256_unpackhi_ps (row[0], row[1]);
        const __m256 t2 = _mm256_unpacklo_ps (row[2], row[3]), t3 = _mm256_unpackhi_ps (row[2], row[3]);
        const __m256 ym1 = _mm256_shuffle_ps (t0, t2, 0x44), y0 = _mm256_shuffle_ps (t0, t2, 0xee);
        const __m256 y1 = _mm256_shuffle_ps (t1, t3, 0x44), y2 = _mm256_shuffle_ps (t1, t3, 0xee);

        const __m256 f = _mm256_loadu_ps (fraction + j);
        const __m256 c1 = _mm256_mul_ps (half, _mm256_sub_ps (y1, ym1));
        const __m256 c2 =
            _mm256_sub_ps (_mm256_add_ps (_mm256_sub_ps (ym1, _mm256_mul_ps (twoHalves, y0)), _mm256_mul_ps (two, y1)),
                           _mm256_mul_ps (half, y2));
        const __m256 c3 = _mm256_add_ps (_mm256_mul_ps (half, _mm256_sub_ps (y2, ym1)),
                                         _mm256_mul_ps (threeHalves, _mm256_sub_ps (y0, y1)));
        __m256 r = _mm256_add_ps (_mm256_mul_ps (c3, f), c2);
        r = _mm256_add_ps (_mm256_mul_ps (r, f), c1);
        r = _mm256_add_ps (_mm256_mul_ps (r, f), y0);
        _mm256_storeu_ps (out + j, r);
    }
    readChunk (ring, length, writeIndex + j, whole + j, fraction + j, out + j, count - j);
}
#endif
} // namespace

namespace
{
template <bool avx>
ZELT_ALWAYS_INLINE void runLineBody (DelayLine& line, const float* input, const float* delaySeconds, float* output,
                                     int numSamples) noexcept
{
    const double rate = (double)line.sampleRate;

    if (!line.isPrepared())
    {
        line.lastOutput = 0.0f; // an unprepared line reads 0
        return;
    }

    // The line's state lives in locals for the loop.
    float* const ring = line.buffer.get();
    const int length = line.length;
    const double farthest = (double)(length - DelayLine::guardSamples);
    int writeIndex = line.writeIndex;
    float last = line.lastOutput;

    // While every delay of a chunk reaches further back than the chunk is long (plus the cubic's two
    // newer points), the chunk's reads never see its own writes: they run first, all at once, and the
    // writes with the feedback follow. Other delays take the sample-by-sample path.
    constexpr int maxChunk = 64;
    double delays[maxChunk];
    int whole[maxChunk];
    float fraction[maxChunk], reads[maxChunk];

    for (int start = 0; start < numSamples;)
    {
        const int count = std::min (maxChunk, numSamples - start);
#if ZELT_AVX_CHUNKS
        const DelaySpan span = avx ? measureDelaysAvx (delaySeconds + start, rate, delays, whole, fraction, count)
                                   : measureDelays (delaySeconds + start, rate, delays, whole, fraction, count);
#else
        const DelaySpan span = measureDelays (delaySeconds + start, rate, delays, whole, fraction, count);
#endif
        const bool within = span.nearest > 1.0 && span.farthest <= farthest; // false for NaN
        const double nearest = std::min (span.nearest, (double)length);
        const int together = within ? std::min (count, (int)nearest - 3) : 0;

        if (together > 0)
        {
#if ZELT_AVX_CHUNKS
            if constexpr (avx)
                readChunkAvx (ring, length, writeIndex, whole, fraction, reads, together);
            else
#endif
                readChunk (ring, length, writeIndex, whole, fraction, reads, together);

            // Sample j writes its input plus the feedback of the read before it.
            for (int j = 0; j < together;)
            {
                const int n = std::min (together - j, length - writeIndex);
                float* const to = ring + writeIndex;
                const float* const in = input + start + j;
                const float* const fed = reads + j;
                to[0] = in[0] + limitFeedback (Chorus::lineFeedback * (j == 0 ? last : fed[-1]));
                for (int k = 1; k < n; ++k)
                    to[k] = in[k] + limitedFeedback (Chorus::lineFeedback * fed[k - 1]);
                j += n;
                writeIndex += n;
                if (writeIndex >= length)
                    writeIndex = 0;
            }

            for (int j = 0; j < together; ++j)
                output[start + j] += reads[j];
            last = reads[together - 1];
            start += together;
            continue;
        }

        for (int j = 0; j < count; ++j)
        {
            ring[writeIndex] = input[start + j] + limitFeedback (Chorus::lineFeedback * last);
            const double d = delays[j];
            if (d > 1.0 && d <= farthest)
            {
                const int a = (int)d;
                const int w = (double)a < d ? a + 1 : a;
                float p[4];
                fetchPoints (ring, length, writeIndex, w, p);
                last = cubicPoints (p[0], p[1], p[2], p[3], (float)((double)w - d));
            }
            else
            {
                line.writeIndex = writeIndex;
                last = line.read (d > 0.0 ? d : 0.0);
            }
            if (++writeIndex >= length)
                writeIndex = 0;
            output[start + j] += last;
        }
        start += count;
    }

    line.writeIndex = writeIndex;
    line.lastOutput = last;
}

void runLinePlain (DelayLine& line, const float* input, const float* delaySeconds, float* output,
                   int numSamples) noexcept
{
    runLineBody<false> (line, input, delaySeconds, output, numSamples);
}

#if ZELT_AVX_CHUNKS
__attribute__ ((target ("avx"))) void runLineAvx (DelayLine& line, const float* input, const float* delaySeconds,
                                                  float* output, int numSamples) noexcept
{
    runLineBody<true> (line, input, delaySeconds, output, numSamples);
}
#endif
} // namespace

void Chorus::runLine (DelayLine& line, const float* input, const float* delaySeconds, float* output,
                      int numSamples) noexcept
{
#if ZELT_AVX_CHUNKS
    if (processorHasAvx)
    {
        runLineAvx (line, input, delaySeconds, output, numSamples);
        return;
    }
#endif
    runLinePlain (line, input, delaySeconds, output, numSamples);
}

void Chorus::renderLfo (const Lfo& lfo, int numSamples) noexcept
{
    // Lfo::render's values: the table's sine of (phase + offset, wrapped once) x 2 pi, which lies in
    // 0 .. 2 pi, so the lookup needs no wrap of its own.
    constexpr float twoPi = 6.2831853f;
    const SineTable& table = lfo.table;
    const float offset = lfo.phaseOffset;
    const float* const sine = table.sine;

    int i = 0;
#if defined(__SSE2__)
    // Four values a step: the same steps on each lane, the table's entries fetched one by one.
    const __m128 one = _mm_set1_ps (1.0f), cycle = _mm_set1_ps (twoPi), zero = _mm_setzero_ps(),
                 scale = _mm_set1_ps (table.indexScale);
    const __m128i lastIndex = _mm_set1_epi32 (SineTable::tableSize - 2);
    for (; i + 4 <= numSamples; i += 4)
    {
        __m128 p = _mm_add_ps (_mm_loadu_ps (phases.data() + i), _mm_set1_ps (offset));
        p = _mm_sub_ps (p, _mm_and_ps (_mm_cmpgt_ps (p, one), one));
        const __m128 phi = _mm_mul_ps (p, cycle);
        const __m128 inside = _mm_and_ps (_mm_cmpge_ps (phi, zero), _mm_cmple_ps (phi, cycle));
        if (_mm_movemask_ps (inside) != 15)
            break;

        const __m128 x = _mm_mul_ps (phi, scale);
        __m128i at = _mm_cvttps_epi32 (x);
        const __m128i over = _mm_cmpgt_epi32 (at, lastIndex);
        at = _mm_or_si128 (_mm_and_si128 (over, lastIndex), _mm_andnot_si128 (over, at));
        const __m128 f = _mm_sub_ps (x, _mm_cvtepi32_ps (at));

        alignas (16) int index[4];
        storeInts (index, at);
        const __m128 y0 = _mm_setr_ps (sine[index[0]], sine[index[1]], sine[index[2]], sine[index[3]]);
        const __m128 y1 = _mm_setr_ps (sine[index[0] + 1], sine[index[1] + 1], sine[index[2] + 1], sine[index[3] + 1]);
        _mm_storeu_ps (modulation.data() + i, _mm_add_ps (y0, _mm_mul_ps (_mm_sub_ps (y1, y0), f)));
    }
#endif
    for (; i < numSamples; ++i)
    {
        float p = phases[(size_t)i] + offset;
        if (p > 1.0f)
            p -= 1.0f;
        const float phi = p * twoPi;
        if (!(phi >= 0.0f && phi <= twoPi))
        {
            modulation[(size_t)i] = table.sin (phi);
            continue;
        }
        const float x = phi * table.indexScale;
        int at = (int)x;
        if (at > SineTable::tableSize - 2)
            at = SineTable::tableSize - 2;
        const float f = x - (float)at;
        modulation[(size_t)i] = sine[at] + (sine[at + 1] - sine[at]) * f;
    }
}

void Chorus::processBlock (const float* inputL, const float* inputR, const float* rate, const float* depth, int voices,
                           float* outputL, float* outputR, int numSamples) noexcept
{
    const bool stereo = inputR != nullptr && outputR != nullptr;

    std::fill (outputL, outputL + numSamples, 0.0f);
    if (stereo)
        std::fill (outputR, outputR + numSamples, 0.0f);

    // Voices that have always been used together run in step: a voice whose phase is where the last
    // advanced voice's phase started this block takes that voice's phases instead of advancing its own.
    float startPhase = 0.0f, endPhase = 0.0f, stepRate = 0.0f;
    bool advanced = false;

    for (int v = 0; v < voices; ++v)
    {
        auto& lfo = voiceLfos[(size_t)v];
        lfo.phaseOffset = (float)v * (1.0f / (float)voices);

        const bool inStep =
            advanced && std::memcmp (&lfo.phase, &startPhase, sizeof (float)) == 0 && lfo.inverseSampleRate == stepRate;
        if (inStep)
        {
            lfo.phase = endPhase;
        }
        else
        {
            startPhase = lfo.phase;
            stepRate = lfo.inverseSampleRate;
            lfo.advance (rate, phases.data(), numSamples);
            endPhase = lfo.phase;
            advanced = true;
        }
        renderLfo (lfo, numSamples);

        for (int i = 0; i < numSamples; ++i)
            modulation[(size_t)i] *= depth[i] * sweepSeconds;

        for (int i = 0; i < numSamples; ++i)
            delay[(size_t)i] = modulation[(size_t)i] + centreSecondsL;
        runLine (voiceLinesL[(size_t)v], inputL, delay.data(), outputL, numSamples);

        if (stereo)
        {
            for (int i = 0; i < numSamples; ++i)
                delay[(size_t)i] = modulation[(size_t)i] + centreSecondsR;
            runLine (voiceLinesR[(size_t)v], inputR, delay.data(), outputR, numSamples);
        }
    }
}

void Chorus::process (const float* inputL, const float* inputR, const float* rate, const float* depth, int voices,
                      float* outputL, float* outputR, int numSamples) noexcept
{
    voices = std::clamp (voices, 1, maxVoices);
    const bool stereo = inputR != nullptr && outputR != nullptr;

    forEachKernelBlock (numSamples,
                        [&] (int start, int count)
                        {
                            processBlock (inputL + start, stereo ? inputR + start : nullptr, rate + start,
                                          depth + start, voices, outputL + start, stereo ? outputR + start : nullptr,
                                          count);
                        });
}

} // namespace quarn
