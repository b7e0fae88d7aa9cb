// The single-precision tap chain against the double-precision multi-tap delay it replaced: the same
// echoes within 90 dB of the signal for still and moving delays, across the rings' ends, at the limits,
// with one tap, through mono blocks, and with lines cut to the delays their taps ask for; and the lines
// of RAIN DROP cut to its taps.

#include "effects/TapChain.h"
#include "reference/MultiTapDelay.h"
#include "effects/RainDrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace quarn;

namespace
{
using Delays = std::function<float (int tap, int sample)>;

struct Case
{
    const char* name;
    int tapCount;
    Delays delayOf;
    float span = TapChain::longestSeconds; ///< every tap's line
    bool monoBlocks = false;               ///< every third block left channel only
};

/** The error of the chain against the model over numSamples of noise, in dB of the model's output. */
double differenceDb (float rate, const Case& c, int numSamples)
{
    auto model = std::make_unique<MultiTapDelay>();
    auto chain = std::make_unique<TapChain>();
    TapChain::TapSeconds spans;
    spans.fill (c.span);
    EXPECT_TRUE (model->prepare (rate));
    EXPECT_TRUE (chain->prepare (rate, spans));

    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<std::vector<float>> delays (TapChain::maxTaps, std::vector<float> (700));
    std::vector<const float*> buffers;
    for (auto& d : delays)
        buffers.push_back (d.data());
    std::vector<float> feedback (700, 0.8f), inL (700), inR (700), mL (700), mR (700), tL (700), tR (700);

    double signal = 0.0, error = 0.0;
    for (int start = 0, block = 0; start < numSamples; ++block)
    {
        const int count = std::min (1 + (int)(random() % 700), numSamples - start);
        for (int i = 0; i < count; ++i)
        {
            inL[(size_t)i] = noise (random);
            inR[(size_t)i] = noise (random);
            for (int k = 0; k < TapChain::maxTaps; ++k)
                delays[(size_t)k][(size_t)i] = c.delayOf (k, start + i);
        }

        const bool mono = c.monoBlocks && block % 3 == 2;
        model->process (inL.data(), mono ? nullptr : inR.data(), c.tapCount, buffers.data(), feedback.data(), mL.data(),
                        mono ? nullptr : mR.data(), count);
        chain->process (inL.data(), mono ? nullptr : inR.data(), c.tapCount, buffers.data(), feedback.data(), tL.data(),
                        mono ? nullptr : tR.data(), count);
        for (int i = 0; i < count; ++i)
        {
            EXPECT_TRUE (std::isfinite (tL[(size_t)i]) && std::isfinite (tR[(size_t)i]));
            signal += (double)mL[(size_t)i] * mL[(size_t)i];
            error += ((double)tL[(size_t)i] - mL[(size_t)i]) * ((double)tL[(size_t)i] - mL[(size_t)i]);
            if (!mono)
            {
                signal += (double)mR[(size_t)i] * mR[(size_t)i];
                error += ((double)tR[(size_t)i] - mR[(size_t)i]) * ((double)tR[(size_t)i] - mR[(size_t)i]);
            }
        }
        start += count;
    }

    EXPECT_GT (signal, 0.0);
    return error > 0.0 ? 10.0 * std::log10 (error / signal) : -400.0;
}
} // namespace

