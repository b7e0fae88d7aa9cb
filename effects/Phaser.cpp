#include "effects/Phaser.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarn
{

namespace
{
// Two double lanes: the left channel in lane 0, the right in lane 1. The sections run in double
// precision: near the bottom of their sweep at high rates their poles sit so close to the unit circle
// that single-precision rounding would show at about -75 dB.
using Vec = double __attribute__ ((vector_size (16)));

constexpr int chunkSize = 64;

// Added to the cascade's input, so that in silence every memory settles on a tiny constant rather
// than decaying into denormals.
constexpr double antiDenormal = 1.0e-25;

/** The longest run of sections whose outputs are all formed straight from the run's input. */
constexpr int maxGroup = 4;

/** One chunk's section coefficients (b0 = a2, b1 = a1, b2 = 1), the powers b0^m for m = 1 .. maxGroup,
    and the feedback gains with the high-pass's output step folded in. */
struct Coefficients
{
    double b1[chunkSize], power[maxGroup][chunkSize], feedback[chunkSize];
};

/** Each lane limited to -feedbackLimit .. feedbackLimit. Unlike limitFeedback a NaN does not become 0:
    a NaN here has come out of the sections, whose memories it has reached already (process clears
    them). */
inline Vec limitFeedbackLanes (Vec x) noexcept
{
#if defined(__SSE2__)
    const __m128d low = _mm_set1_pd (-feedbackLimit), high = _mm_set1_pd (feedbackLimit);
    return (Vec)_mm_min_pd (_mm_max_pd ((__m128d)x, low), high);
#else
    const Vec low = { -feedbackLimit, -feedbackLimit }, high = { feedbackLimit, feedbackLimit };
    const Vec raised = x < low ? low : x;
    return raised > high ? high : raised;
#endif
}

/** The chain's state between chunks: the last output and the high-pass tracker of each channel. */
struct Loop
{
    Vec last, dc, dcCoefficient;
};

/** Runs n samples through the feedback loop and `Stages` sections (or `stages` of them when Stages is 0),
    in runs of Group sections. inputR is read in any case (zeros for one channel); outputR may be null.

    Each section is the direct form of its all-pass, y = b0 x + b1 x1 + x2 - b1 y1 - b0 y2, its memories
    the true past inputs and outputs, so that a sweep of the coefficients moves the response without a
    transient. h1 and h2 hold the cascade's input (entry 0) and each section's output (entry k) one and
    two samples back. All but the b0 x term of each section (its "early" part) is formed from those
    before the sample's input arrives; a section m places into a run then gives y = b0^m u + c_m, with u
    the run's input and c_m the early parts carried through the run's first m sections. A sample's way
    through the cascade is then one multiply and one add per run. */
template <int Stages, int Group>
void runChunk (Phaser::History* history, int stages, const Coefficients& k, const float* inputL, const float* inputR,
               float* outputL, float* outputR, int n, Loop& loop) noexcept
{
    static_assert (Stages == 0 ? Group == 1 : Stages % Group == 0 && Group <= maxGroup);
    constexpr auto held = (std::size_t) (Stages > 0 ? Stages : Phaser::maxStages) + 1;
    const int count = Stages > 0 ? Stages : stages;

    Vec h1[held], h2[held];
    for (int s = 0; s <= count; ++s)
    {
        __builtin_memcpy (&h1[s], history[s].h1, sizeof (Vec));
        __builtin_memcpy (&h2[s], history[s].h2, sizeof (Vec));
    }

    Vec last = loop.last, dc = loop.dc;
    const Vec dcCoefficient = loop.dcCoefficient;

    for (int i = 0; i < n; ++i)
    {
        const double b0 = k.power[0][i], b1 = k.b1[i];

        Vec early[held];
        for (int s = 1; s <= count; ++s)
            early[s] = (b1 * (h1[s - 1] - h1[s]) + h2[s - 1]) - b0 * h2[s];

        // The high-pass's output is (last - dc) (1 - its step), which the feedback gain holds.
        const Vec input = { (double)inputL[i] + antiDenormal, (double)inputR[i] + antiDenormal };
        const Vec d = last - dc;
        dc += d * dcCoefficient;
        Vec x = limitFeedbackLanes (d * k.feedback[i]) + input;

        for (int s = 0; s <= count; ++s)
            h2[s] = h1[s];
        h1[0] = x;

        for (int run = 0; run < count; run += Group)
        {
            Vec carried = early[run + 1];
            for (int m = 0; m < Group; ++m)
            {
                if (m > 0)
                    carried = early[run + 1 + m] + b0 * carried;
                h1[run + 1 + m] = k.power[m][i] * x + carried;
            }
            x = h1[run + Group];
        }

        last = x;
        outputL[i] = (float)x[0];
        if (outputR != nullptr)
            outputR[i] = (float)x[1];
    }

    loop.last = last;
    loop.dc = dc;
    for (int s = 0; s <= count; ++s)
    {
        __builtin_memcpy (history[s].h1, &h1[s], sizeof (Vec));
        __builtin_memcpy (history[s].h2, &h2[s], sizeof (Vec));
    }
}
} // namespace

bool Phaser::prepare (float sampleRate) noexcept
{
    const bool valid = sampleRate > 0.0f && std::isfinite (sampleRate);
    omegaScale = valid ? 2.0f * 3.14159265f / sampleRate : 0.0f;
    dcCoefficient = valid ? 1.0f - std::exp (-2.0f * 3.14159265f * 20.0f / sampleRate) : 0.0f;
    reset();
    lfo.prepare (sampleRate);
    return true;
}

void Phaser::reset() noexcept
{
    history.fill (History{});
    lastL = lastR = 0.0;
}

void Phaser::process (const float* inputL, const float* inputR, const float* frequencyHz, const float* feedback,
                      int stages, float* outputL, float* outputR, int numSamples) noexcept
{
    constexpr float pi = 3.14159265f;
    stages = std::clamp (stages, 1, maxStages);
    const bool stereo = inputR != nullptr && outputR != nullptr;

    Loop loop;
    loop.last = Vec{ lastL, lastR };
    loop.dc = Vec{ dcStateL, dcStateR };
    loop.dcCoefficient = Vec{ dcCoefficient, dcCoefficient };
    const double highPassOutput = 1.0 - dcCoefficient;

    const float silence[chunkSize] = {};
    Coefficients k;
    float sinW[chunkSize], cosW[chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);

        // The table's sine and cosine of each angle, which lies in 0 .. pi: one index for both.
        for (int i = 0; i < n; ++i)
        {
            const float w = frequencyHz[start + i] * omegaScale;
            const float omega = w >= 0.0f ? std::min (w, pi) : 0.0f; // NaN gives 0
            const float x = omega * table.indexScale;
            const int at = (int)x;
            const float f = x - (float)at;
            sinW[i] = table.sine[at] + (table.sine[at + 1] - table.sine[at]) * f;
            cosW[i] = table.cosine[at] + (table.cosine[at + 1] - table.cosine[at]) * f;
        }
        for (int i = 0; i < n; ++i)
        {
            const float s = sinW[i], c = cosW[i];
            const float norm = 1.0f / (1.0f + s);
            const double b0 = (double)((1.0f - s) * norm);
            k.b1[i] = (double)(-2.0f * c * norm);
            k.power[0][i] = b0;
            k.power[1][i] = b0 * b0;
            k.power[2][i] = b0 * b0 * b0;
            k.power[3][i] = (b0 * b0) * (b0 * b0);
            k.feedback[i] = (double)(feedback[start + i] * 0.9f) * highPassOutput;
        }

        const float* inL = inputL + start;
        const float* inR = stereo ? inputR + start : silence;
        float* outL = outputL + start;
        float* outR = stereo ? outputR + start : nullptr;
        History* const h = history.data();

        switch (stages)
        {
            case 4:
                runChunk<4, 4> (h, stages, k, inL, inR, outL, outR, n, loop);
                break;
            case 6:
                runChunk<6, 3> (h, stages, k, inL, inR, outL, outR, n, loop);
                break;
            case 8:
                runChunk<8, 4> (h, stages, k, inL, inR, outL, outR, n, loop);
                break;
            case 12:
                runChunk<12, 4> (h, stages, k, inL, inR, outL, outR, n, loop);
                break;
            default:
                runChunk<0, 1> (h, stages, k, inL, inR, outL, outR, n, loop);
                break;
        }
    }

    lastL = loop.last[0];
    lastR = loop.last[1];
    dcStateL = loop.dc[0];
    dcStateR = loop.dc[1];

    // A section that a non-finite input reached would never recover, nor would the high-pass tracker.
    if (!std::isfinite (lastL) || !std::isfinite (lastR))
        reset();
    if (!std::isfinite (dcStateL) || !std::isfinite (dcStateR))
        dcStateL = dcStateR = 0.0;
}

} // namespace quarn
