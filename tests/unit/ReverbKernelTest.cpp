// The reverb kernel on its own, beside the double-precision kernel it replaced: the paths the slot's
// precision runs do not reach (one channel, rates where the lines are too short for chunks, rooms and
// pre-delays at their ends, decays that are not numbers, a second prepare in the middle of a stream),
// and its own handling of denormals.

#include "effects/Reverb.h"
#include "reference/ReverbReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
struct Setting
{
    const char* name;
    float rate;
    bool stereo;
    int size;
    float preDelaySeconds, damping;
    int largestBlock;
    float secondRate; ///< the rate of a second prepare half-way, or 0 for none
};

/** Feeds both kernels half a second of the same noise in blocks of random lengths, with a decay that
    glides and now and then is not a number, and returns the difference over the reference's level, in dB. */
double differenceDb (const Setting& s)
{
    quarn::reference::Reverb reference;
    quarn::Reverb candidate (quarn::Reverb::largestSize);
    EXPECT_TRUE (reference.prepare (s.rate));
    EXPECT_TRUE (candidate.prepare (s.rate));

    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_int_distribution<int> blockLength (1, s.largestBlock);
    const auto total = (long long)(0.5 * s.rate);

    std::vector<float> inL (8192), inR (8192), decay (8192), refL (8192), refR (8192), outL (8192), outR (8192);
    double signal = 0.0, error = 0.0;
    bool preparedAgain = false;
    for (long long done = 0; done < total;)
    {
        if (s.secondRate > 0.0f && !preparedAgain && done > total / 2)
        {
            EXPECT_TRUE (reference.prepare (s.secondRate));
            EXPECT_TRUE (candidate.prepare (s.secondRate));
            preparedAgain = true;
        }

        const int n = (int)std::min<long long> (blockLength (random), total - done);
        for (size_t i = 0; i < (size_t)n; ++i)
        {
            inL[i] = noise (random);
            inR[i] = noise (random);
            const auto t = (double)(done + (long long)i) / s.rate;
            decay[i] = (float)(0.6 + 0.35 * std::sin (t));
        }
        if (n > 3)
        {
            decay[1] = std::numeric_limits<float>::quiet_NaN();
            decay[2] = std::numeric_limits<float>::infinity();
            decay[3] = 7.0f;
        }

        float* r = s.stereo ? refR.data() : nullptr;
        float* o = s.stereo ? outR.data() : nullptr;
        const float* right = s.stereo ? inR.data() : nullptr;
        reference.process (inL.data(), right, s.preDelaySeconds, s.size, decay.data(), s.damping, refL.data(), r, n);
        candidate.process (inL.data(), right, s.preDelaySeconds, s.size, decay.data(), s.damping, outL.data(), o, n);

        for (size_t i = 0; i < (size_t)n; ++i)
        {
            signal += (double)refL[i] * refL[i];
            error += ((double)outL[i] - refL[i]) * ((double)outL[i] - refL[i]);
            if (s.stereo)
            {
                signal += (double)refR[i] * refR[i];
                error += ((double)outR[i] - refR[i]) * ((double)outR[i] - refR[i]);
            }
        }
        done += n;
    }

    EXPECT_GT (signal, 0.0);
    return error > 0.0 ? 10.0 * std::log10 (error / signal) : -400.0;
}
} // namespace

TEST (ReverbKernel, FollowsItsReferenceOnThePathsTheSlotRarelyTakes)
{
    const Setting settings[] = {
        { "one channel", 48000.0f, false, 7, 0.1f, 0.0f, 8192, 0.0f },
        { "lines shorter than a chunk", 500.0f, true, 7, 0.0f, 0.0f, 64, 0.0f },
        { "chunks of a few samples", 1000.0f, true, 3, 0.01f, 0.5f, 64, 0.0f },
        { "smallest room, darkest", 22050.0f, true, 0, 0.0f, -1.0f, 8192, 0.0f },
        { "largest room, longest pre-delay", 384000.0f, true, 7, 0.25f, 1.0f, 8192, 0.0f },
        { "a second prepare at another rate", 48000.0f, true, 5, 0.05f, 0.3f, 700, 96000.0f },
        { "single samples", 44100.0f, true, 3, 0.02f, -0.3f, 1, 0.0f },
    };

    for (const auto& s : settings)
        EXPECT_LE (differenceDb (s), -90.0) << s.name;
}

TEST (ReverbKernel, TailsFadeWithoutDenormalsAndTheCallersFlagsStay)
{
#if defined(__SSE__) || defined(__x86_64__)
    const unsigned int callerFlags = _mm_getcsr() & ~0x8040u; // denormals kept, as a host may leave them
    _mm_setcsr (callerFlags);
#endif

    quarn::Reverb reverb (3);
    ASSERT_TRUE (reverb.prepare (48000.0f));
    std::vector<float> in (4800), decay (in.size(), 0.05f), left (in.size()), right (in.size());
    std::mt19937 random (9);
    std::uniform_real_distribution<float> noise (-10.0f, 10.0f);
    for (auto& x : in)
        x = noise (random);
    reverb.process (in.data(), in.data(), 0.0f, 3, decay.data(), 0.0f, left.data(), right.data(), (int)in.size());

    // The tail falls through the whole range of floats within the first few seconds.
    std::fill (in.begin(), in.end(), 0.0f);
    for (int block = 0; block < 100; ++block) // 10 s
    {
        reverb.process (in.data(), in.data(), 0.0f, 3, decay.data(), 0.0f, left.data(), right.data(), (int)in.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            ASSERT_NE (std::fpclassify (left[i]), FP_SUBNORMAL) << block;
            ASSERT_NE (std::fpclassify (right[i]), FP_SUBNORMAL) << block;
        }
    }
    EXPECT_LT (std::abs (left.back()), 1.0e-30f);
    EXPECT_LT (std::abs (right.back()), 1.0e-30f);

#if defined(__SSE__) || defined(__x86_64__)
    constexpr unsigned int exceptionFlags = 0x3fu; // set by any arithmetic, the kernel's or the test's
    EXPECT_EQ (_mm_getcsr() & ~exceptionFlags, callerFlags & ~exceptionFlags);
#endif
}