// At 4 kHz the 8 s rings wrap after 32000 samples and the 0.5 s ones after 2000, so 70000 samples cross
// every ring's end many times.
TEST (TapChain, FollowsTheDoublePrecisionDelay)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "still fractional delays", 16, [] (int k, int) { return 0.0123f + 0.0371f * (float)k; } },
        { "moving delays", 16,
          [] (int k, int i) { return 0.05f + 0.02f * (float)k + 0.01f * std::sin (0.001f * (float)i + (float)k); } },
        { "still for a while, then moving, then still", 9,
          [] (int k, int i)
          {
              const float base = 0.02f * (float)(k + 1);
              return i < 20000 || i > 40000 ? base : base + 0.00001f * (float)(i - 20000);
          } },
        { "the limits: 8 s, beyond, 1 ms, below, NaN and infinity", 16,
          [=] (int k, int i)
          {
              const float limits[] = { 8.0f, 20.0f, 7.99999f, 0.001f, 0.0f, -1.0f, nan, inf, -inf };
              return (i / 5000) % 2 == 0 ? limits[k % 9] : 0.3f;
          } },
        { "one tap", 1, [] (int, int i) { return 0.25f + 0.1f * (float)((i / 3000) % 3); } },
        { "lines of 0.5 s, delays up to them", 16,
          [] (int k, int i) { return 0.25f + 0.24f * std::sin (0.0007f * (float)i + (float)k); }, 0.5f },
        { "lines of 0.5 s, whole delays up to them", 16, [] (int k, int) { return 0.5f - 0.03f * (float)k; }, 0.5f },
        { "mono blocks among stereo ones", 16, [] (int k, int) { return 0.0123f + 0.0371f * (float)k; },
          TapChain::longestSeconds, true },
    };

    for (const auto& c : cases)
        EXPECT_LE (differenceDb (4000.0f, c, 70000), -90.0) << c.name;
}

// A line holds its tap's span and no more; a delay beyond it reads the span, as the model's reads
// beyond 8 s read 8 s.
TEST (TapChain, LinesHoldTheirTapsSpans)
{
    TapChain chain;
    TapChain::TapSeconds spans{};
    for (size_t k = 0; k < spans.size(); ++k)
        spans[k] = 0.01f * (float)(k + 1);
    spans[3] = std::numeric_limits<float>::quiet_NaN();
    spans[4] = 100.0f;
    spans[5] = 0.0f;
    ASSERT_TRUE (chain.prepare (48000.0f, spans));

    std::size_t bytes = 0;
    for (size_t k = 0; k < spans.size(); ++k)
    {
        const int expected = k == 3 || k == 4 ? 384000 : k == 5 ? 48 : (int)(480 * (k + 1));
        EXPECT_EQ (chain.tapsL[k].maxDelaySamples(), expected) << k;
        EXPECT_EQ (chain.tapsR[k].maxDelaySamples(), expected) << k;
        bytes += 2 * (size_t)(expected + DelayLine::guardSamples) * sizeof (float);
    }
    EXPECT_EQ (chain.lineBytes(), bytes);

    // One tap of 0.01 s asked for 1 s: an impulse comes back after 480 samples.
    TapChain one;
    spans.fill (0.01f);
    ASSERT_TRUE (one.prepare (48000.0f, spans));
    std::vector<float> in (1000, 0.0f), out (1000), delay (1000, 1.0f), feedback (1000, 0.0f);
    in[0] = 1.0f;
    const float* delays[] = { delay.data() };
    one.process (in.data(), nullptr, 1, delays, feedback.data(), out.data(), nullptr, 1000);
    const auto peak = std::max_element (out.begin(), out.end()) - out.begin();
    EXPECT_EQ (peak, 480);
    EXPECT_FLOAT_EQ (out[480], 1.0f);
}

// RAIN DROP's taps ask for at most 0.1 s x (1 + 2 x factor): each line holds that and little more, a
// few megabytes at 192 kHz where lines of 8 s took two hundred.
TEST (TapChain, RainDropLinesHoldTheirTapsLongestDelays)
{
    auto rain = std::make_unique<RainDrop> (RainDrop::standardFactors());
    ASSERT_TRUE (rain->prepare (192000.0f));
    for (size_t k = 0; k < (size_t)TapChain::maxTaps; ++k)
    {
        const double longest = 192000.0 * 0.1 * (1.0 + 2.0 * rain->randomFactors[k]);
        EXPECT_GE (rain->taps.tapsL[k].maxDelaySamples(), longest) << k;
        EXPECT_LE (rain->taps.tapsL[k].maxDelaySamples(), 1.01 * longest) << k;
    }
    EXPECT_LT (rain->taps.lineBytes(), 6u << 20);
}
