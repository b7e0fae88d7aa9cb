// The stereo delays' lines: their span, their shortest delays against the double-precision model, and
// dying echoes that never leave denormals behind.

#include "SlotRender.h"

#include "effects/EffectParameters.h"
#include "effects/StereoDelay.h"
#include "reference/StereoDelayReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define ZELT_TEST_MXCSR 1
#endif

using namespace quarn;
using namespace zelt::test;

namespace
{
/** Delays (seconds) gliding between lo and hi on a slow sine, one pair of buffers per side. */
struct GlidingDelays
{
    std::vector<float> left, right;

    GlidingDelays (size_t n, double rate, double lo, double hi) : left (n), right (n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double)i / rate;
            left[i] = (float)(lo + (hi - lo) * (0.5 + 0.5 * std::sin (2.0 * M_PI * 0.7 * t)));
            right[i] = (float)(lo + (hi - lo) * (0.5 + 0.5 * std::cos (2.0 * M_PI * 0.4 * t)));
        }
    }
};

/** Runs a delay over the signal in blocks of 300 samples; a mono run leaves the right output silent. */
template <typename Delay>
Stereo runDelay (Delay& delay, const Stereo& in, int mode, const GlidingDelays& times,
                 const std::vector<float>& feedback, bool mono = false)
{
    Stereo out (in.size());
    for (size_t start = 0; start < in.size(); start += 300)
    {
        const int n = (int)std::min<size_t> (300, in.size() - start);
        delay.process (in.left.data() + start, mono ? nullptr : in.right.data() + start, mode,
                       times.left.data() + start, times.right.data() + start, feedback.data() + start,
                       out.left.data() + start, mono ? nullptr : out.right.data() + start, n);
    }
    return out;
}

double differenceDb (const Stereo& a, const Stereo& reference)
{
    double signal = 0.0, error = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        signal += (double)reference.left[i] * reference.left[i] + (double)reference.right[i] * reference.right[i];
        const double dl = (double)a.left[i] - reference.left[i], dr = (double)a.right[i] - reference.right[i];
        error += dl * dl + dr * dr;
    }
    return error > 0.0 ? 10.0 * std::log10 (error / signal) : -400.0;
}
} // namespace

// FREE DELAY's lines hold its longest time, 2 s: within it they sound exactly as lines of 8 s would, a
// longer request reads 2 s back, and they take a quarter of the memory.
TEST (StereoDelayLines, ALineOfTwoSecondsSoundsAsOneOfEight)
{
    const double rate = 48000.0;
    const size_t n = (size_t)(3.0 * rate);
    const float span = freeDelaySeconds (1.0f);
    StereoDelay shortLines (span), longLines;
    ASSERT_TRUE (shortLines.prepare ((float)rate));
    ASSERT_TRUE (longLines.prepare ((float)rate));
    EXPECT_LT (shortLines.bytesAllocated(), longLines.bytesAllocated() / 3.9);
    EXPECT_LT (longLines.bytesAllocated(), (size_t)(8.0 * rate * sizeof (float) * 2.0) + 100);

    const auto noise = whiteNoise (n);
    const GlidingDelays times (n, rate, 0.005, span);
    const std::vector<float> feedback (n, 0.7f);
    for (int mode : { 0, 1, 2 })
    {
        const auto a = runDelay (shortLines, noise, mode, times, feedback);
        const auto b = runDelay (longLines, noise, mode, times, feedback);
        EXPECT_EQ (a.left, b.left) << "mode " << mode;
        EXPECT_EQ (a.right, b.right) << "mode " << mode;
    }

    StereoDelay fresh (span);
    ASSERT_TRUE (fresh.prepare ((float)rate));
    const auto in = impulse ((size_t)(2.2 * rate), 1.0f, 1.0f);
    const GlidingDelays beyond (in.size(), rate, 5.0, 5.0);
    const auto out = runDelay (fresh, in, 0, beyond, std::vector<float> (in.size(), 0.0f));
    const auto echo = measureEcho (out.left, 2.0 * rate);
    EXPECT_NEAR (echo.level, 1.0, 1.0e-6);
    EXPECT_NEAR (echo.position, 2.0 * rate, 0.01);
}

