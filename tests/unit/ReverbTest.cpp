#include "SlotRender.h"

#include "effects/Reverb.h"

#include <gtest/gtest.h>

using namespace zelt::test;
using quarn::EffectType;

namespace
{
/** Renders an impulse (at sample 0, both channels) followed by silence. */
Stereo impulseResponse (SlotRender& r, double seconds)
{
    Stereo s ((size_t)(seconds * r.rate));
    s.left[0] = s.right[0] = 1.0f;
    r.process (s.left, s.right);
    return s;
}

size_t peakIndex (const std::vector<float>& x)
{
    size_t best = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}

/** Seconds until the 20 ms energy envelope of x has fallen 40 dB below its maximum for good. */
double tailSeconds (const std::vector<float>& x, double rate)
{
    const size_t window = (size_t)(0.02 * rate);
    std::vector<double> energy;
    for (size_t start = 0; start + window <= x.size(); start += window)
    {
        double e = 0.0;
        for (size_t i = start; i < start + window; ++i)
            e += (double)x[i] * x[i];
        energy.push_back (e);
    }
    const double peak = *std::max_element (energy.begin(), energy.end());
    size_t last = 0;
    for (size_t k = 0; k < energy.size(); ++k)
        if (energy[k] > peak * 1.0e-4)
            last = k;
    return (double)(last + 1) * 0.02;
}

/** Energy above about 2 kHz over energy below about 300 Hz (one-pole splits): higher for a brighter
    signal. */
double tilt (const std::vector<float>& x, size_t from, double rate)
{
    const double low = 1.0 - std::exp (-2.0 * M_PI * 300.0 / rate);
    const double high = 1.0 - std::exp (-2.0 * M_PI * 2000.0 / rate);
    double lowState = 0.0, highState = 0.0, lowEnergy = 0.0, highEnergy = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        lowState += (x[i] - lowState) * low;
        highState += (x[i] - highState) * high;
        if (i >= from)
        {
            lowEnergy += lowState * lowState;
            highEnergy += (x[i] - highState) * (x[i] - highState);
        }
    }
    return highEnergy / lowEnergy;
}
} // namespace

TEST (ReverbRender, FirstEchoAtDecayZeroLiesAtPreDelayPlusSevenMilliseconds)
{
    struct Case
    {
        EffectType type;
        double rate;
        float p1;
        int preDelaySamples;
    };
    const Case cases[] = {
        { quarn::revSmall, 44100.0, 0.0f, 0 },     { quarn::revMedium, 44100.0, 0.5f, 5512 },
        { quarn::revLarge, 48000.0, 1.0f, 12000 }, { quarn::revSmall, 96000.0, 0.2f, 4800 },
        { quarn::revLarge, 192000.0, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << quarn::effectNames()[c.type] << " at " << c.rate << " Hz, p1 " << c.p1);
        // Decay 0, damping 0.
        SlotRender r (c.type, c.rate, 512, c.p1, 0.0f, 0.5f);
        const auto out = impulseResponse (r, 0.4);

        for (auto [channel, lineSeconds] : { std::pair{ &out.left, 0.007 }, std::pair{ &out.right, 0.008 } })
        {
            // Line 0 reads its 7 ms (8 ms on the right) plus the 2 Hz modulation of 0.125 ms depth.
            const double arrival = c.preDelaySamples + lineSeconds * c.rate;
            const double expected = arrival + 0.000125 * c.rate * std::sin (4.0 * M_PI * arrival / c.rate);
            const auto peak = peakIndex (*channel);
            EXPECT_NEAR ((double)peak, expected, 1.5);

            // Nothing comes out before the echo; the echo carries 0.3535 of the impulse, spread by the damping
            // filters (whose 20 Hz high-pass takes a few percent of it over this window).
            for (size_t i = 0; i + 3 < (size_t)expected; ++i)
                ASSERT_EQ ((*channel)[i], 0.0f) << i;
            double level = 0.0;
            for (size_t i = peak - 4; i <= peak + 16; ++i)
                level += (*channel)[i];
            EXPECT_NEAR (level, 0.3535, 0.3535 * 0.06);
        }
    }
}

TEST (ReverbRender, LargerRoomsAndHigherDecayRingLonger)
{
    // Ordered from the shortest tail to the longest.
    const std::pair<EffectType, float> ordered[] = {
        { quarn::revSmall, 0.2f }, { quarn::revSmall, 0.3f }, { quarn::revMedium, 0.3f }, { quarn::revLarge, 0.3f }
    };

    double previous = 0.0;
    for (auto [type, decay] : ordered)
    {
        SlotRender r (type, 48000.0, 512, 0.0f, decay, 0.5f);
        const auto out = impulseResponse (r, 4.0);
        const double tail = tailSeconds (out.left, r.rate);
        EXPECT_GT (tail, previous * 1.1) << quarn::effectNames()[type] << " decay " << decay;
        previous = tail;
    }
}

TEST (ReverbRender, DampingTiltsTheTail)
{
    // p3 0 is damping -1 (the loop closes to 20 Hz), 0.5 is 0 (open), 1 is +1 (high-passed at 2 kHz).
    double previous = 0.0;
    for (float p3 : { 0.0f, 0.5f, 1.0f })
    {
        SlotRender r (quarn::revMedium, 48000.0, 512, 0.0f, 0.9f, p3);
        const auto out = impulseResponse (r, 1.0);
        const double t = tilt (out.left, (size_t)(0.2 * r.rate), r.rate);
        EXPECT_GT (t, previous * 4.0) << "p3 " << p3;
        previous = t;
    }
}

TEST (ReverbRender, TailStopsOnATypeChange)
{
    for (auto [from, to] :
         { std::pair{ quarn::revSmall, quarn::revSmall }, std::pair{ quarn::revSmall, quarn::revLarge },
           std::pair{ quarn::revLarge, quarn::revMedium } })
    {
        SlotRender r (from, 48000.0, 256, 0.0f, 1.0f, 0.5f);
        const auto ringing = impulseResponse (r, 0.3);
        ASSERT_GT (std::abs (ringing.left.back()), 1.0e-6f);

        r.setType (to);
        Stereo silence ((size_t)r.rate);
        r.process (silence.left, silence.right);
        for (size_t i = 0; i < silence.left.size(); ++i)
        {
            ASSERT_EQ (silence.left[i], 0.0f) << i;
            ASSERT_EQ (silence.right[i], 0.0f) << i;
        }
    }
}

TEST (ReverbRender, RatesFarBelowAudioStayInsideTheLines)
{
    // At a few hertz the delay-modulation oscillator runs away; the line reads must stay in their lines
    // and the output finite.
    for (float rate : { 1.0f, 3.0f, 50.0f })
    {
        quarn::Reverb reverb;
        ASSERT_TRUE (reverb.prepare (rate));
        const auto input = whiteNoise (4096, 1.0f, 7);
        std::vector<float> decay (input.size(), 0.9f), left (input.size()), right (input.size());
        reverb.process (input.left.data(), input.right.data(), 0.1f, 7, decay.data(), 0.0f, left.data(), right.data(),
                        (int)input.size());
        EXPECT_TRUE (std::isfinite (peakMagnitude (left)) && std::isfinite (peakMagnitude (right))) << rate;
    }
}
