// The fast paths of the building blocks give exactly the results of the general ones.

#include "effects/dsp/Biquad.h"
#include "effects/dsp/CubicReadBehind.h"
#include "effects/dsp/DelayLine.h"
#include "effects/dsp/Lfo.h"
#include "effects/dsp/OnePoleSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace quarn;

TEST (CubicReadBehind, SingleAndRunReadsEqualTheLineReadEverywhere)
{
    // A short line, so that reads meet the ring's end from every write position.
    DelayLine line (0.2f);
    // At a rate of 100, 0.2 s is 20 samples, and the line is required to hold 22. Its buffer is
    // filled directly from a fixed seed, so every run reads the same data.
    line.prepare (100.0f);
    ASSERT_EQ (line.length, 22);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    for (int i = 0; i < line.length; ++i)
        line.buffer[(size_t)i] = value (random);

    // Delays for consecutive reads: whole parts held over runs, stepping up and down, whole numbers,
    // just above one sample and the longest delay.
    const double maxDelay = line.maxDelaySamples();
    // Repeated delays (3.0, maxDelay) and slowly rising ones keep the whole part of the delay the
    // same across reads; jumps such as 12.3 to maxDelay - 0.5 change it.
    const std::vector<double> delays = { 1.0001,   1.5,      2.0, 2.25, 2.75, 3.0,  3.0,
                                         2.999,    2.5,      5.5, 5.25, 5.75, 5.0,  9.5,
                                         9.6,      9.7,      9.8, 9.9,  10.0, 12.3, maxDelay - 0.5,
                                         maxDelay, maxDelay, 7.1, 7.2,  7.3,  7.4,  7.5,
                                         7.6,      7.7,      7.8, 7.9,  8.0 };

    // Every start position is tried. The write index moves one slot per read, as it does while
    // samples are written, so read j uses write index (start + j) modulo 22.
    for (int start = 0; start < line.length; ++start)
    {
        std::vector<float> expected;
        for (size_t j = 0; j < delays.size(); ++j)
        {
            line.writeIndex = (start + (int)j) % line.length;
            expected.push_back (line.read (delays[j]));
            ASSERT_TRUE (withinCubicBehind (delays[j], line.length));
            // EXPECT_EQ requires the same float bits, not just nearby values, so the cubic read
            // must do the same arithmetic as DelayLine::read.
            EXPECT_EQ (readCubicBehind (line.buffer.get(), line.length, line.writeIndex, delays[j]), expected.back())
                << "write " << line.writeIndex << " delay " << delays[j];
        }

        std::vector<float> run (delays.size());
        // The run read takes start as the write index of its first read and steps it itself,
        // producing every read in one call.
        readCubicBehindRun (line.buffer.get(), line.length, start, delays.data(), run.data(), (int)delays.size());
        for (size_t j = 0; j < delays.size(); ++j)
            EXPECT_EQ (run[j], expected[j]) << "start " << start << " read " << j;
    }

    // A delay of exactly one sample, a delay past the longest one and NaN are all refused.
    EXPECT_FALSE (withinCubicBehind (1.0, line.length));
    EXPECT_FALSE (withinCubicBehind (maxDelay + 0.001, line.length));
    EXPECT_FALSE (withinCubicBehind (std::numeric_limits<double>::quiet_NaN(), line.length));
}