// The read position is placed to a small fraction of a sample even 8 s back at 192 kHz, where single
// precision would only resolve an eighth of one.
TEST (StereoDelayLines, LongestDelaysArePlacedPreciselyAtHighRates)
{
    const double rate = 192000.0;
    for (const float seconds : { 7.99999f, 5.4321f })
    {
        StereoDelay delay;
        ASSERT_TRUE (delay.prepare ((float)rate));
        const double position = (double)seconds * rate;
        const auto in = impulse ((size_t)position + 100, 1.0f, 1.0f);
        const GlidingDelays times (in.size(), rate, seconds, seconds);
        const auto out = runDelay (delay, in, 0, times, std::vector<float> (in.size(), 0.0f));
        const auto echo = measureEcho (out.right, position);
        EXPECT_NEAR (echo.level, 1.0, 1.0e-5) << seconds;
        EXPECT_NEAR (echo.position, position, 0.005) << seconds;
    }
}

// Delays down to 1 ms at low rates, where a chunk is only a few samples long or the delay is under three
// samples, follow the double-precision model as closely as long delays do.
TEST (StereoDelayLines, ShortestDelaysFollowTheDoublePrecisionModel)
{
    for (double rate : { 22050.0, 4000.0, 1500.0 })
        for (int mode : { 0, 1, 2, -1 }) // -1: the left side alone
        {
            const size_t n = (size_t)(2.0 * rate);
            const auto noise = whiteNoise (n);
            const GlidingDelays times (n, rate, 0.001, 0.004);
            const std::vector<float> feedback (n, 0.8f);

            StereoDelay delay;
            reference::StereoDelay model;
            ASSERT_TRUE (delay.prepare ((float)rate));
            ASSERT_TRUE (model.prepare ((float)rate));
            const auto a = runDelay (delay, noise, std::max (mode, 0), times, feedback, mode < 0);
            const auto b = runDelay (model, noise, std::max (mode, 0), times, feedback, mode < 0);
            EXPECT_LT (differenceDb (a, b), -90.0) << rate << " Hz, mode " << mode;
        }
}

// A loud burst dies away in the loops without leaving denormals in the lines or the output, even where
// the processor does not flush them.
TEST (StereoDelayLines, DyingEchoesLeaveNoDenormals)
{
#if ZELT_TEST_MXCSR
    const unsigned int savedCsr = _mm_getcsr();
    _mm_setcsr (savedCsr & ~0x8040u); // neither flush to zero nor denormals are zero
#endif

    const double rate = 48000.0;
    const size_t burst = (size_t)(0.5 * rate), n = burst + (size_t)(10.0 * rate);
    auto in = whiteNoise (n, 1.0f);
    std::fill (in.left.begin() + (long)burst, in.left.end(), 0.0f);
    std::fill (in.right.begin() + (long)burst, in.right.end(), 0.0f);

    for (int mode : { 0, 1, 2 })
    {
        StereoDelay delay;
        ASSERT_TRUE (delay.prepare ((float)rate));
        const GlidingDelays times (n, rate, 0.002, 0.0021);
        const auto out = runDelay (delay, in, mode, times, std::vector<float> (n, 0.9f));

        const auto isDenormal = [] (float x) { return std::fpclassify (x) == FP_SUBNORMAL; };
        EXPECT_TRUE (std::none_of (out.left.begin(), out.left.end(), isDenormal)) << "mode " << mode;
        EXPECT_TRUE (std::none_of (out.right.begin(), out.right.end(), isDenormal)) << "mode " << mode;
        for (const auto* line : { &delay.lineL, &delay.lineR })
            EXPECT_TRUE (std::none_of (line->buffer.get(), line->buffer.get() + line->length, isDenormal))
                << "mode " << mode;
        EXPECT_EQ (out.left.back(), 0.0f) << "mode " << mode;
    }

#if ZELT_TEST_MXCSR
    _mm_setcsr (savedCsr);
#endif
}
