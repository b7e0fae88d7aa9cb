#include "SlotRenderSupport.h"

#include "effects/BallDelay.h"
#include "effects/RainDrop.h"
#include "effects/StereoDelay.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quarn;
using namespace zelt::test;

namespace
{
/** A parameter value that selects entry `index` of a note-division table of `entries` + 1 entries. */
float division (int index, int entries) { return ((float)index + 0.5f) / (float)entries; }
float longDivision (int index) { return division (index, 17); }
float shortDivision (int index) { return division (index, 11); }

/** An echo at nL x the left delay + nR x the right delay + extra samples. The delay types of the
    stereo family get their times from the slot's glide (the delays it hands the delay, read back
    here); for the others the delays are 1 s, so nL is the echo time in seconds. */
struct ExpectedEcho
{
    int channel; // 0 left, 1 right
    double nL, nR, extraSamples, level;
};

struct EchoCase
{
    const char* name;
    int type;
    float p1, p2, p3;
    float inputL, inputR;
    std::vector<ExpectedEcho> echoes;
    double sampleRate = 48000.0;
};

void expectEchoes (const EchoCase& c, double renderSeconds)
{
    SCOPED_TRACE (c.name);
    SlotRenderer slot (c.type, c.p1, c.p2, c.p3, c.sampleRate);
    const auto out = slot.render (impulse ((size_t)(renderSeconds * c.sampleRate), c.inputL, c.inputR));

    double delayL = 1.0, delayR = 1.0;
    if (c.type == EffectType::stereoDelay || c.type == EffectType::pingPongLR || c.type == EffectType::pingPongRL ||
        c.type == EffectType::freeDelay)
    {
        const auto& fx = slot.getProcessor().getEffect (0);
        delayL = fx.getMappedParameter (1)[0];
        delayR = fx.getMappedParameter (2)[0];
    }

    for (const auto& e : c.echoes)
    {
        const double position = (e.nL * delayL + e.nR * delayR) * c.sampleRate + e.extraSamples;
        const auto echo = measureEcho (e.channel == 0 ? out.left : out.right, position, 12);
        EXPECT_NEAR (echo.level, e.level, 2.0e-3) << "channel " << e.channel << " at " << position;
        if (e.level != 0.0)
        {
            // The parameter buffers settle within a few millionths of their values in single precision.
            EXPECT_NEAR (echo.position, position, std::max (0.05, 3.0e-6 * position))
                << "channel " << e.channel << " level " << e.level;
        }
    }
}
} // namespace

