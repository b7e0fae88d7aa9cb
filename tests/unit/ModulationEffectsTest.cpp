#include "SlotRenderSupport.h"

#include "effects/BarberPole.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quarn;
using namespace zelt::test;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

struct ExpectedEcho
{
    int channel;
    double samples, level;
};

/** The transfer function of an impulse response at one frequency. */
std::complex<double> transferAt (const std::vector<float>& h, double frequency, double sampleRate)
{
    std::complex<double> sum;
    const double w = 2.0 * pi * frequency / sampleRate;
    for (size_t n = 0; n < h.size(); ++n)
        sum += (double)h[n] * std::polar (1.0, -w * (double)n);
    return sum;
}
} // namespace

// With depth 0 a chorus voice is a fixed 6 ms (left) / 6.5 ms (right) delay whose line feeds back
// 0.3 of its previous output; voices add up unscaled. A flanger with range 0 is a fixed 1 ms delay
// whose feedback (at most 0.98, its sign kept) first passes a 20 Hz high-pass.
TEST (ModulationEffects, ChorusAndFlangerImpulseEchoes)
{
    const double c48 = 1.0 - std::exp (-2.0 * pi * 20.0 / 48000.0); // the high-pass tracker's step
    const double c96 = 1.0 - std::exp (-2.0 * pi * 20.0 / 96000.0);

    struct Case
    {
        const char* name;
        int type;
        float p1, p2, p3;
        double rate;
        std::vector<ExpectedEcho> echoes;
    } cases[] = {
        { "chorus, one voice",
          EffectType::chorus,
          0.0f,
          0.5f,
          0.0f,
          48000.0,
          { { 0, 288, 1.0 }, { 0, 577, 0.3 }, { 0, 866, 0.09 }, { 1, 312, 1.0 }, { 1, 625, 0.3 } } },
        { "chorus, three voices",
          EffectType::chorus,
          0.45f,
          0.5f,
          0.0f,
          48000.0,
          { { 0, 288, 3.0 }, { 0, 577, 0.9 }, { 1, 312, 3.0 }, { 1, 625, 0.9 } } },
        { "chorus, five voices at 96 kHz",
          EffectType::chorus,
          0.85f,
          0.2f,
          0.0f,
          96000.0,
          { { 0, 576, 5.0 }, { 0, 1153, 1.5 }, { 1, 624, 5.0 } } },
        { "flanger, feedback -1: inverted repeats",
          EffectType::flanger,
          0.0f,
          0.5f,
          0.0f,
          48000.0,
          { { 0, 48, 1.0 }, { 0, 96, -0.98 * (1.0 - c48) }, { 1, 48, 1.0 }, { 1, 96, -0.98 * (1.0 - c48) } } },
        { "flanger, feedback +1",
          EffectType::flanger,
          0.0f,
          0.5f,
          1.0f,
          48000.0,
          { { 0, 48, 1.0 }, { 0, 96, 0.98 * (1.0 - c48) } } },
        { "flanger, feedback 0: one echo",
          EffectType::flanger,
          0.0f,
          0.5f,
          0.5f,
          48000.0,
          { { 0, 48, 1.0 }, { 0, 96, 0.0 } } },
        { "flanger at 96 kHz",
          EffectType::flanger,
          0.0f,
          0.5f,
          0.0f,
          96000.0,
          { { 0, 96, 1.0 }, { 1, 192, -0.98 * (1.0 - c96) } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SlotRenderer slot (c.type, c.p1, c.p2, c.p3, c.rate);
        const auto out = slot.render (impulse ((size_t)(0.05 * c.rate), 1.0f, 1.0f));
        for (const auto& e : c.echoes)
        {
            // Whole-sample delays: each echo is a single sample.
            const auto& y = e.channel == 0 ? out.left : out.right;
            const auto at = (size_t)e.samples;
            EXPECT_NEAR (y[at], e.level, 1.0e-3) << "channel " << e.channel << " at " << e.samples;
            EXPECT_NEAR (y[at - 1], 0.0, 1.0e-3) << "channel " << e.channel << " before " << e.samples;
        }
    }
}

// At depth 0 every section sits at 800 Hz. Mixed half and half with the dry signal, N all-pass
// sections (each the bilinear image of a double real pole, phase -4 atan(t / t0) with t = tan(w / 2))
// cancel the input where their phase is an odd multiple of pi and pass it where it is a multiple
// of 2 pi.
TEST (ModulationEffects, PhaserNotchFrequenciesAtDepthZero)
{
    const struct
    {
        int type, stages;
        double rate;
    } cases[] = {
        { EffectType::phaser4, 4, 48000.0 }, { EffectType::phaser6, 6, 48000.0 },
        { EffectType::phaser8, 8, 48000.0 }, { EffectType::phaser12, 12, 48000.0 },
        { EffectType::phaser4, 4, 96000.0 }, { EffectType::phaser12, 12, 44100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stages) + " stages at " + juce::String (c.rate) + " Hz");
        SlotRenderer slot (c.type, 0.0f, 0.7f, 0.0f, c.rate, 0.5f);
        const auto h = slot.render (impulse (16384, 1.0f, 1.0f));

        const double t0 = std::tan (pi * 800.0 / c.rate);
        auto frequencyForPhase = [&] (double phase) // phase: the total phase lag in radians
        { return c.rate / pi * std::atan (t0 * std::tan (phase / (4.0 * c.stages))); };

        int notches = 0;
        for (int m = 0; (2 * m + 1) < 2 * c.stages; ++m)
        {
            const double notch = frequencyForPhase ((2 * m + 1) * pi);
            const double peak = frequencyForPhase ((2 * m + 2) * pi);
            if (notch > 0.45 * c.rate)
                break;
            ++notches;
            // At least 40 dB deep: a notch 0.3 % away from its place would leave more than this.
            EXPECT_LT (std::abs (transferAt (h.left, notch, c.rate)), 0.01) << "notch at " << notch;
            EXPECT_LT (std::abs (transferAt (h.right, notch, c.rate)), 0.01) << "notch at " << notch;
            if (peak < 0.45 * c.rate)
            {
                EXPECT_GT (std::abs (transferAt (h.left, peak, c.rate)), 0.999) << "peak at " << peak;
            }
        }
        EXPECT_GE (notches, c.stages / 2);
    }
}

// With feedback 0 the phaser's wet signal is its input through all-pass sections: the same energy,
// also while the LFO sweeps them at full depth.
TEST (ModulationEffects, PhaserKeepsEnergyAtFeedbackZero)
{
    for (int type : { EffectType::phaser4, EffectType::phaser6, EffectType::phaser8, EffectType::phaser12 })
        for (float depth : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (juce::String (effectNames()[type]) + " depth " + juce::String (depth));
            SlotRenderer slot (type, depth, 0.5f, 0.0f);
            const auto in = whiteNoise (96000);
            const auto out = slot.render (in);
            EXPECT_NEAR (energy (out.left) / energy (in.left), 1.0, 0.01);
            EXPECT_NEAR (energy (out.right) / energy (in.right), 1.0, 0.01);
        }
}

// A 1 kHz tone shifted by +5 Hz (p1 = 1) or -5 Hz (p1 = 0) without feedback: the shifted tone
// keeps its level and the mirror image on the other side of 1 kHz stays far below it.
TEST (ModulationEffects, BarberPoleShiftsTheToneAndSuppressesTheImage)
{
    for (double rate : { 48000.0, 44100.0 })
        for (float p1 : { 1.0f, 0.0f })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, p1 " + juce::String (p1));
            SlotRenderer slot (EffectType::barberPole, p1, 0.0f, 0.5f, rate);
            const size_t length = (size_t)(2.0 * rate); // whole cycles of 995, 1000 and 1005 Hz
            const auto out = slot.render (sine (length * 2, 1000.0, rate, 0.5f));

            const double shift = p1 > 0.5f ? 5.0 : -5.0;
            for (const auto* y : { &out.left, &out.right })
            {
                const double wanted = std::abs (amplitudeAt (*y, 1000.0 + shift, rate, length, length));
                const double image = std::abs (amplitudeAt (*y, 1000.0 - shift, rate, length, length));
                const double carrier = std::abs (amplitudeAt (*y, 1000.0, rate, length, length));
                EXPECT_NEAR (wanted, 0.5, 0.02);
                EXPECT_LT (image, 0.5 * 0.01); // at least 40 dB down
                EXPECT_LT (carrier, 0.5 * 0.01);
            }
        }
}

// The Hilbert pair's all-pass coefficients at 44.1 kHz.
TEST (ModulationEffects, BarberPoleAllPassCoefficients)
{
    BarberPole::Channel channel;
    channel.prepare (44100.0f);
    const float a[6] = { -0.999229f, -0.994159f, -0.976436f, -0.908712f, -0.677936f, -0.079210f };
    const float b[6] = { -0.997327f, -0.988173f, -0.953365f, -0.825196f, -0.439051f, 0.494956f };
    for (int j = 0; j < 6; ++j)
    {
        EXPECT_NEAR (channel.coefficientsA[(size_t)j], a[j], 2.0e-6f) << j;
        EXPECT_NEAR (channel.coefficientsB[(size_t)j], b[j], 2.0e-6f) << j;
    }
}
