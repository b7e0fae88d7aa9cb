#include "SlotRender.h"

#include <gtest/gtest.h>

#include <complex>

using namespace zelt::test;
using quarn::EffectType;

namespace
{
/** The left impulse response of a slot whose parameter glides have settled. */
std::vector<float> settledImpulseResponse (SlotRender& r, double seconds)
{
    r.settle (1.0);
    Stereo s ((size_t)(seconds * r.rate));
    s.left[0] = s.right[0] = 1.0f;
    r.process (s.left, s.right);
    EXPECT_EQ (s.left, s.right);
    return s.left;
}

/** Magnitude in dB of the response h at a frequency. */
double responseDb (const std::vector<float>& h, double frequency, double rate)
{
    std::complex<double> sum;
    const double w = 2.0 * M_PI * frequency / rate;
    for (size_t n = 0; n < h.size(); ++n)
        sum += (double)h[n] * std::polar (1.0, -w * (double)n);
    return toDb (std::abs (sum));
}

/** The trapezoidal state-variable filter's response: the analogue prototype at the pre-warped
    frequency ratio, one stage per 12 dB of slope, each with the stage Q. */
double expectedDb (EffectType type, int stages, double stageQ, double frequency, double cutoff, double rate)
{
    const double x = std::tan (M_PI * frequency / rate) / std::tan (M_PI * cutoff / rate);
    const double denominator = std::sqrt ((1.0 - x * x) * (1.0 - x * x) + (x / stageQ) * (x / stageQ));
    const double numerator = type == quarn::lowPass ? 1.0 : type == quarn::bandPass ? x : x * x;
    return stages * toDb (numerator / denominator);
}

const EffectType passFilters[] = { quarn::lowPass, quarn::bandPass, quarn::highPass };
const EffectType shelfFilters[] = { quarn::lowShelf, quarn::bellPeak, quarn::highShelf };
} // namespace

TEST (SlotFilterRender, MagnitudeAroundTheCutoffForEachSlope)
{
    // p1 0.5 is 1000 Hz and p2 0.5 is Q 0.5; p3 picks 12, 24 or 48 dB per octave.
    struct Slope
    {
        float p3;
        int stages;
    };
    for (auto type : passFilters)
        for (auto [p3, stages] : { Slope{ 0.0f, 1 }, Slope{ 0.5f, 2 }, Slope{ 1.0f, 4 } })
        {
            SlotRender r (type, 48000.0, 512, 0.5f, 0.5f, p3);
            const auto h = settledImpulseResponse (r, 0.5);
            const double stageQ = std::pow (0.5, 1.0 / stages);

            // The cascade's gain at the cutoff is Q for every slope.
            EXPECT_NEAR (responseDb (h, 1000.0, r.rate), toDb (0.5), 0.05) << quarn::effectNames()[type] << stages;

            for (double f : { 250.0, 500.0, 1000.0, 2000.0, 4000.0 })
                EXPECT_NEAR (responseDb (h, f, r.rate), expectedDb (type, stages, stageQ, f, 1000.0, r.rate), 0.1)
                    << quarn::effectNames()[type] << ", " << stages * 12 << " dB, " << f << " Hz";
        }
}

TEST (SlotFilterRender, MaximumResonanceStaysNearTwentyDecibels)
{
    // p2 1 is Q 10: +20 dB at the cutoff for every slope. A cascade's peak lies slightly off the
    // cutoff, where the 48 dB low- and high-pass reach about +21.4 dB.
    for (auto type : passFilters)
        for (float p3 : { 0.0f, 0.5f, 1.0f })
        {
            SlotRender r (type, 48000.0, 512, 0.5f, 1.0f, p3);
            const auto h = settledImpulseResponse (r, 0.3);
            EXPECT_NEAR (responseDb (h, 1000.0, r.rate), 20.0, 0.05) << quarn::effectNames()[type] << " p3 " << p3;

            double peak = -1000.0;
            for (double f = 600.0; f <= 1700.0; f += 2.0)
                peak = std::max (peak, responseDb (h, f, r.rate));
            EXPECT_LE (peak, 21.5) << quarn::effectNames()[type] << " p3 " << p3;
        }
}

TEST (SlotFilterRender, ShelvesAndBellAtZeroDecibelsPassTheInput)
{
    for (auto type : shelfFilters)
        for (auto [p1, p2] : { std::pair{ 0.3f, 0.7f }, std::pair{ 0.9f, 0.1f } })
        {
            SlotRender r (type, 44100.0, 512, p1, p2, 0.5f);
            r.settle (1.0);
            const auto in = noise (4096);
            auto out = in;
            r.process (out.left, out.right);
            for (size_t i = 0; i < in.left.size(); ++i)
            {
                ASSERT_NEAR (out.left[i], in.left[i], 1.0e-6f) << quarn::effectNames()[type] << " " << i;
                ASSERT_NEAR (out.right[i], in.right[i], 1.0e-6f) << quarn::effectNames()[type] << " " << i;
            }
        }
}

