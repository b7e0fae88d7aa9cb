/*
 * Unit tests for the effects' DSP parts: an envelope follower, a state-variable filter, biquad
 * designs, a one-pole smoother, a sine table and LFO, a delay line with a cubic ring reader, and
 * ZeroedFloats, a zero-filled float block. Two helpers measure filters. biquadGain evaluates a
 * biquad's transfer function from its coefficients. sineResponse drives any filter with a unit
 * sine and returns the peak of one output after it has settled. Many tests read or overwrite
 * public coefficient and state fields directly. The ZeroedFloats tests compare the static
 * mappedBytes() total with its value before each case, because the total is shared by every block.
 */
#include "effects/dsp/Biquad.h"
#include "effects/dsp/DelayLine.h"
#include "effects/dsp/EnvelopeFollowerOnePole.h"
#include "effects/dsp/Lfo.h"
#include "effects/dsp/OnePoleSmoother.h"
#include "effects/dsp/SineTable.h"
#include "effects/dsp/StateVariableFilter.h"
#include "effects/dsp/ZeroedFloats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace quarn;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Magnitude of a biquad's response at a frequency, from its coefficients. */
double biquadGain (const Biquad& b, double frequency, double sampleRate)
{
    // z1 is e^(-jω) with ω = 2π f / rate, and z2 is its square, so the ratio is H(z) with a
    // leading denominator term of 1. For example, at a quarter of the rate z1 = -j and z2 = -1.
    const auto z1 = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    return std::abs ((b.b0 + b.b1 * z1 + b.b2 * z2) / (1.0 + b.a1 * z1 + b.a2 * z2));
}

/** Steady-state amplitude of one output of a filter driven by a sine. */
template <typename Filter, typename Output>
double sineResponse (Filter& filter, Output output, double frequency, double sampleRate)
{
    // One second's worth of samples to settle and half a second to measure, e.g. 44100 and 22050
    // samples at 44100 Hz. The input's amplitude is 1, so the returned peak is the gain.
    const int settle = (int)sampleRate, measure = (int)sampleRate / 2;
    double peak = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        filter.process (std::sin (2.0 * pi * frequency * i / sampleRate));
        if (i >= settle)
            peak = std::max (peak, std::abs (output (filter)));
    }
    return peak;
}
} // namespace

// --- Envelope follower ---

TEST (EnvelopeFollower, AttackAndReleaseTimesReachNinetyNinePercent)
{
    dsp::EnvelopeFollowerOnePole<float> follower;
    follower.setAttackTime (0.001f);
    follower.setReleaseTime (0.3f);
    follower.setSampleRate (48000.0f);

    for (int i = 0; i < 48; ++i) // 1 ms of a unit step
        follower.process (1.0f);
    // 48 samples at 48 kHz is the 1 ms attack. Reaching 1 - e^-5 (about 0.9933) means the time set
    // is five time constants.
    EXPECT_NEAR (follower.getEnvelope(), 1.0f - std::exp (-5.0f), 1.0e-3f);

    // A further second of the step brings the envelope to 1 before the release starts. The 14400
    // samples of silence are 0.3 s at 48 kHz, after which e^-5 (about 0.0067) remains.
    for (int i = 0; i < 48000; ++i)
        follower.process (1.0f);
    for (int i = 0; i < 14400; ++i) // 300 ms of silence
        follower.process (0.0f);
    EXPECT_NEAR (follower.getEnvelope(), std::exp (-5.0f), 1.0e-3f);
}

TEST (EnvelopeFollower, ZeroAttackJumpsAndEqualInputUsesRelease)
{
    dsp::EnvelopeFollowerOnePole<float> follower;
    follower.setSampleRate (44100.0f);
    follower.setAttackTime (0.0f);
    follower.setReleaseTime (0.1f);

    follower.process (0.7f);
    // An attack time of 0 reaches the input in a single sample, exactly.
    EXPECT_EQ (follower.getEnvelope(), 0.7f);

    // An input equal to the envelope takes the release set, which holds a constant.
    follower.process (0.7f);
    EXPECT_FLOAT_EQ (follower.getEnvelope(), 0.7f);
    follower.process (0.2f);
    EXPECT_LT (follower.getEnvelope(), 0.7f);
    EXPECT_GT (follower.getEnvelope(), 0.2f);

    follower.reset (0.5f);
    EXPECT_EQ (follower.getEnvelope(), 0.5f);
}

