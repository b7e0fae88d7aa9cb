// Every effect type through a slot: stable under noise at extreme settings, silent on silence, the same
// whatever the block size, working at every common rate and never allocating while processing.

#include "AllocationCounter.h"
#include "SlotRender.h"

#include <gtest/gtest.h>

using namespace zelt::test;

namespace
{
// Display name of an effect type, read straight from effectNames by index; used in failure
// messages and in test names.
juce::String nameOf (int type) { return quarn::effectNames()[type]; }

struct Extremes
{
    float p1, p2, p3;
};
// The four corner settings: every parameter at 0, every parameter at 1, and the two mixes where
// the middle parameter is set opposite the outer two.
const Extremes extremes[] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 1.0f }, { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 1.0f } };

/** Largest magnitude of both channels; infinity when any sample is not finite. */
float peakOf (const Stereo& s)
{
    // Once a non-finite sample sets the peak to infinity, std::max keeps it there for the rest of
    // the scan.
    float peak = 0.0f;
    for (auto* channel : { &s.left, &s.right })
        for (float v : *channel)
            peak = std::isfinite (v) ? std::max (peak, std::abs (v)) : INFINITY;
    return peak;
}

class EveryEffectType : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (EveryEffectType, NoiseAtExtremeSettingsStaysFiniteAndBounded)
{
    const int type = GetParam();
    for (const auto& e : extremes)
    {
        SlotRender r (type, 48000.0, 512, e.p1, e.p2, e.p3);
        float peak = 0.0f;
        // Up to 30 seconds of noise, one second per call. The loop stops early once the peak is no
        // longer finite, since nothing can bring it back.
        for (int second = 0; second < 30 && std::isfinite (peak); ++second)
        {
            auto s = whiteNoise ((size_t)r.rate, 1.0f, second);
            r.process (s.left, s.right);
            peak = std::max (peak, peakOf (s));
        }
        // With noise at level 1.0, a bound of 100 catches runaway feedback rather than ordinary
        // gain.
        EXPECT_LT (peak, 100.0f) << nameOf (type) << " at " << e.p1 << ", " << e.p2 << ", " << e.p3;
    }
}

TEST_P (EveryEffectType, SilenceStaysSilent)
{
    const int type = GetParam();
    for (const auto& e : extremes)
    {
        SlotRender r (type, 44100.0, 512, e.p1, e.p2, e.p3);
        Stereo s (2 * 44100);
        r.process (s.left, s.right);
        EXPECT_LE (peakOf (s), 1.0e-20f) << nameOf (type) << " at " << e.p1 << ", " << e.p2 << ", " << e.p3;
    }
}

TEST_P (EveryEffectType, ATypeThatReportsNoTailFallsSilentSoonAfterItsInput)
{
    // Hosts may stop calling a plug-in whose tail is 0 once its input is silent: such a type must not
    // be sounding 50 ms after its input stopped. (The types that report a tail are not bounded here.)
    const int type = GetParam();
    for (const auto& e : extremes)
    {
        SlotRender r (type, 48000.0, 512, e.p1, e.p2, e.p3);
        // The tail length is read from the first setting's slot. A non-zero tail ends the whole
        // test there, before the other settings run.
        if (r.processor->getTailLengthSeconds() != 0.0)
            return;

        // At 48 kHz this is 9600 samples of noise (200 ms) followed by 14400 samples of silence
        // (300 ms).
        auto s = whiteNoise (9600, 1.0f, 5);
        s.left.resize (9600 + 14400);
        s.right.resize (s.left.size());
        r.process (s.left, s.right);

        // Removing the input and the first 2400 silent samples (50 ms) leaves the last 250 ms,
        // which must stay under 1e-4.
        s.left.erase (s.left.begin(), s.left.begin() + 9600 + 2400);
        s.right.erase (s.right.begin(), s.right.begin() + 9600 + 2400);
        EXPECT_LE (peakOf (s), 1.0e-4f) << nameOf (type) << " at " << e.p1 << ", " << e.p2 << ", " << e.p3;
    }
}

TEST_P (EveryEffectType, OutputDoesNotDependOnTheBlockSize)
{
    const int type = GetParam();
    const auto input = whiteNoise (24000, 1.0f, 3);

    auto render = [&] (int blockSize)
    {
        SlotRender r (type, 48000.0, blockSize, 0.3f, 0.6f, 0.9f);
        auto s = input;
        r.process (s.left, s.right);
        return s;
    };

    // One 8192-sample block is the reference. Blocks of 1 and 7 split the input at every sample
    // and at odd points, and must match it within 1e-6.
    const auto reference = render (8192);
    for (int blockSize : { 1, 7, 64 })
    {
        const auto s = render (blockSize);
        for (size_t i = 0; i < input.left.size(); ++i)
        {
            ASSERT_NEAR (s.left[i], reference.left[i], 1.0e-6f)
                << nameOf (type) << ", block " << blockSize << " at " << i;
            ASSERT_NEAR (s.right[i], reference.right[i], 1.0e-6f)
                << nameOf (type) << ", block " << blockSize << " at " << i;
        }
    }
}

TEST_P (EveryEffectType, WorksAtEveryCommonRate)
{
    const int type = GetParam();
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SlotRender r (type, rate, 512, 0.5f, 0.5f, 0.5f);
        auto s = whiteNoise ((size_t)(2.0 * rate), 1.0f, 3); // long enough for a one-second echo to arrive
        const auto in = s;
        r.process (s.left, s.right);

        EXPECT_LT (peakOf (s), 100.0f) << nameOf (type) << " at " << rate;
        double energy = 0.0;
        // The energy is summed over the second half only, after the first echo could arrive, but
        // divided by the full length. An effect that falls silent at some rate drops below 1e-4.
        for (size_t i = s.left.size() / 2; i < s.left.size(); ++i)
            energy += (double)s.left[i] * s.left[i] + (double)s.right[i] * s.right[i];
        EXPECT_GT (energy / (double)s.left.size(), 1.0e-4) << nameOf (type) << " at " << rate << " is silent";
    }
}

TEST_P (EveryEffectType, ProcessingNeverAllocates)
{
    const int type = GetParam();
    for (double rate : { 44100.0, 192000.0 })
        for (const auto& e : extremes)
        {
            SlotRender r (type, rate, 1024, e.p1, e.p2, e.p3);
            auto s = whiteNoise (4096, 1.0f, 3);
            // The slot is built before the counter starts, so only the process call is counted.
            const ScopedAllocationCounter counter;
            r.process (s.left, s.right);
            EXPECT_EQ (counter.count(), 0u) << nameOf (type) << " at " << rate;
        }
}

namespace
{
std::string testNameOf (const testing::TestParamInfo<int>& typeInfo)
{
    // gtest names may hold only letters, digits and underscores, so spaces and hyphens in effect
    // names become underscores.
    return nameOf (typeInfo.param).replaceCharacters (" -", "__").toStdString();
}
} // namespace

// The range is half-open: types 1 to numEffectTypes - 1, so type 0 is left out.
INSTANTIATE_TEST_SUITE_P (AllTypes, EveryEffectType, ::testing::Range (1, quarn::numEffectTypes), testNameOf);
