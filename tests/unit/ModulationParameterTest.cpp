/*
 * Tests ModulationParameter, which turns a float parameter and the points written by a lane into
 * two per-sample buffers: a held target and a smoothed copy run through two one-pole smoothers in
 * series. Each fixture sets block size and sample rate before rendering, adds points in normalised
 * units, renders with a run state and a length, then reads the target and smoothed buffers. Points
 * count only while a modulator is set and enabled and the run state is 2; otherwise the target
 * follows the parameter's own value. The group renderer must give the same values as rendering
 * each buffer on its own.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quarn;

namespace
{
// The buffer only stores its modulator; it never calls it.
ParameterLane* someLane()
{
    // A function-local static has one address for the whole run, so every call returns the same
    // non-null pointer that nothing dereferences.
    static int token;
    return reinterpret_cast<ParameterLane*> (&token);
}

struct ModulationFixture : ::testing::Test
{
    // Range 0 to 2 with default 0.5, so a normalised point of 0.25 maps to 0.5 and 1.0 maps to
    // 2.0.
    juce::AudioParameterFloat parameter{ juce::ParameterID{ "p", 1 }, "P", { 0.0f, 2.0f }, 0.5f };
    ModulationParameter buffer{ parameter };

    void prepare (float rate, int size)
    {
        buffer.setBlockSize (size);
        buffer.setSampleRate (rate);
    }

    // The second argument enables the modulator; the FollowsItsOwnValue cases show a disabled one
    // is ignored.
    void modulate() { buffer.setModulator (someLane(), true); }
};
} // namespace

TEST_F (ModulationFixture, CoefficientPerSampleRate)
{
    // Coefficient is 1 - exp(-2 pi / (rate x 0.005)); at 48 kHz, 2 pi / 240 = 0.02618, giving 1 -
    // exp(-0.02618) = 0.02584.
    const std::pair<float, float> cases[] = { { 44100.0f, 0.028093f }, { 48000.0f, 0.025840f } };
    for (auto [rate, coefficient] : cases)
    {
        buffer.setSampleRate (rate);
        EXPECT_NEAR (buffer.getCoefficient(), coefficient, 1.0e-6f) << rate;
    }
    for (float rate : { 22050.0f, 96000.0f, 192000.0f })
    {
        buffer.setSampleRate (rate);
        EXPECT_NEAR (buffer.getCoefficient(),
                     1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi / (rate * 0.005f)), 1.0e-7f);
    }
}

// A step from the default 0.5 to 1.5, rendered for 10 blocks of 480 samples, that is 100 ms at 48
// kHz.
TEST_F (ModulationFixture, StepResponseConvergesWithoutOvershoot)
{
    prepare (48000.0f, 480);
    parameter = 1.5f;

    float previous = 0.5f;
    for (int block = 0; block < 10; ++block)
    {
        buffer.renderBlock (2, 480);
        for (int i = 0; i < 480; ++i)
        {
            const float v = buffer.getSmoothedBuffer()[i];
            ASSERT_GE (v, previous); // monotonic: two real poles
            ASSERT_LE (v, 1.5f);
            previous = v;
        }
    }
    // 100 ms is twenty times the 5 ms in the coefficient's formula, so the smoothed value ends
    // within 1e-5 of its target.
    EXPECT_NEAR (previous, 1.5f, 1.0e-5f);
}

TEST_F (ModulationFixture, PointsAreHeldUntilTheNextAndLaterWritesWin)
{
    prepare (48000.0f, 64);
    modulate();
    // 0.25 maps to 0.5, the same as the parameter's value, so the target does not change at sample
    // 10.
    buffer.addModulationPoint (10, 0.25f); // 0.5 in the parameter's units
    buffer.addModulationPoint (40, 0.1f);
    buffer.addModulationPoint (40, 1.0f); // replaces the previous value at 40
    // Points at 64 in a 64-sample block, and at -1, lie outside 0 to 63.
    buffer.addModulationPoint (64, 0.0f); // outside the block: ignored
    buffer.addModulationPoint (-1, 0.0f);
    buffer.renderBlock (2, 64);

    const float* target = buffer.getTargetBuffer();
    EXPECT_EQ (target[9], 0.5f); // the parameter's own value was held before
    EXPECT_EQ (target[10], 0.5f);
    EXPECT_EQ (target[39], 0.5f);
    EXPECT_EQ (target[40], 2.0f);
    EXPECT_EQ (target[63], 2.0f);

    // The next block holds the last target until a new point.
    buffer.renderBlock (2, 64);
    EXPECT_EQ (buffer.getTargetBuffer()[0], 2.0f);
}

// A point at sample 0 sets the target from the first sample on: 0.75 x 2 = 1.5 for all 32 samples.
TEST_F (ModulationFixture, PointAtZeroReplacesTheWholeBlockAndNonFiniteIsZero)
{
    prepare (48000.0f, 32);
    modulate();
    buffer.addModulationPoint (0, 0.75f);
    buffer.renderBlock (2, 32);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (buffer.getTargetBuffer()[i], 1.5f);

    // A NaN point yields a target of 0, and the smoothed output stays finite.
    buffer.addModulationPoint (5, std::numeric_limits<float>::quiet_NaN());
    buffer.renderBlock (2, 32);
    EXPECT_EQ (buffer.getTargetBuffer()[5], 0.0f);
    EXPECT_TRUE (std::isfinite (buffer.getSmoothedBuffer()[31]));
}

// No modulator, a disabled modulator, and run state 1 all ignore the point at 3 and hold the
// parameter's 1.25.
TEST_F (ModulationFixture, FollowsItsOwnValueWhenNotModulating)
{
    struct Case
    {
        bool modulator, enabled;
        int runState;
    } cases[] = { { false, true, 2 }, { true, false, 2 }, { true, true, 1 } };

    for (auto c : cases)
    {
        prepare (48000.0f, 16);
        buffer.clearModulator();
        if (c.modulator)
            buffer.setModulator (someLane(), c.enabled);
        parameter = 1.25f;
        buffer.addModulationPoint (3, 0.0f);
        buffer.renderBlock (c.runState, 16);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ (buffer.getTargetBuffer()[i], 1.25f);
    }
}

// A point past the rendered length is dropped rather than carried to the next block, so sample 150
// of the next block is still 0.5.
TEST_F (ModulationFixture, RendersOnlyTheBlocksOwnLength)
{
    prepare (48000.0f, 256);
    modulate();
    buffer.addModulationPoint (100, 1.0f); // beyond the 50-sample block: dropped at its end
    buffer.renderBlock (2, 50);
    EXPECT_EQ (buffer.getTargetBuffer()[49], 0.5f);
    buffer.renderBlock (2, 256);
    EXPECT_EQ (buffer.getTargetBuffer()[150], 0.5f);

    // A larger re-prepare keeps the held value; a zero-length one renders nothing.
    buffer.addModulationPoint (0, 1.0f);
    buffer.renderBlock (2, 256);
    // Growing the block size to 1024 keeps the held target of 2.0 over the whole larger buffer.
    prepare (48000.0f, 1024);
    buffer.renderBlock (2, 1024);
    EXPECT_EQ (buffer.getTargetBuffer()[1023], 2.0f);
    // With block size 0 a render of 16 samples must write nothing.
    prepare (48000.0f, 0);
    buffer.addModulationPoint (0, 0.0f);
    buffer.renderBlock (2, 16);
}

// Linear mapping onto 0 to 2, clamped: 1.5 gives 2.0 and -1 gives 0.
TEST_F (ModulationFixture, ParameterValueMapping)
{
    EXPECT_EQ (buffer.toParameterValue (0.0f), 0.0f);
    EXPECT_EQ (buffer.toParameterValue (0.5f), 1.0f);
    EXPECT_EQ (buffer.toParameterValue (1.5f), 2.0f);
    EXPECT_EQ (buffer.toParameterValue (-1.0f), 0.0f);
    EXPECT_FALSE (buffer.isBipolar());
}

// Writing through the non-const getSmoothedBuffer pointer makes the next render produce the buffer
// again instead of keeping it as at rest; std::as_const selects the read-only overload.
TEST_F (ModulationFixture, ABufferWrittenThroughItsWritablePointerIsRenderedAfresh)
{
    prepare (48000.0f, 64);
    parameter = 1.5f;
    for (int block = 0; block < 50; ++block)
        buffer.renderBlock (2, 64);
    ASSERT_EQ (std::as_const (buffer).getSmoothedBuffer()[10], 1.5f); // at rest

    buffer.getSmoothedBuffer()[10] = 0.0f;
    buffer.renderBlock (2, 64);
    EXPECT_EQ (std::as_const (buffer).getSmoothedBuffer()[10], 1.5f);
}

TEST (ModulationParameterGroup, RenderingTogetherGivesEachBufferItsOwnValues)
{
    // Two identical sets of buffers, resting and gliding, rendered together and one by one.
    constexpr int count = 7;
    // Seven parameters with ranges 0 to 1 + k; buffer 5 holds only 100 samples, buffer 3 runs at
    // 96 kHz, and even-numbered buffers are modulated.
    struct Set
    {
        Set()
        {
            for (int k = 0; k < count; ++k)
            {
                parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
                    juce::ParameterID{ "p" + juce::String (k), 1 }, "P",
                    juce::NormalisableRange<float> (0.0f, 1.0f + k), 0.5f));
                buffers.push_back (std::make_unique<ModulationParameter> (*parameters.back()));
                buffers.back()->setBlockSize (k == 5 ? 100 : 256); // a shorter buffer renders on its own
                buffers.back()->setSampleRate (k == 3 ? 96000.0f : 48000.0f);
                if (k % 2 == 0)
                    buffers.back()->setModulator (someLane(), true);
                pointers.push_back (buffers.back().get());
            }
        }

        std::vector<std::unique_ptr<juce::AudioParameterFloat>> parameters;
        std::vector<std::unique_ptr<ModulationParameter>> buffers;
        std::vector<ModulationParameter*> pointers;
    } together, alone;

    juce::Random random (3);
    for (int block = 0; block < 300; ++block)
    {
        // Lengths run from 1 to 256, so some blocks are longer than buffer 5's 100 samples.
        const int n = 1 + random.nextInt (256);
        for (int k = 0; k < count; ++k)
        {
            if (random.nextInt (8) == 0)
            {
                const float value = random.nextFloat() * (1.0f + k);
                *together.parameters[(size_t)k] = value;
                *alone.parameters[(size_t)k] = value;
            }
            if (random.nextInt (6) == 0)
            {
                const int at = random.nextInt (n);
                const float value = random.nextFloat();
                together.buffers[(size_t)k]->addModulationPoint (at, value);
                alone.buffers[(size_t)k]->addModulationPoint (at, value);
            }
        }

        ModulationParameter::renderBlocks (together.pointers.data(), count, 2, n);
        for (auto* b : alone.pointers)
            b->renderBlock (2, n);

        for (int k = 0; k < count; ++k)
        {
            const auto& a = *together.buffers[(size_t)k];
            const auto& b = *alone.buffers[(size_t)k];
            // Only the samples a buffer holds are compared, up to its own block size.
            for (int i = 0; i < std::min (n, a.getBlockSize()); ++i)
            {
                ASSERT_EQ (a.getTargetBuffer()[i], b.getTargetBuffer()[i]) << block << ", " << k << ", " << i;
                ASSERT_EQ (a.getSmoothedBuffer()[i], b.getSmoothedBuffer()[i]) << block << ", " << k << ", " << i;
            }
        }
    }
}

// The reference model runs both smoothers on every sample, with the same coefficient, and compares
// each value with the buffer's exactly.
TEST_F (ModulationFixture, RestingAndStillLanesGiveTheValuesOfTheGlideSampleBySample)
{
    // The buffer skips the work of blocks at rest and of lanes that write the value it already has; the
    // values must be those of the two smoothers run on every sample, settled as each block ends.
    prepare (48000.0f, 512);
    const float c = buffer.getCoefficient();
    float x = 0.5f, y = 0.5f, target = 0.5f;
    juce::Random random (11);
    bool modulated = false;

    for (int block = 0; block < 3000; ++block)
    {
        const int n = random.nextBool() ? 512 : 1 + random.nextInt (512);
        // NaN marks a sample where no point is written.
        std::vector<float> points ((size_t)n, std::numeric_limits<float>::quiet_NaN());

        if (random.nextInt (200) == 0)
        {
            modulated = !modulated;
            if (modulated)
                modulate();
            else
                buffer.clearModulator();
        }
        if (random.nextInt (40) == 0)
            parameter = random.nextBool() ? 1.5f : random.nextFloat() * 2.0f;
        if (modulated && random.nextInt (4) == 0)
        {
            // Mostly the value the lane wrote last, as a lane that holds still does.
            const int at = random.nextInt (n);
            // Because the range is 0 to 2, target x 0.5 is the normalised form of the current
            // target, so most points repeat the value already held.
            points[(size_t)at] = random.nextInt (5) == 0 ? random.nextFloat() : target * 0.5f;
            buffer.addModulationPoint (at, points[(size_t)at]);
        }

        buffer.renderBlock (2, n);

        // Without a modulator the target is the parameter's value for the whole block.
        if (!modulated)
            target = parameter.get();
        for (int i = 0; i < n; ++i)
        {
            if (modulated && !std::isnan (points[(size_t)i]))
                target = buffer.toParameterValue (points[(size_t)i]);
            x += c * (target - x);
            y += c * (x - y);
            ASSERT_EQ (buffer.getTargetBuffer()[i], target) << block << ", " << i;
            ASSERT_EQ (std::as_const (buffer).getSmoothedBuffer()[i], y) << block << ", " << i;
        }

        // The settle threshold is 1e-5 relative to max(1, |target|); the first stage snaps to the
        // target, and then the second snaps to the first, only when each is that close at the end
        // of the block.
        const float settle = 1.0e-5f * std::max (1.0f, std::abs (target));
        if (std::abs (target - x) <= settle)
        {
            x = target;
            if (std::abs (x - y) <= settle)
                y = x;
        }
    }
}