TEST (EnvelopeFollower, SampleRateRecomputesStoredTimes)
{
    dsp::EnvelopeFollowerOnePole<float> follower;
    follower.setAttackTime (0.01f);
    follower.setSampleRate (96000.0f);
    // 0.01 s × 96000 = 960 samples, and five time constants give a pole of exp(-5/960). The rate
    // was set after the time, so the stored time is recomputed. The release time was never set,
    // and a time of 0 gives b0 = 1.
    EXPECT_NEAR (follower.getAttackCoefficients().a1, -std::exp (-5.0f / 960.0f), 1.0e-6f);
    EXPECT_EQ (follower.getReleaseCoefficients().b0, 1.0f); // time 0: jumps
}

// --- State-variable filter ---

TEST (StateVariableFilter, CoefficientsAtOneKilohertz)
{
    dsp::StateVariableFilter<double, double> f;
    f.setCutoffAndResonance (1000.0, 0.5);
    // No rate is set, so 44100 is used: g = tan(π·1000/44100) ≈ 0.07136. Resonance 0.5 gives R =
    // 1, consistent with R = 1/(2Q). h matches 1/(1 + 2Rg + g²) = 1/1.14781 ≈ 0.8712.
    EXPECT_NEAR (f.g, std::tan (pi * 1000.0 / 44100.0), 1.0e-12);
    EXPECT_NEAR (f.g, 0.0713, 1.0e-4);
    EXPECT_EQ (f.R, 1.0);
    EXPECT_NEAR (f.h, 0.8712, 1.0e-4);

    // Unchanged settings leave the coefficients alone.
    f.g = f.R = f.h = 42.0;
    f.setCutoffAndResonance (1000.0, 0.5);
    f.setSampleRate (44100.0);
    EXPECT_EQ (f.g, 42.0);
    EXPECT_EQ (f.h, 42.0);
}

TEST (StateVariableFilter, FreshFilterOutputsSilence)
{
    // Before any cutoff is set, every output is exactly zero, whatever the input.
    dsp::StateVariableFilter<double, double> f;
    for (double x : { 1.0, -0.5, 0.25 })
    {
        f.process (x);
        EXPECT_EQ (f.hp, 0.0);
        EXPECT_EQ (f.bp, 0.0);
        EXPECT_EQ (f.lp, 0.0);
    }
}

// At the cutoff, both the low-pass and the high-pass gain equal Q, checked within 1%.
TEST (StateVariableFilter, GainAtCutoffEqualsQ)
{
    struct Case
    {
        double sampleRate, cutoff, q;
    };
    for (auto c : { Case{ 44100, 1000, 0.707 }, Case{ 48000, 5000, 2.0 }, Case{ 96000, 200, 4.0 } })
    {
        SCOPED_TRACE (c.cutoff);
        dsp::StateVariableFilter<double, double> f;
        f.setSampleRate (c.sampleRate);
        f.setCutoffAndResonance (c.cutoff, c.q);
        EXPECT_NEAR (sineResponse (
                         f, [] (auto& s) { return s.lp; }, c.cutoff, c.sampleRate),
                     c.q, 0.01 * c.q);

        dsp::StateVariableFilter<double, double> hp;
        // The high-pass filter borrows f's coefficients without setting its own rate or cutoff,
        // and keeps its own zero state.
        hp.copyCoefficientsFrom (f);
        EXPECT_NEAR (sineResponse (
                         hp, [] (auto& s) { return s.hp; }, c.cutoff, c.sampleRate),
                     c.q, 0.01 * c.q);
    }
}

