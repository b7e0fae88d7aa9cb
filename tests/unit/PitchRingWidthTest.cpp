#include "SlotRender.h"

#include <gtest/gtest.h>

using namespace zelt::test;

namespace
{
/** The frequency of the strongest component between lo and hi, in steps of 0.5 Hz. */
double strongestFrequency (const std::vector<float>& x, double rate, double lo, double hi, size_t from)
{
    double best = 0.0, frequency = lo;
    for (double f = lo; f <= hi; f += 0.5)
        if (const double a = std::abs (amplitudeAt (x, f, rate, from)); a > best)
        {
            best = a;
            frequency = f;
        }
    return frequency;
}

/** The largest amplitude within 2 Hz of a frequency (the carrier recursion runs a little sharp). */
double amplitudeNear (const std::vector<float>& x, double frequency, double rate, size_t from)
{
    double best = 0.0;
    for (double f = frequency - 2.0; f <= frequency + 2.0; f += 0.05)
        best = std::max (best, std::abs (amplitudeAt (x, f, rate, from)));
    return best;
}
} // namespace

TEST (PitchShifterRender, ShiftsASineByTheRatio)
{
    struct Case
    {
        float p1; // shift 4 p1 - 2, halved when negative
        double ratio;
    };
    for (double rate : { 44100.0, 96000.0 })
        for (auto [p1, ratio] : { Case{ 0.75f, 2.0 }, Case{ 0.25f, 0.5 }, Case{ 0.625f, 1.5 } })
        {
            SlotRender r (quarn::pitchShifter, rate, 512, p1, 0.0f, 0.0f);
            auto s = sine (440.0, 0.5, rate, (size_t)(1.5 * rate));
            r.process (s.left, s.right);

            // Each head's wrap slips the phase by part of a cycle, which moves the spectral line by up to
            // half the head's wrap rate (shift x 1 / 37 ms) from the exact ratio.
            const double target = 440.0 * ratio;
            const double tolerance = 0.5 * std::abs (ratio - 1.0) / 0.037 + 1.0;
            const auto from = (size_t)(0.5 * rate);
            const double found = strongestFrequency (s.left, rate, 150.0, 1000.0, from);
            EXPECT_NEAR (found, target, tolerance) << rate << " Hz, p1 " << p1;
            EXPECT_LT (std::abs (amplitudeAt (s.left, 440.0, rate, from)),
                       0.1 * std::abs (amplitudeAt (s.left, found, rate, from)));
        }
}

TEST (RingModulatorRender, SumAndDifferenceAtThreeEighthsOfTheInput)
{
    // p1 999 / 9999 is a 1000 Hz carrier of amplitude 0.75: a 440 Hz input of amplitude 0.5 gives
    // 560 Hz and 1440 Hz, each at 0.75 x 0.5 / 2.
    for (double rate : { 44100.0, 96000.0 })
    {
        SlotRender r (quarn::ringMod, rate, 512, 999.0f / 9999.0f, 0.0f, 0.0f);
        auto s = sine (440.0, 0.5, rate, (size_t)(1.2 * rate));
        r.process (s.left, s.right);

        const auto from = (size_t)(0.2 * rate);
        for (auto* channel : { &s.left, &s.right })
        {
            EXPECT_NEAR (amplitudeNear (*channel, 560.0, rate, from), 0.1875, 0.1875 * 0.03) << rate;
            EXPECT_NEAR (amplitudeNear (*channel, 1440.0, rate, from), 0.1875, 0.1875 * 0.03) << rate;
            EXPECT_LT (std::abs (amplitudeAt (*channel, 440.0, rate, from)), 0.002) << rate;
        }
    }
}

TEST (StereoWidthRender, DelaysOnlyTheRightChannelByUpToTwoMilliseconds)
{
    struct Case
    {
        double rate;
        float p1;
        double delaySamples;
    };
    const Case cases[] = {
        { 48000.0, 0.0f, 0.0 },  { 48000.0, 0.5f, 48.0 },   { 48000.0, 1.0f, 96.0 },
        { 44100.0, 1.0f, 88.2 }, { 192000.0, 0.25f, 96.0 }, { 48000.0, 0.5f / 96.0f, 0.5 },
    };

    for (const auto& c : cases)
    {
        SlotRender r (quarn::stereoWidth, c.rate, 512, c.p1, 0.0f, 0.0f);
        const size_t at = 100;
        Stereo in ((size_t)(1.2 * c.rate));
        in.left[at] = in.right[at] = 1.0f;
        auto out = in;
        r.process (out.left, out.right);

        EXPECT_EQ (out.left, in.left) << c.rate << " p1 " << c.p1;

        // The right impulse arrives whole at the delay: its samples sum to 1 around it.
        const auto centre = at + (size_t)std::lround (c.delaySamples);
        double sum = 0.0;
        for (size_t i = centre - 3; i <= centre + 3; ++i)
            sum += out.right[i];
        EXPECT_NEAR (sum, 1.0, 1.0e-5) << c.rate << " p1 " << c.p1;
        if (c.delaySamples == std::floor (c.delaySamples))
        {
            EXPECT_EQ (out.right[centre], 1.0f) << c.rate << " p1 " << c.p1;
        }

        // Nothing before it, and no ghost when the one-second line comes round again.
        for (size_t i = 0; i + 3 < centre; ++i)
            ASSERT_EQ (out.right[i], 0.0f) << i;
        for (size_t i = centre + 4; i < out.right.size(); ++i)
            ASSERT_EQ (out.right[i], 0.0f) << c.rate << " p1 " << c.p1 << " at " << i;
    }
}

TEST (PitchShifterRender, FullFeedbackStaysWithinTheFeedbackLimit)
{
    // The heads' weights sum to as much as 1.5: unbounded, a full loop on DC at 0 dBFS grows past +40 dBFS.
    const auto seconds = 2.0;
    for (float p1 : { 0.5f, 0.75f })
    {
        Stereo dc ((size_t)(seconds * 48000.0));
        std::fill (dc.left.begin(), dc.left.end(), 1.0f);
        std::fill (dc.right.begin(), dc.right.end(), -1.0f);

        for (const auto& input : { dc, whiteNoise (dc.size(), 1.0f) })
        {
            for (float slotMix : { 1.0f, 0.5f })
            {
                SlotRender r (quarn::pitchShifter, 48000.0, 512, p1, 1.0f, 0.0f, slotMix);
                const auto out = r.render (input);
                EXPECT_LE (peakMagnitude (out.left), 6.0f) << "p1 " << p1 << " mix " << slotMix;
                EXPECT_LE (peakMagnitude (out.right), 6.0f) << "p1 " << p1 << " mix " << slotMix;
            }
        }
    }
}