// At 120 BPM a long-table index of 11 is a quarter note (0.5 s), 8 an eighth (0.25 s). Each pass
// through a feedback loop adds one sample: a line's feedback is the previous sample's output.
TEST (DelayEffects, StereoAndPingPongEchoesFromAnImpulse)
{
    const float quarter = longDivision (11), eighth = longDivision (8);
    const double g = std::sqrt (0.5); // the shorter line's feedback: both lose the same level per second

    const EchoCase cases[] = {
        { "stereo delay: the longer line feeds back with f, the shorter with f ^ (shorter / longer)",
          EffectType::stereoDelay,
          quarter,
          eighth,
          0.5f,
          1.0f,
          1.0f,
          { { 0, 1, 0, 0, 1.0 },
            { 0, 2, 0, 1, 0.5 },
            { 0, 3, 0, 2, 0.25 },
            { 1, 0, 1, 0, 1.0 },
            { 1, 0, 2, 1, g },
            { 1, 0, 3, 2, 0.5 },
            { 1, 0, 4, 3, 0.5 * g } } },
        { "stereo delay with equal delays: both lines feed back with f",
          EffectType::stereoDelay,
          eighth,
          eighth,
          0.8f,
          1.0f,
          -0.5f,
          { { 0, 1, 0, 0, 1.0 }, { 0, 2, 0, 1, 0.8 }, { 1, 0, 1, 0, -0.5 }, { 1, 0, 2, 1, -0.4 } } },
        { "stereo delay at 44.1 kHz",
          EffectType::stereoDelay,
          quarter,
          eighth,
          0.5f,
          1.0f,
          1.0f,
          { { 0, 1, 0, 0, 1.0 }, { 0, 2, 0, 1, 0.5 }, { 1, 0, 1, 0, 1.0 }, { 1, 0, 2, 1, g } },
          44100.0 },
        { "stereo delay at 96 kHz",
          EffectType::stereoDelay,
          quarter,
          eighth,
          0.5f,
          1.0f,
          1.0f,
          { { 0, 1, 0, 0, 1.0 }, { 0, 2, 0, 1, 0.5 }, { 1, 0, 1, 0, 1.0 }, { 1, 0, 2, 1, g } },
          96000.0 },
        { "ping-pong LR, click on the left: left, then right, alternating",
          EffectType::pingPongLR,
          quarter,
          eighth,
          0.5f,
          1.0f,
          0.0f,
          { { 0, 1, 0, 0, 1.0 },
            { 1, 1, 1, 1, 0.5 },
            { 0, 2, 1, 2, 0.25 },
            { 1, 2, 2, 3, 0.125 },
            { 1, 1, 0, 0, 0.0 },
            { 0, 1, 1, 1, 0.0 } } },
        { "ping-pong LR: the first echo is the sum of both inputs",
          EffectType::pingPongLR,
          quarter,
          eighth,
          0.5f,
          1.0f,
          0.5f,
          { { 0, 1, 0, 0, 1.5 }, { 1, 1, 1, 1, 0.75 }, { 1, 1, 0, 0, 0.0 } } },
        { "ping-pong RL, click on the left: right first",
          EffectType::pingPongRL,
          quarter,
          eighth,
          0.5f,
          1.0f,
          0.0f,
          { { 1, 0, 1, 0, 1.0 }, { 0, 1, 1, 1, 0.5 }, { 1, 1, 2, 2, 0.25 }, { 0, 0, 1, 0, 0.0 } } },
        { "ping-pong RL: the first echo is the sum of both inputs",
          EffectType::pingPongRL,
          quarter,
          eighth,
          0.5f,
          -1.0f,
          0.25f,
          { { 1, 0, 1, 0, -0.75 }, { 0, 1, 1, 1, -0.375 } } },
        { "free delay at its limits, 5 ms and 2 s: the short line keeps f ^ (5 ms / 2 s) per pass",
          EffectType::freeDelay,
          0.0f,
          1.0f,
          0.5f,
          1.0f,
          1.0f,
          { { 0, 1, 0, 0, 1.0 }, { 0, 2, 0, 1, std::pow (0.5, 0.005 / 2.0) }, { 1, 0, 1, 0, 1.0 } } },
    };

    // The glides settle on the note values: 0.5 s and 0.25 s, 5 ms and 2 s.
    const struct
    {
        int type;
        float p1, p2;
        double left, right;
    } settled[] = { { EffectType::stereoDelay, quarter, eighth, 0.5, 0.25 },
                    { EffectType::freeDelay, 0.0f, 1.0f, 0.005, 2.0 } };
    for (const auto& d : settled)
    {
        SlotRenderer slot (d.type, d.p1, d.p2, 0.0f);
        EXPECT_NEAR (slot.getProcessor().getEffect (0).getMappedParameter (1)[0], d.left, 2.0e-4 * d.left);
        EXPECT_NEAR (slot.getProcessor().getEffect (0).getMappedParameter (2)[0], d.right, 2.0e-4 * d.right);
    }

    for (const auto& c : cases)
        expectEchoes (c, 2.1);

    // FREE DELAY clips its wet signal to 6 before the mix.
    SlotRenderer free (EffectType::freeDelay, 0.0f, 0.0f, 0.0f);
    const auto out = free.render (impulse (1000, 10.0f, -10.0f));
    EXPECT_NEAR (peakMagnitude (out.left), 6.0f, 1.0e-3f);
    EXPECT_NEAR (*std::min_element (out.right.begin(), out.right.end()), -6.0f, 1.0e-3f);
}