TEST (StateVariableFilter, CutoffAtOrAboveNyquistStaysFiniteAndStable)
{
    dsp::StateVariableFilter<double, double> f;
    f.setSampleRate (22050.0);
    // The raw tangent, tan(π·22000/22050), would be slightly negative, so g > 0 shows that the
    // cutoff is limited before the tangent is taken.
    f.setCutoffAndResonance (22000.0, 0.5); // far above half the rate
    EXPECT_TRUE (std::isfinite (f.g));
    EXPECT_GT (f.g, 0.0);

    for (int i = 0; i < 10000; ++i)
    {
        // Alternating ±1 is a tone at half the rate, run for 10000 samples. ASSERT stops at the
        // first non-finite output.
        f.process (i % 2 ? 1.0 : -1.0);
        ASSERT_TRUE (std::isfinite (f.lp) && std::isfinite (f.hp) && std::isfinite (f.bp));
    }
}

TEST (StateVariableFilter, NonFiniteStateRecovers)
{
    dsp::StateVariableFilter<double, double> f;
    f.setCutoffAndResonance (1000.0, 0.707);
    // A non-finite input clears both integrator states. The next input of 1 then gives finite
    // output and a positive high-pass step.
    f.process (std::numeric_limits<double>::infinity());
    EXPECT_EQ (f.s1, 0.0);
    EXPECT_EQ (f.s2, 0.0);

    f.process (1.0);
    EXPECT_TRUE (std::isfinite (f.lp));
    EXPECT_GT (f.hp, 0.0);
}

// --- Biquad ---

TEST (Biquad, DesignsAtZeroDecibelsPassThrough)
{
    using Design = void (*) (Biquad&, double, double, double, double);
    // The designs take (biquad, rate, frequency, Q, gain in dB), matching the calls in the next
    // test.
    for (Design design : { Design (designLowShelf), Design (designPeaking), Design (designHighShelf) })
    {
        Biquad b;
        design (b, 48000.0, 1234.0, 0.9, 0.0);
        // At 0 dB the numerator equals the denominator, so every sample passes through within
        // 1e-12.
        EXPECT_NEAR (b.b0, 1.0, 1.0e-12);
        EXPECT_NEAR (b.b1, b.a1, 1.0e-12);
        EXPECT_NEAR (b.b2, b.a2, 1.0e-12);

        for (double x : { 0.3, -1.0, 0.5, 0.0, 0.8 })
            EXPECT_NEAR (b.process (x), x, 1.0e-12);
    }
}

TEST (Biquad, PeakingAndShelfGains)
{
    Biquad peak;
    designPeaking (peak, 44100.0, 1000.0, 1.0, 20.0);
    // 20 dB is ×10 at the centre frequency, and about ×1 at 20 Hz. The sineResponse check reads y,
    // the last output, and must agree with the analytic gain within 0.05.
    EXPECT_NEAR (biquadGain (peak, 1000.0, 44100.0), 10.0, 1.0e-6);
    EXPECT_NEAR (biquadGain (peak, 20.0, 44100.0), 1.0, 0.01);
    EXPECT_NEAR (sineResponse (
                     peak, [] (auto& b) { return b.y; }, 1000.0, 44100.0),
                 10.0, 0.05);

    Biquad low, high;
    designLowShelf (low, 48000.0, 500.0, 0.707, -12.0);
    designHighShelf (high, 48000.0, 500.0, 0.707, 12.0);
    // -12 dB is ×0.2512. The low shelf cuts below 500 Hz and the high shelf boosts above it by the
    // inverse, 3.98.
    const double minus12 = std::pow (10.0, -12.0 / 20.0);
    EXPECT_NEAR (biquadGain (low, 10.0, 48000.0), minus12, 1.0e-3);
    EXPECT_NEAR (biquadGain (low, 20000.0, 48000.0), 1.0, 1.0e-2);
    EXPECT_NEAR (biquadGain (high, 20000.0, 48000.0), 1.0 / minus12, 1.0e-2);
    EXPECT_NEAR (biquadGain (high, 10.0, 48000.0), 1.0, 1.0e-3);
    // Half the gain (in dB) at the corner.
    EXPECT_NEAR (biquadGain (low, 500.0, 48000.0), std::pow (10.0, -6.0 / 20.0), 1.0e-3);
}

