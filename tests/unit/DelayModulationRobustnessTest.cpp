// Every delay and modulation effect type at its extreme settings: finite and bounded on long noise,
// silent on silence, independent of the block size, and free of allocation while processing.

#include "AllocationCounter.h"
#include "SlotRenderSupport.h"

#include "effects/BallDelay.h"
#include "effects/Chorus.h"
#include "effects/Flanger.h"
#include "effects/ModDelay.h"
#include "effects/StereoDelay.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quarn;
using namespace zelt::test;

namespace
{
// One effect type and its three slot parameters, passed unchanged to every SlotRenderer in the
// tests below.
struct Extreme
{
    int type;
    float p1, p2, p3;
};

// Feedback and depth at 1, the shortest delays (the densest loops), the most voices and stages.
const Extreme extremes[] = {
    { EffectType::stereoDelay, 0.0f, 0.3f, 1.0f }, { EffectType::pingPongLR, 0.0f, 0.0f, 1.0f },
    { EffectType::pingPongRL, 0.3f, 0.0f, 1.0f },  { EffectType::modDelay, 0.0f, 1.0f, 1.0f },
    { EffectType::ballDown, 0.0f, 1.0f, 1.0f },    { EffectType::ballUp, 0.0f, 1.0f, 1.0f },
    { EffectType::rainDrop, 0.0f, 1.0f, 1.0f },    { EffectType::chorus, 1.0f, 1.0f, 1.0f },
    { EffectType::flanger, 1.0f, 1.0f, 1.0f },     { EffectType::flanger, 0.0f, 0.0f, 0.0f },
    { EffectType::phaser4, 1.0f, 1.0f, 1.0f },     { EffectType::phaser6, 1.0f, 0.0f, 1.0f },
    { EffectType::phaser8, 1.0f, 1.0f, 1.0f },     { EffectType::phaser12, 1.0f, 1.0f, 1.0f },
    { EffectType::barberPole, 1.0f, 1.0f, 0.0f },  { EffectType::barberPole, 0.0f, 1.0f, 0.0f },
    { EffectType::freeDelay, 0.0f, 0.0f, 1.0f },   { EffectType::freeDelay, 1.0f, 0.5f, 1.0f },
};

// Builds the SCOPED_TRACE label, for example the effect's name followed by "1 1 1", so that a
// failure names the case that caused it.
juce::String describe (const Extreme& e)
{
    // The type indexes effectNames() directly, so every type in the extremes table must be a valid
    // index into it.
    return effectNames()[e.type] + " " + juce::String (e.p1) + " " + juce::String (e.p2) + " " + juce::String (e.p3);
}

/** Allocations and deallocations while the processor runs a few blocks of noise. */
size_t allocationsWhileProcessing (QuarnAudioProcessor& processor)
{
    // Four blocks of 2 × 512 samples, each refilled with new noise in the range -1 to 1.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // A fixed seed gives the same noise on every run.
    juce::Random random (3);
    size_t total = 0;
    for (int block = 0; block < 4; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        // The counter is created after the buffer is filled and destroyed at the end of each
        // iteration, so only what processBlock allocates or frees is counted.
        ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        total += counter.count();
    }
    return total;
}

// Largest absolute sample difference over both channels, indexed by a.size(); b must hold at least
// that many samples.
double differenceBetween (const Stereo& a, const Stereo& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst =
            std::max ({ worst, (double)std::abs (a.left[i] - b.left[i]), (double)std::abs (a.right[i] - b.right[i]) });
    return worst;
}
} // namespace

TEST (DelayModulationRobustness, ThirtySecondsOfNoiseAtExtremeSettingsStayFiniteAndBounded)
{
    // 30 × 48000 = 1,440,000 samples, rendered in blocks of 1024.
    const auto noise = whiteNoise (30 * 48000, 1.0f);
    for (const auto& e : extremes)
    {
        SCOPED_TRACE (describe (e));
        SlotRenderer slot (e.type, e.p1, e.p2, e.p3);
        const auto out = slot.render (noise, 1024);

        const float peak = std::max (peakMagnitude (out.left), peakMagnitude (out.right));
        EXPECT_LT (peak, 120.0f); // finite, and no loop grows beyond its limit
        EXPECT_GT (peak, 0.01f);  // and it sounds

        // The last 48000 samples of the left channel: output must still be present after 30
        // seconds, not decayed to nothing.
        const std::vector<float> lastSecond (out.left.end() - 48000, out.left.end());
        EXPECT_GT (energy (lastSecond), 0.0);

        // The same processor, after the long render, runs four more blocks and must neither
        // allocate nor free during any of them.
        EXPECT_EQ (allocationsWhileProcessing (slot.getProcessor()), 0u);
    }
}