// A pattern of 1 s (a half note at 120 BPM) with 4 bounces and feedback 0.5: each tap passes
// 0.5 ^ (1/4) of the previous one, and the pattern repeats one sample late at 0.5.
TEST (DelayEffects, BallEchoTimesForABounceCount)
{
    const float oneSecond = shortDivision (8), fourBounces = 3.5f / 15.0f;
    const double g = std::pow (0.5, 0.25);

    const EchoCase cases[] = {
        { "ball down: gaps 0.48, 0.24, 0.16, 0.12 s",
          EffectType::ballDown,
          oneSecond,
          0.5f,
          fourBounces,
          1.0f,
          1.0f,
          { { 0, 0.48, 0, 0, 1.0 },
            { 0, 0.72, 0, 0, g },
            { 0, 0.88, 0, 0, g * g },
            { 0, 1.0, 0, 0, g * g * g },
            { 0, 1.48, 0, 1, 0.5 },
            { 1, 0.48, 0, 0, 1.0 },
            { 1, 1.0, 0, 0, g * g * g } } },
        { "ball up: gaps 12/77, 15/77, 20/77, 30/77 s",
          EffectType::ballUp,
          oneSecond,
          0.5f,
          fourBounces,
          1.0f,
          1.0f,
          { { 0, 12.0 / 77.0, 0, 0, 1.0 },
            { 0, 27.0 / 77.0, 0, 0, g },
            { 0, 47.0 / 77.0, 0, 0, g * g },
            { 0, 1.0, 0, 0, g * g * g },
            { 0, 1.0 + 12.0 / 77.0, 0, 1, 0.5 },
            { 1, 27.0 / 77.0, 0, 0, g } } },
        { "ball down at 96 kHz",
          EffectType::ballDown,
          oneSecond,
          0.5f,
          fourBounces,
          1.0f,
          1.0f,
          { { 0, 0.48, 0, 0, 1.0 }, { 0, 0.72, 0, 0, g }, { 0, 1.0, 0, 0, g * g * g } },
          96000.0 },
        { "ball down with feedback 0: a single echo",
          EffectType::ballDown,
          oneSecond,
          0.0f,
          fourBounces,
          1.0f,
          1.0f,
          { { 0, 0.48, 0, 0, 1.0 }, { 0, 0.72, 0, 0, 0.0 }, { 0, 1.0, 0, 0, 0.0 } } },
        { "one bounce: the whole pattern is one gap",
          EffectType::ballUp,
          oneSecond,
          0.25f,
          0.0f,
          1.0f,
          1.0f,
          { { 0, 1.0, 0, 0, 1.0 }, { 0, 2.0, 0, 1, 0.25 } } },
    };

    for (const auto& c : cases)
        expectEchoes (c, 2.1);
}

// The sixteen taps of RAIN DROP lie at d (1 + 2 r) for the fixed factors r: the first sixteen
// values of the 15-bit linear congruential sequence from seed 1, divided by 32767.
TEST (DelayEffects, RainDropEchoTimesFromTheFixedSequence)
{
    const int sequence[16] = { 41,    18467, 6334, 26500, 19169, 15724, 11478, 29358,
                               26962, 24464, 5705, 28145, 23281, 16827, 9961,  491 };

    const auto factors = RainDrop::standardFactors();
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ (factors[(size_t)k], (float)sequence[k] / 32767.0f) << k;

    // Delay 0.1 s (p1 = 1), feedback 0.5: tap k passes 0.5 ^ (1/16) of the previous one.
    EchoCase c{ "rain drop", EffectType::rainDrop, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f, {} };
    const double g = std::pow (0.5, 1.0 / 16.0);
    double seconds = 0.0, level = 1.0;
    for (int k = 0; k < 16; ++k)
    {
        const double tap = 0.1 + 0.2 * sequence[k] / 32767.0;
        EXPECT_GE (tap, 0.1);
        EXPECT_LE (tap, 0.3);
        seconds += tap;
        c.echoes.push_back ({ 0, seconds, 0, 0, level });
        c.echoes.push_back ({ 1, seconds, 0, 0, level });
        level *= g;
    }
    c.echoes.push_back ({ 0, seconds + 0.1 + 0.2 * 41 / 32767.0, 0, 1, 0.5 }); // the pattern again

    expectEchoes (c, seconds + 0.2);
}