TEST (BiquadDesigner, EqualsThePlainDesignsWhateverChanges)
{
    using Design = void (*) (Biquad&, double, double, double, double);
    // One designer serves every setting of a shape, so nothing it keeps from one call may change
    // the next call's result. Because EXPECT_EQ fails on NaN, both paths must also produce finite
    // coefficients for the NaN and infinite inputs.
    const struct
    {
        BiquadDesigner::Shape shape;
        Design design;
    } shapes[] = { { BiquadDesigner::lowShelf, designLowShelf },
                   { BiquadDesigner::peaking, designPeaking },
                   { BiquadDesigner::highShelf, designHighShelf } };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // rate, cutoff, Q, gain: each step changes some of them (or none), including values the designs limit.
    const double settings[][4] = {
        { 48000, 1000, 0.5, 0 },    { 48000, 1000, 0.5, 1e-6 }, { 48000, 1000, 0.7, 1e-6 }, { 48000, 1200, 0.7, 1e-6 },
        { 48000, 1200, 0.7, 1e-6 }, { 96000, 1200, 0.7, 1e-6 }, { 96000, 1200, 0.7, -12 },  { 96000, 60000, 0.7, -12 },
        { 96000, 70000, 0.7, -12 }, { 96000, nan, 0.001, 500 }, { 96000, 1000, nan, inf },  { nan, 1000, 0.5, 6 },
        { 44100, 1000, 0.5, 6 },    { 44100, -5, 0.5, -0.0 },   { 44100, 0.5, 0.5, 0.0 },
    };

    for (const auto& s : shapes)
    {
        BiquadDesigner designer;
        for (const auto& x : settings)
        {
            Biquad fast, plain;
            designer.design (s.shape, fast, x[0], x[1], x[2], x[3]);
            s.design (plain, x[0], x[1], x[2], x[3]);
            EXPECT_EQ (fast.b0, plain.b0);
            EXPECT_EQ (fast.b1, plain.b1);
            EXPECT_EQ (fast.b2, plain.b2);
            EXPECT_EQ (fast.a1, plain.a1);
            EXPECT_EQ (fast.a2, plain.a2);
        }
    }
}

TEST (Lfo, AdvanceThenRenderEqualsProcess)
{
    // Rates that wrap the phase both ways, offsets past one cycle's end, and a phase that is not finite.
    std::vector<float> rate (300);
    // At 44.1 kHz, 2000 Hz and -3000 Hz move the phase in large steps forward and backward,
    // crossing the wrap many times; 0.5 Hz then barely moves it.
    for (size_t i = 0; i < rate.size(); ++i)
        rate[i] = i < 100 ? 2000.0f : i < 200 ? -3000.0f : 0.5f;

    // Both paths must turn the NaN start phase into the same number. Comparing NaN values with
    // EXPECT_EQ would fail, both for the outputs and for the final phase.
    for (float start : { 0.0f, 0.75f, std::numeric_limits<float>::quiet_NaN() })
        for (float offset : { 0.0f, 0.4f, 0.9f })
        {
            Lfo whole, halves;
            for (auto* lfo : { &whole, &halves })
            {
                lfo->prepare (44100.0f);
                lfo->phase = start;
                lfo->phaseOffset = offset;
            }
            std::vector<float> expected (rate.size()), phases (rate.size()), actual (rate.size());
            whole.process (rate.data(), expected.data(), (int)rate.size());
            // advance only steps the phase and stores it for each sample; render then turns those
            // stored phases into output.
            halves.advance (rate.data(), phases.data(), (int)rate.size());
            halves.render (phases.data(), actual.data(), (int)rate.size());

            EXPECT_EQ (actual, expected) << start << ", " << offset;
            EXPECT_EQ (halves.phase, whole.phase);
        }
}

TEST (OnePoleSmoother, ProcessTogetherEqualsProcessingEachInTurn)
{
    // Glides that land, one that holds (coefficient 0) and one that meets a NaN and restarts from 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<float>> inputs = { std::vector<float> (200, 1000.0f), std::vector<float> (200, -3.0f),
                                               std::vector<float> (200, 0.25f) };
    inputs[2][50] = nan;

    OnePoleSmoother apart[3], together[3];
    const float coefficients[] = { 0.2f, 0.0f, 0.05f };
    for (int k = 0; k < 3; ++k)
    {
        apart[k].coefficient = together[k].coefficient = coefficients[k];
        // Distinct start states of 0.5, 1.5 and 2.5 make any mix-up between the three smoothers
        // visible.
        apart[k].state = together[k].state = (float)k + 0.5f;
    }

    auto separate = inputs, joint = inputs;
    for (int k = 0; k < 3; ++k)
        apart[k].process (separate[(size_t)k].data(), separate[(size_t)k].data(), 200);
    // Like the separate calls, this works in place, on its own copy of the same inputs.
    OnePoleSmoother::processTogether<3> ({ &together[0], &together[1], &together[2] },
                                         { joint[0].data(), joint[1].data(), joint[2].data() }, 200);

    for (int k = 0; k < 3; ++k)
    {
        // memcmp compares raw bytes, so any NaN output must match bit for bit as well.
        EXPECT_EQ (std::memcmp (separate[(size_t)k].data(), joint[(size_t)k].data(), 200 * sizeof (float)), 0) << k;
        EXPECT_EQ (together[k].state, apart[k].state) << k;
    }
}