TEST (DelayModulationRobustness, StayFiniteAtTheLowestAndHighestRates)
{
    // Half a second of noise at each rate, that is 11025 and 96000 samples; only the upper bound
    // on the peak is checked here.
    for (double rate : { 22050.0, 192000.0 })
        for (const auto& e : extremes)
        {
            SCOPED_TRACE (describe (e) + " at " + juce::String (rate));
            SlotRenderer slot (e.type, e.p1, e.p2, e.p3, rate);
            const auto out = slot.render (whiteNoise ((size_t)(0.5 * rate), 1.0f), 8192);
            EXPECT_LT (std::max (peakMagnitude (out.left), peakMagnitude (out.right)), 120.0f);
        }
}

TEST (DelayModulationRobustness, SilenceInGivesSilenceOut)
{
    for (const auto& e : extremes)
    {
        SCOPED_TRACE (describe (e));
        SlotRenderer slot (e.type, e.p1, e.p2, e.p3);
        // 96000 samples of silence in; the output must stay below 1e-12, so no loop may produce
        // signal from nothing.
        const auto out = slot.render (Stereo (96000));
        EXPECT_LT (std::max (peakMagnitude (out.left), peakMagnitude (out.right)), 1.0e-12f);
    }
}

TEST (DelayModulationRobustness, OutputDoesNotDependOnTheBlockSize)
{
    // 24000 samples. The reference uses 8192-sample blocks (two full blocks and one of 7616).
    // Block sizes 7 and 8192 leave a partial last block, while 1, 64 and 1000 divide 24000 evenly.
    const auto noise = whiteNoise (24000);
    for (const auto& e : extremes)
    {
        SCOPED_TRACE (describe (e));
        const auto reference = SlotRenderer (e.type, e.p1, e.p2, e.p3).render (noise, 8192);
        for (int blockSize : { 1, 7, 64, 1000 })
        {
            // Each block size gets a fresh SlotRenderer, so no state carries over from the
            // reference render.
            const auto out = SlotRenderer (e.type, e.p1, e.p2, e.p3).render (noise, blockSize);
            EXPECT_LT (differenceBetween (out, reference), 1.0e-5) << "block size " << blockSize;
        }
    }
}

// A kernel whose lines could not be allocated says so, and outputs silence if it is run anyway.
TEST (DelayModulationRobustness, KernelsWithoutLinesReportItAndStaySilent)
{
    const int n = 64;
    const std::vector<float> one (n, 1.0f), half (n, 0.5f);
    Stereo out (n);
    // The output starts at 9, so the first check (StereoDelay) passes only if process overwrites
    // it with zeros.
    std::fill (out.left.begin(), out.left.end(), 9.0f);
    std::fill (out.right.begin(), out.right.end(), 9.0f);

    auto expectSilent = [&] (const char* name)
    {
        EXPECT_EQ (peakMagnitude (out.left), 0.0f) << name;
        EXPECT_EQ (peakMagnitude (out.right), 0.0f) << name;
    };

    StereoDelay stereo;
    // A rate of 0 is rejected. The other kernels below are given -1 and NaN as rates.
    EXPECT_FALSE (stereo.prepare (0.0f));
    EXPECT_FALSE (stereo.isReady());
    stereo.process (one.data(), one.data(), 0, half.data(), half.data(), one.data(), out.left.data(), out.right.data(),
                    n);
    expectSilent ("StereoDelay");

    ModDelay mod;
    EXPECT_FALSE (mod.prepare (0.0f));
    mod.process (one.data(), one.data(), half.data(), one.data(), one.data(), out.left.data(), out.right.data(), n);
    expectSilent ("ModDelay");

    auto ball = std::make_unique<BallDelay>();
    EXPECT_FALSE (ball->prepare (-1.0f));
    ball->process (one.data(), one.data(), 1.0f, one.data(), 16, 0, out.left.data(), out.right.data(), n);
    expectSilent ("BallDelay");

    auto chorus = std::make_unique<Chorus>();
    EXPECT_FALSE (chorus->prepare (0.0f));
    chorus->process (one.data(), one.data(), one.data(), one.data(), 6, out.left.data(), out.right.data(), n);
    expectSilent ("Chorus");

    auto flanger = std::make_unique<Flanger>();
    EXPECT_FALSE (flanger->prepare (std::numeric_limits<float>::quiet_NaN()));
    flanger->process (one.data(), one.data(), one.data(), one.data(), one.data(), out.left.data(), out.right.data(), n);
    expectSilent ("Flanger");
}