TEST (Biquad, FrequencyAboveNyquistAndBadStateStayFinite)
{
    Biquad b;
    // 22000 Hz is above the Nyquist frequency of 11025 Hz, yet every coefficient stays finite.
    designPeaking (b, 22050.0, 22000.0, 0.5, 12.0);
    for (double c : { b.b0, b.b1, b.b2, b.a1, b.a2 })
        EXPECT_TRUE (std::isfinite (c));

    // A NaN input outputs 0 and clears the input history, so the next sample is finite again.
    EXPECT_EQ (b.process (std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ (b.x1, 0.0);
    EXPECT_TRUE (std::isfinite (b.process (1.0)));

    b.process (0.5);
    // reset clears every state field but keeps the design, so b0 stays nonzero.
    b.reset();
    EXPECT_EQ (b.x1 + b.x2 + b.y1 + b.y2 + b.y, 0.0);
    EXPECT_NE (b.b0, 0.0);
}

// --- One-pole smoother ---

TEST (OnePoleSmoother, CoefficientExtremesAndGlide)
{
    const float input[] = { 1.0f, 2.0f, 3.0f };
    float out[3];

    // The first member weights the input: 0 holds the state at 0.25, while 1 copies each input.
    OnePoleSmoother hold{ 0.0f, 0.25f, 44100.0f };
    hold.process (input, out, 3);
    EXPECT_EQ (out[0], 0.25f);
    EXPECT_EQ (out[2], 0.25f);

    OnePoleSmoother copy{ 1.0f, 0.25f, 44100.0f };
    copy.process (input, out, 3);
    EXPECT_EQ (out[0], 1.0f);
    EXPECT_EQ (out[2], 3.0f);

    // In place, 40 ms glide: after 1 / (8 pi) s the state has covered 1 - 1/e of a step.
    for (float rate : { 22050.0f, 48000.0f, 192000.0f })
    {
        OnePoleSmoother s;
        s.prepare (rate);
        std::vector<float> buffer ((size_t)std::lround (rate / (8.0 * pi)), 1.0f);
        s.process (buffer.data(), buffer.data(), (int)buffer.size());
        EXPECT_NEAR (buffer.back(), 1.0f - std::exp (-1.0f), 2.0e-3f) << rate;
    }
}

// A single-precision glide would stall a few thousand units in the last place short of its target
// (a 0.5 s delay at 0.500057 s, 12 bits at 11.9992); both ways of stepping land on it exactly.
TEST (OnePoleSmoother, ReachesItsTargetExactly)
{
    const struct
    {
        float rate, from, to;
    } cases[] = { { 48000.0f, 2.0f, 0.5f },
                  { 192000.0f, 0.0f, 0.5f },
                  { 44100.0f, 1.0f, 12.0f },
                  { 22050.0f, 0.3f, -0.7f },
                  { 96000.0f, 1000.0f, 22050.0f } };
    // One second is about 25 time constants, leaving e^-25 ≈ 1.4e-11 of the step, well below float
    // precision. The test still demands exact equality, for the block path and for next() alike.
    for (const auto& c : cases)
    {
        OnePoleSmoother block, single;
        block.prepare (c.rate);
        single.prepare (c.rate);
        // Both smoothers start from the same state so that the block path and the per-sample path
        // are compared on equal terms.
        block.state = single.state = c.from;

        std::vector<float> buffer ((size_t)c.rate, c.to); // a second: 25 time constants
        block.process (buffer.data(), buffer.data(), (int)buffer.size());
        EXPECT_EQ (buffer.back(), c.to) << c.rate << " Hz to " << c.to;
        EXPECT_EQ (block.state, c.to);

        for (size_t i = 0; i < buffer.size(); ++i)
            single.next (c.to);
        EXPECT_EQ (single.state, c.to) << c.rate << " Hz to " << c.to;
    }
}

// --- Sine table and LFO ---

TEST (SineTable, MatchesSineAcrossOnePeriod)
{
    SineTable t;
    // The scale equals 1024/(2π) to the tested precision.
    EXPECT_NEAR (t.indexScale, 162.97466f, 1.0e-4f);
    for (int i = 0; i <= 1000; ++i)
    {
        // 1001 angles cover the whole period, both ends included, each within 2e-5 of the
        // library's sine and cosine.
        const float phi = (float)(2.0 * pi * i / 1000.0);
        ASSERT_NEAR (t.sin (phi), std::sin (phi), 2.0e-5f) << phi;
        ASSERT_NEAR (t.cos (phi), std::cos (phi), 2.0e-5f) << phi;
    }
}

TEST (Lfo, RateAndRange)
{
    constexpr float rate = 48000.0f;
    Lfo lfo;
    lfo.prepare (rate);

    // A constant rate completes its cycles: count upward zero crossings over one second.
    std::vector<float> hz (4800, 3.0f), out (4800);
    int crossings = 0;
    float previous = 0.0f, lo = 1.0f, hi = -1.0f;
    for (int block = 0; block < 10; ++block)
    {
        lfo.process (hz.data(), out.data(), 4800);
        for (float v : out)
        {
            crossings += (previous < 0.0f && v >= 0.0f) ? 1 : 0;
            previous = v;
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
    }
    EXPECT_EQ (crossings, 3);
    EXPECT_NEAR (lo, -1.0f, 1.0e-4f);
    EXPECT_NEAR (hi, 1.0f, 1.0e-4f);
    // After three whole cycles the phase sits at the wrap, just above 0 or just below 1, so either
    // side is accepted.
    EXPECT_NEAR (std::min (lfo.phase, 1.0f - lfo.phase), 0.0f, 1.0e-3f);
}

TEST (Lfo, ZeroRateIsConstantAtItsOffset)
{
    Lfo lfo;
    lfo.prepare (44100.0f);
    // The offset is in cycles: 0.25 at a rate of 0 holds the output at the sine's peak of 1.
    lfo.phaseOffset = 0.25f;
    std::vector<float> hz (64, 0.0f), out (64);
    lfo.process (hz.data(), out.data(), 64);
    for (float v : out)
        ASSERT_NEAR (v, 1.0f, 1.0e-5f);
}

// --- Delay line ---

TEST (DelayLine, ReadsAtZeroOneFractionalAndMaximumDelay)
{
    // 0.01 s at 1000 Hz gives 10 samples of reach.
    DelayLine line (0.01f);
    line.prepare (1000.0f); // 10 samples of history
    ASSERT_EQ (line.maxDelaySamples(), 10);

    // Write a ramp 1, 2, ..., 30 so every sample is distinct and the ring has wrapped.
    float atZero = 0, atOne = 0, atHalf = 0, atMax = 0, beyondMax = 0, tiny = 0;
    // Each read comes after its write and before advance, so a delay of 0 returns the sample just
    // written.
    for (int n = 1; n <= 30; ++n)
    {
        line.write ((float)n);
        atZero = line.read (0.0);
        atOne = line.read (1.0);
        atHalf = line.read (0.5);
        atMax = line.read (10.0);
        beyondMax = line.read (1.0e9);
        tiny = line.read (1.0e-6);
        line.advance();
    }
    // After writing 30: delay 0 gives 30, delay 1 gives 29, and delay 10 gives 20. A delay of 1e9
    // is limited to 10, and 0.5 falls between 29 and 30.
    EXPECT_EQ (atZero, 30.0f);
    EXPECT_EQ (atOne, 29.0f);
    EXPECT_FLOAT_EQ (atMax, 20.0f); // the oldest sample in reach, not the newest
    EXPECT_FLOAT_EQ (beyondMax, 20.0f);
    EXPECT_GT (atHalf, 29.0f);
    EXPECT_LT (atHalf, 30.0f);
    EXPECT_NEAR (tiny, 30.0f, 1.0e-4f); // never pulls in the oldest sample
}

TEST (DelayLine, SubSampleDelayInterpolatesBetweenPreviousAndCurrent)
{
    // 1 s at 100 Hz. The impulse arrives on the last write, so a delay of 0.5 must blend it with
    // the 0 before it.
    DelayLine line (1.0f);
    line.prepare (100.0f);
    const float impulse[] = { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
    float out = 0.0f;
    for (float x : impulse)
    {
        line.write (x);
        out = line.read (0.5);
        line.advance();
    }
    // Between the previous input (0) and the current one (1), with no sample beyond the current.
    EXPECT_GT (out, 0.0f);
    EXPECT_LT (out, 1.0f);
}

TEST (DelayLine, PrepareResetsPositionsAndUnpreparedLineIsSilent)
{
    DelayLine line (1.0f);
    // Before prepare, writes are dropped and reads return 0.
    line.write (1.0f);
    EXPECT_EQ (line.read (0.0), 0.0f);

    line.prepare (48000.0f);
    for (int i = 0; i < 40000; ++i)
    {
        line.write (1.0f);
        line.advance();
    }
    // Set only so that the next prepare can be seen clearing it.
    line.lastOutput = 3.0f;

    // Re-preparing at a lower rate rebuilds the ring: the 40000 earlier ones are gone, and the
    // reach becomes 22050 samples.
    line.prepare (22050.0f); // shorter ring
    EXPECT_EQ (line.writeIndex, 0);
    EXPECT_EQ (line.lastOutput, 0.0f);
    EXPECT_EQ (line.read (1000.0), 0.0f);
    EXPECT_EQ (line.maxDelaySamples(), 22050);

    // A rate of 0 leaves the line unprepared, and it is silent again.
    line.prepare (0.0f);
    EXPECT_FALSE (line.isPrepared());
    line.write (1.0f);
    line.advance();
    EXPECT_EQ (line.read (0.0), 0.0f);
}

TEST (DelayLine, RingReadWrapsAndInterpolatesInterleavedFrames)
{
    // Two channels, four frames: channel 1 holds 10 * frame.
    const float ring[] = { 0, 0, 1, 10, 2, 20, 3, 30 };
    EXPECT_FLOAT_EQ (readRingCubic (ring, 4, 2.0, 2, 1), 20.0f);
    EXPECT_FLOAT_EQ (readRingCubic (ring, 4, 1.5, 2, 1), 15.0f); // linear data stays linear
    EXPECT_TRUE (std::isfinite (readRingCubic (ring, 4, 3.75, 2, 0)));
    EXPECT_FLOAT_EQ (readRingCubic (ring, 4, -1.0, 2, 1), 30.0f); // wraps
}

TEST (ZeroedFloats, ShortAndLongBlocksStartAtZeroEveryTime)
{
    // Blocks of at least mappedFromBytes count toward mappedBytes(). The sizes tested are 1 float,
    // 1000, one below the threshold, exactly at it, and 3,000,001.
    constexpr size_t mappedFrom = ZeroedFloats::mappedFromBytes / sizeof (float);
    for (const size_t n : { (size_t)1, (size_t)1000, mappedFrom - 1, mappedFrom, (size_t)3000001 })
    {
        const size_t mappedBefore = ZeroedFloats::mappedBytes();
        ZeroedFloats block;
        // The second round reallocates over a block filled with -1.5. It must read zeros again,
        // and the mapped total must not grow, so the first mapping is released.
        for (int round = 0; round < 2; ++round)
        {
            ASSERT_TRUE (block.allocate (n)) << n;
            ASSERT_EQ (block.size(), n);
            EXPECT_EQ (ZeroedFloats::mappedBytes() - mappedBefore, n >= mappedFrom ? n * sizeof (float) : 0) << n;
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ (block[i], 0.0f) << n << " at " << i << ", round " << round;
            std::fill (block.get(), block.get() + n, -1.5f); // the next allocation starts at zero again
        }

        // Moving transfers the data and leaves the source null with size 0.
        ZeroedFloats moved (std::move (block));
        EXPECT_TRUE (block == nullptr);
        EXPECT_EQ (block.size(), 0u);
        ASSERT_EQ (moved.size(), n);
        EXPECT_EQ (moved[n - 1], -1.5f);

        block = std::move (moved);
        EXPECT_EQ (block[0], -1.5f);
        block.reset();
        EXPECT_TRUE (block == nullptr);
        // After reset, the mapped total returns to its value from before the block existed.
        EXPECT_EQ (ZeroedFloats::mappedBytes(), mappedBefore) << n;
    }
}

TEST (ZeroedFloats, EmptyOrImpossibleRequestsHoldNothing)
{
    ZeroedFloats block;
    ASSERT_TRUE (block.allocate (10));
    // A failed request also releases the block held before it, here 10 floats, leaving it null.
    for (const size_t n : { (size_t)0, SIZE_MAX, SIZE_MAX / 2, (size_t)1 << 60 })
    {
        EXPECT_FALSE (block.allocate (n)) << n;
        EXPECT_TRUE (block == nullptr) << n;
        EXPECT_EQ (block.size(), 0u) << n;
    }
}

TEST (ZeroedFloats, ABatchSettlesOnlyTheBlocksStillHeld)
{
    // 2^20 floats × 4 bytes = 4 MiB per block.
    constexpr size_t n = 1 << 20; // 4 MB: mapped
    ZeroedFloats before, kept, dropped, inner, moved;
    ASSERT_TRUE (before.allocate (n));
    {
        const ZeroedFloats::Batch batch;
        ASSERT_TRUE (kept.allocate (n));
        ASSERT_TRUE (dropped.allocate (n));
        {
            const ZeroedFloats::Batch nested;
            ASSERT_TRUE (inner.allocate (n));
            before.reset(); // held before either batch: neither noted it
            kept.reset();   // noted by the outer batch: forgotten there
            ASSERT_TRUE (kept.allocate (10));
            // settle on the inner batch, while inner is still mapped and kept now holds a small
            // 10-float block.
            nested.settle();
        }
        dropped.reset(); // reallocating or freeing a noted block makes the batch forget it
        moved = std::move (inner);
        batch.settle(); // reads only what is still mapped: a forgotten block would crash here
    }
    // inner, noted by the nested batch, was moved out and still reads zero. kept's 10-float
    // replacement reads zero too.
    EXPECT_EQ (moved[n - 1], 0.0f);
    EXPECT_EQ (kept[9], 0.0f);
}

#if defined(__linux__)
// The audio thread must find every page of a line its own: mincore lists the pages in memory.
TEST (ZeroedFloats, EveryPageIsResidentOnceAllocated)
{
    // The range starts at the page holding the first float. The page count is rounded up, so a
    // partly used last page is included.
    const auto page = (std::uintptr_t)sysconf (_SC_PAGESIZE);
    for (const size_t n : { (size_t)1000, ZeroedFloats::mappedFromBytes / sizeof (float), (size_t)3000001 })
    {
        ZeroedFloats block;
        ASSERT_TRUE (block.allocate (n));
        const auto first = reinterpret_cast<std::uintptr_t> (block.get()) / page * page;
        const auto end = reinterpret_cast<std::uintptr_t> (block.get() + n);
        std::vector<unsigned char> inMemory ((end - first + page - 1) / page);
        ASSERT_EQ (mincore (reinterpret_cast<void*> (first), end - first, inMemory.data()), 0);
        // Bit 0 of each mincore entry marks a resident page, and every page in the range must have
        // it set.
        EXPECT_EQ (std::count_if (inMemory.begin(), inMemory.end(), [] (unsigned char c) { return (c & 1) != 0; }),
                   (std::ptrdiff_t)inMemory.size())
            << n;
    }
}
#endif