// Every new bouncing-ball delay starts all sixteen taps at their targets on its first block, so a
// bounce count that grows later glides the new taps from the last bounce's delay, not from zero.
TEST (DelayEffects, BallTapsStartAtTheirTargetsAndGlide)
{
    const auto down4 = BallDelay::tapTargets (1.0f, 4, BallDelay::down);
    const float expectedDown[4] = { 0.48f, 0.24f, 0.16f, 0.12f };
    const auto up4 = BallDelay::tapTargets (1.0f, 4, BallDelay::up);
    const float expectedUp[4] = { 0.155844f, 0.194805f, 0.259740f, 0.389610f };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR (down4[(size_t)k], expectedDown[k], 1.0e-6f);
        EXPECT_NEAR (up4[(size_t)k], expectedUp[k], 1.0e-6f);
    }

    auto ball = std::make_unique<BallDelay>();
    ASSERT_TRUE (ball->prepare (48000.0f));
    Stereo in (256), out (256);
    std::vector<float> feedback (256, 0.5f);

    ball->process (in.left.data(), in.right.data(), 1.0f, feedback.data(), 4, BallDelay::down, out.left.data(),
                   out.right.data(), 256);
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ (ball->tapDelays.smoothers[(size_t)k].state, down4[(size_t)std::min (k, 3)]) << k;

    // Eight bounces: tap 5 glides from 0.12 s towards 1 / (5 c) with a time constant of about 40 ms.
    const auto down8 = BallDelay::tapTargets (1.0f, 8, BallDelay::down);
    const int n = 4800;
    Stereo in2 (n), out2 (n);
    std::vector<float> feedback2 ((size_t)n, 0.5f);
    ball->process (in2.left.data(), in2.right.data(), 1.0f, feedback2.data(), 8, BallDelay::down, out2.left.data(),
                   out2.right.data(), n);
    const float* tap5 = ball->tapDelays.tapDelays[4].data();
    EXPECT_NEAR (tap5[0], 0.12f, 0.001f);
    const float travelled = (tap5[n - 1] - 0.12f) / (down8[4] - 0.12f); // after 0.1 s
    EXPECT_NEAR (travelled, 1.0f - std::exp (-0.1f * 8.0f * 3.14159265f), 0.01f);
}

// With no modulation both halves of each side are the same plain feedback delay:
// y[n] = x[n - D] + f y[n - D - 1].
TEST (DelayEffects, ModDelayWithoutModulationIsAPlainFeedbackDelay)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // p1 = 1/64 selects 1/128, 1/64 s at 120 BPM: the slot's glide starts on its target.
        SlotRenderer slot (EffectType::modDelay, 1.0f / 64.0f, 0.7f, 0.0f, rate);
        const auto in = whiteNoise ((size_t)rate);
        const auto out = slot.render (in);

        const size_t d = (size_t)std::lround (rate / 64.0);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& x = channel == 0 ? in.left : in.right;
            const auto& y = channel == 0 ? out.left : out.right;
            std::vector<double> expected (x.size(), 0.0);
            float worst = 0.0f;
            for (size_t n = d; n < x.size(); ++n)
            {
                expected[n] = x[n - d] + (n >= d + 1 ? 0.7 * expected[n - d - 1] : 0.0);
                worst = std::max (worst, (float)std::abs (y[n] - expected[n]));
            }
            EXPECT_LT (worst, 1.0e-4f) << "channel " << channel;
        }
    }
}

// StereoDelay keeps every request inside its lines: 0 s reads 1 ms back, 20 s reads the full 8 s.
TEST (DelayEffects, StereoDelayLimitsItsDelays)
{
    const double rate = 22050.0;
    const size_t length = (size_t)(8.1 * rate);
    StereoDelay delay;
    ASSERT_TRUE (delay.prepare ((float)rate));

    const auto in = impulse (length, 1.0f, 1.0f);
    Stereo out (length);
    const std::vector<float> zero (length, 0.0f), twenty (length, 20.0f);
    delay.process (in.left.data(), in.right.data(), StereoDelay::stereo, zero.data(), twenty.data(), zero.data(),
                   out.left.data(), out.right.data(), (int)length);

    const auto shortest = measureEcho (out.left, 0.001 * rate);
    EXPECT_NEAR (shortest.level, 1.0, 1.0e-6);
    EXPECT_NEAR (shortest.position, 0.001 * rate, 0.01);
    const auto longest = measureEcho (out.right, 8.0 * rate);
    EXPECT_NEAR (longest.level, 1.0, 1.0e-6);
    EXPECT_NEAR (longest.position, 8.0 * rate, 0.01);
}
