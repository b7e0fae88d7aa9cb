// The multi-tap delay against a plain sample-by-sample model of its taps: the same samples, bit for
// bit, for still and moving delays, across the rings' ends, with and without the glides' rest marks.

#include "reference/MultiTapDelay.h"
#include "effects/GlidingTapDelays.h"
#include "effects/dsp/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace quarn;

namespace
{
/** Sixteen taps in series, one sample at a time: each tap's input is written, its delay read with the
    four-point cubic read, then its line advances. */
class ModelChannel
{
public:
    explicit ModelChannel (float sampleRate) : rate (sampleRate)
    {
        DelayLine sizing (MultiTapDelay::maxSeconds);
        sizing.prepare (sampleRate);
        length = sizing.length;
        for (auto& ring : rings)
            ring.assign ((size_t)length, 0.0f);
    }

    float step (float input, int tapCount, const float* seconds, float gain)
    {
        float sum = 0.0f, previous = 0.0f;
        for (int k = 0; k < tapCount; ++k)
        {
            auto& ring = rings[(size_t)k];
            ring[(size_t)w] = k == 0 ? limitFeedback (gain * loop) + input : previous * gain;

            float s = seconds[k];
            s = std::isfinite (s) ? std::clamp (s, 0.001f, MultiTapDelay::maxSeconds) : 0.001f;
            const double d = std::max (std::min ((double)s * (double)rate, (double)(length - 2)), 2.0);
            const int d0 = (int)std::ceil (d);
            const auto at = [&] (int back) { return ring[(size_t)((w - back + length) % length)]; };
            previous = cubicInterpolate (at (d0 + 1), at (d0), at (d0 - 1), at (d0 - 2), (double)d0 - d);
            sum += previous;
        }
        loop = previous;
        w = (w + 1) % length;
        return sum;
    }

private:
    float rate;
    int length = 0, w = 0;
    float loop = 0.0f;
    std::array<std::vector<float>, MultiTapDelay::maxTaps> rings;
};

using Delays = std::function<float (int tap, int sample)>;

/** Renders noise through the delay and the model block by block (blocks of 1 to 700 samples) and
    expects the same bits. With marks, each block also tells the delay from where on each tap's delay
    holds still, as the glides do. */
void expectModel (float rate, int tapCount, int numSamples, const Delays& delayOf, bool marks)
{
    auto delay = std::make_unique<MultiTapDelay>();
    ASSERT_TRUE (delay->prepare (rate));
    ModelChannel left (rate), right (rate);

    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> inL ((size_t)numSamples), inR ((size_t)numSamples), outL (inL.size()), outR (inL.size());
    for (int i = 0; i < numSamples; ++i)
    {
        inL[(size_t)i] = noise (random);
        inR[(size_t)i] = noise (random);
    }

    std::vector<std::vector<float>> delays (MultiTapDelay::maxTaps, std::vector<float> (700));
    std::vector<const float*> buffers;
    for (auto& d : delays)
        buffers.push_back (d.data());
    std::vector<float> feedback (700, 0.8f);
    std::vector<int> restingFrom (MultiTapDelay::maxTaps);

    for (int start = 0; start < numSamples;)
    {
        const int count = std::min (1 + (int)(random() % 700), numSamples - start);
        for (int k = 0; k < MultiTapDelay::maxTaps; ++k)
        {
            auto& d = delays[(size_t)k];
            for (int i = 0; i < count; ++i)
                d[(size_t)i] = delayOf (k, start + i);
            int rest = count;
            while (rest > 0 && std::memcmp (&d[(size_t)rest - 1], &d[(size_t)count - 1], sizeof (float)) == 0)
                --rest;
            restingFrom[(size_t)k] = rest;
        }
        delay->process (inL.data() + start, inR.data() + start, tapCount, buffers.data(), feedback.data(),
                        outL.data() + start, outR.data() + start, count, marks ? restingFrom.data() : nullptr);
        start += count;
    }

    std::vector<float> seconds (MultiTapDelay::maxTaps);
    const float gain = std::pow (0.8f, 1.0f / (float)tapCount);
    for (int i = 0; i < numSamples; ++i)
    {
        for (int k = 0; k < MultiTapDelay::maxTaps; ++k)
            seconds[(size_t)k] = delayOf (k, i);
        const float l = left.step (inL[(size_t)i], tapCount, seconds.data(), gain);
        const float r = right.step (inR[(size_t)i], tapCount, seconds.data(), gain);
        ASSERT_EQ (std::memcmp (&l, &outL[(size_t)i], sizeof l), 0) << "left, sample " << i;
        ASSERT_EQ (std::memcmp (&r, &outR[(size_t)i], sizeof r), 0) << "right, sample " << i;
    }
}
} // namespace

// At 4 kHz the 8 s rings wrap after 32000 samples, so 70000 samples cross every ring's end twice.
TEST (MultiTapDelay, MatchesTheSampleBySampleModel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        int tapCount;
        Delays delayOf;
    };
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
    };

    for (const auto& c : cases)
        for (bool marks : { false, true })
        {
            SCOPED_TRACE (std::string (c.name) + (marks ? ", with rest marks" : ""));
            expectModel (4000.0f, c.tapCount, 70000, c.delayOf, marks);
        }
}

// The glides mark where each tap comes to rest; the delays from there on all equal its target.
TEST (MultiTapDelay, GlidesMarkWhereEachTapRests)
{
    GlidingTapDelays glides;
    glides.prepare (48000.0f);
    std::array<float, GlidingTapDelays::numTaps> targets{};
    for (size_t k = 0; k < targets.size(); ++k)
        targets[k] = 0.1f + 0.01f * (float)k;
    glides.render (targets.data(), 512);
    for (int k = 0; k < GlidingTapDelays::numTaps; ++k)
        EXPECT_EQ (glides.getRestingFrom()[k], 0) << k;

    targets[3] = 0.2f;
    targets[7] = 0.05f;
    bool landed = false;
    for (int block = 0; block < 400 && !landed; ++block)
    {
        glides.render (targets.data(), 512);
        for (int k = 0; k < GlidingTapDelays::numTaps; ++k)
        {
            const int rest = glides.getRestingFrom()[k];
            const float* d = glides.getBuffers()[k];
            if (k != 3 && k != 7)
            {
                EXPECT_EQ (rest, 0) << k;
            }
            for (int i = rest; i < 512; ++i)
            {
                ASSERT_EQ (d[i], targets[(size_t)k]) << "tap " << k << " sample " << i;
            }
        }
        landed = glides.getRestingFrom()[3] < 512 && glides.getRestingFrom()[7] < 512;
    }
    EXPECT_TRUE (landed);
}
