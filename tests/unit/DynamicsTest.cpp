#include "SlotRender.h"

#include <gtest/gtest.h>

using namespace zelt::test;

namespace
{
/** The same value x in both channels reads as 20 log10 (2 x) dB in the detector (the channels are
    summed before squaring). */
float dcForLevel (double levelDb) { return (float)(std::pow (10.0, levelDb / 20.0) / 2.0); }

float attackParameter (double seconds) { return (float)((seconds - 0.001) / 0.249); }
} // namespace

TEST (CompressorRender, StaticGainForDcLevels)
{
    struct Case
    {
        double levelDb;
        float p2; // threshold 48 p2 - 48 dB
        float p3; // makeup 12 p3 dB
        double gainDb;
    };
    const Case cases[] = {
        { -40.0, 0.5f, 0.0f, 0.0 },     // below the knee
        { -12.0, 0.5f, 0.0f, -10.125 }, // in the knee: -(L - T + 15)^2 / 72
        { 0.0, 0.5f, 0.0f, -20.0 },     // above it: ratio 6
        { -40.0, 0.5f, 1.0f, 12.0 },    // makeup adds to every level
        { -12.0, 0.5f, 1.0f, 1.875 },   { 0.0, 0.5f, 1.0f, -8.0 }, { -6.0, 1.0f, 0.0f, -1.125 }, // threshold 0 dB
        { -6.0, 0.0f, 0.5f, -29.0 }, // threshold -48 dB: (T - L) x 5/6 + 6
    };

    for (const auto& c : cases)
    {
        SlotRender r (quarn::compressor, 48000.0, 512, 0.0f, c.p2, c.p3);
        const float x = dcForLevel (c.levelDb);
        Stereo s ((size_t)r.rate);
        std::fill (s.left.begin(), s.left.end(), x);
        std::fill (s.right.begin(), s.right.end(), x);
        r.process (s.left, s.right);

        EXPECT_NEAR (toDb (s.left.back() / x), c.gainDb, 0.05) << c.levelDb << " dB, p2 " << c.p2 << ", p3 " << c.p3;
        EXPECT_EQ (s.left.back(), s.right.back());
    }
}

TEST (CompressorRender, EnvelopeCoversEightNinthsOfAStepInTheAttackTime)
{
    for (double attack : { 0.01, 0.1, 0.25 })
    {
        SlotRender r (quarn::compressor, 48000.0, 512, attackParameter (attack), 0.5f, 0.0f);
        const size_t onset = 4800;
        const float x = dcForLevel (0.0);
        Stereo s (onset + (size_t)(attack * r.rate * 2));
        std::fill (s.left.begin() + (long)onset, s.left.end(), x);
        s.right = s.left;
        r.process (s.left, s.right);

        // After the attack time the envelope holds 8/9 of the step: a level of 10 log10 (8/9) dB,
        // above the knee, so the gain change is (T - L) x 5/6 with T = -24 dB.
        const auto n = (size_t)std::lround (attack * r.rate);
        const double expected = (-24.0 - 10.0 * std::log10 (8.0 / 9.0)) * 0.8333333;
        EXPECT_NEAR (toDb (s.left[onset + n - 1] / x), expected, 0.1) << attack;
        // A quarter of the way in, less of the step has arrived.
        EXPECT_GT (toDb (s.left[onset + n / 4] / x), expected + 2.0) << attack;
    }
}

TEST (DistortionRender, EachShapeAtChosenInputs)
{
    struct Case
    {
        int type;
        std::vector<float> inputs, outputs;
    };
    const Case cases[] = {
        { 0, { 1.0f, -1.0f, 0.0f }, { 0.6321206f, -0.6321206f, 0.0f } },             // EXPONENTIAL
        { 1, { 0.5f, 2.0f, -3.0f }, { 0.4583335f, 0.666666f, -0.666666f } },         // SOFT CLIP
        { 2, { 0.3f, 1.5f, -7.0f }, { 0.3f, 1.0f, -1.0f } },                         // HARD CLIP
        { 3, { 0.25f, 0.75f, -0.25f }, { 0.5f, 0.5f, -0.5f } },                      // TRIANGLE CLIP
        { 4, { 1.25f, 1.75f, -2.25f }, { 0.5f, 0.5f, -0.5f } },                      // TRIANGLE FOLD
        { 5, { 1.0f, 3.0f, -3.0f }, { 1.0f, 0.6f, -0.6f } },                         // SINGLE FOLD
        { 6, { 2.0f, 3.0f, 5.0f, 0.5f, -2.0f }, { 0.0f, -1.0f, 1.0f, 0.5f, 0.0f } }, // MULTI FOLD
    };

    for (const auto& c : cases)
    {
        // Amount 0 (no drive); the type is int (6 p2).
        SlotRender r (quarn::distortion, 44100.0, 64, 0.0f, ((float)c.type + 0.5f) / 6.0f, 0.0f);
        Stereo s;
        s.left = c.inputs;
        s.right = c.inputs;
        r.process (s.left, s.right);
        for (size_t i = 0; i < c.inputs.size(); ++i)
        {
            EXPECT_NEAR (s.left[i], c.outputs[i], 1.0e-5f) << "type " << c.type << ", input " << c.inputs[i];
            EXPECT_NEAR (s.right[i], c.outputs[i], 1.0e-5f) << "type " << c.type << ", input " << c.inputs[i];
        }
    }
}

TEST (DistortionRender, DriveDoublesTheInputAtAmountOne)
{
    // Amount 12 p1 = 1: SOFT CLIP of 0.25 is that of 0.5.
    SlotRender r (quarn::distortion, 44100.0, 64, 1.0f / 12.0f, 1.5f / 6.0f, 0.0f);
    r.settle (0.5);
    Stereo s (8);
    std::fill (s.left.begin(), s.left.end(), 0.25f);
    s.right = s.left;
    r.process (s.left, s.right);
    EXPECT_NEAR (s.left.back(), 0.4583335f, 1.0e-4f);
}

TEST (DistortionRender, EveryShapeStaysWithinOneAtFullDrive)
{
    for (int type = 0; type < 7; ++type)
    {
        SlotRender r (quarn::distortion, 48000.0, 512, 1.0f, ((float)type + 0.5f) / 6.0f, 0.0f);
        auto s = noise ((size_t)r.rate);
        for (auto* channel : { &s.left, &s.right })
            for (auto& v : *channel)
                v *= 4.0f;
        r.process (s.left, s.right);
        for (auto* channel : { &s.left, &s.right })
            for (float v : *channel)
                ASSERT_LE (std::abs (v), 1.0f) << "type " << type;
    }
}