TEST (SlotFilterRender, ShelfAndBellGains)
{
    struct Case
    {
        EffectType type;
        float p3;
        double frequency, gainDb, tolerance;
    };
    const Case cases[] = {
        { quarn::lowShelf, 1.0f, 20.0, 20.0, 0.3 },      { quarn::lowShelf, 1.0f, 20000.0, 0.0, 0.1 },
        { quarn::bellPeak, 1.0f, 1000.0, 20.0, 0.05 },   { quarn::bellPeak, 0.0f, 1000.0, -20.0, 0.05 },
        { quarn::highShelf, 0.0f, 20000.0, -20.0, 0.3 }, { quarn::highShelf, 0.0f, 20.0, 0.0, 0.1 },
    };
    for (const auto& c : cases)
    {
        SlotRender r (c.type, 48000.0, 512, 0.5f, 0.5f, c.p3);
        const auto h = settledImpulseResponse (r, 0.5);
        EXPECT_NEAR (responseDb (h, c.frequency, r.rate), c.gainDb, c.tolerance)
            << quarn::effectNames()[c.type] << " p3 " << c.p3 << " at " << c.frequency << " Hz";
    }
}

TEST (SlotFilterRender, CutoffAboveNyquistStaysFinite)
{
    // 22 kHz at a 32 kHz rate lies beyond half the rate.
    for (int type = quarn::lowPass; type <= quarn::highShelf; ++type)
        for (float p2 : { 0.0f, 1.0f })
            for (float p3 : { 0.0f, 0.5f, 1.0f })
            {
                SlotRender r (type, 32000.0, 256, 1.0f, p2, p3);
                auto s = noise (32000);
                r.process (s.left, s.right);
                for (auto* channel : { &s.left, &s.right })
                    for (float v : *channel)
                        ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 100.0f)
                            << quarn::effectNames()[type] << " p2 " << p2 << " p3 " << p3 << ": " << v;
            }
}

//==============================================================================
TEST (DecimatorRender, HeldRunsLastAsLongAtEveryRate)
{
    // p1 0 is 100 Hz: a new sample every 10 ms (plus one sample), whatever the rate.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SlotRender r (quarn::decimator, rate, 512, 0.0f, 1.0f, 0.0f);
        const auto n = (size_t)(1.5 * rate);
        Stereo s (n);
        for (size_t i = 0; i < n; ++i)
            s.left[i] = s.right[i] = 0.1f + 0.8f * (float)i / (float)n;
        r.process (s.left, s.right);

        // The lengths of the complete runs of equal output after the first half second.
        std::vector<size_t> runs;
        size_t start = (size_t)(0.5 * rate);
        while (start < n && s.left[start] == s.left[start - 1])
            ++start;
        for (size_t i = start + 1; i < n; ++i)
            if (s.left[i] != s.left[i - 1])
            {
                runs.push_back (i - start);
                start = i;
            }

        ASSERT_GT (runs.size(), 50u) << rate;
        for (size_t run : runs)
            ASSERT_NEAR ((double)run / rate, 0.01, 1.01 / rate) << rate;
    }
}

TEST (DecimatorRender, QuantisesToTwoToTheBitsLevels)
{
    struct Case
    {
        float p2; // bits 11 p2 + 1
        float input, output;
    };
    const Case cases[] = {
        { 0.0f, 0.3f, 0.0f },
        { 0.0f, 0.7f, 0.5f },
        { 0.0f, -0.3f, -0.5f }, // 1 bit: 2 levels
        { 3.0f / 11.0f, 0.3f, 0.25f },
        { 3.0f / 11.0f, -0.3f, -0.3125f }, // 4 bits: 16
        { 1.0f, 0.3f, 1228.0f / 4096.0f }, // 12 bits
    };

    for (const auto& c : cases)
    {
        // p1 1: a new sample every third sample.
        SlotRender r (quarn::decimator, 44100.0, 512, 1.0f, c.p2, 0.0f);
        Stereo s (22050);
        std::fill (s.left.begin(), s.left.end(), c.input);
        s.right = s.left;
        r.process (s.left, s.right);
        // The bits glide through a float smoother, which settles within about 0.001 bits of its target.
        const float tolerance = 1.0e-3f * std::abs (c.output);
        EXPECT_NEAR (s.left.back(), c.output, tolerance) << "p2 " << c.p2 << ", input " << c.input;
        EXPECT_EQ (s.right.back(), s.left.back());
    }
}

TEST (DecimatorRender, GateHoldsAQuarterSecondThenClosesOverAQuarterSecond)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SlotRender r (quarn::decimator, rate, 512, 1.0f, 1.0f, 0.0f);
        r.settle (0.5); // silence leaves the gate closed while the rate and bits glide to 22 kHz and 12
        const auto loud = (size_t)(0.1 * rate);
        Stereo s ((size_t)(0.8 * rate));
        std::fill (s.left.begin(), s.left.end(), 0.0009f); // below the gate's threshold
        std::fill (s.left.begin(), s.left.begin() + (long)loud, 0.5f);
        s.right = s.left;
        r.process (s.left, s.right);

        // 0.0009 quantised to 12 bits is about 3 / 4096; the rest is the gate, open right after the loud part.
        const float held = s.left[loud + (size_t)(0.01 * rate)];
        EXPECT_NEAR (held, 3.0f / 4096.0f, 1.0e-6f);
        auto gateAt = [&] (double secondsAfter) { return s.left[loud - 1 + (size_t)(secondsAfter * rate)] / held; };
        EXPECT_FLOAT_EQ (gateAt (0.24), 1.0f) << rate;
        EXPECT_NEAR (gateAt (0.375), 0.5f, 0.01f) << rate;
        EXPECT_EQ (gateAt (0.51), 0.0f) << rate;
    }
}
