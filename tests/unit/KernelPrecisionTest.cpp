// The single-precision and vectorised kernels against the double-precision kernels they replaced, kept
// in tests/reference/: over thirty seconds of stereo noise at 44.1, 48 and 192 kHz, with the slot's
// parameters at rest and moving, the difference stays 90 dB below the reference output's RMS.

#include "unit/KernelPrecisionCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace quarn::precision;

namespace
{
constexpr double boundDb = -90.0;
constexpr double seconds = 30.0;

struct Run
{
    const KernelCase* kernel;
    double rate;
    bool moving;
};

std::vector<Run> allRuns()
{
    std::vector<Run> runs;
    for (const auto& kernel : kernelCases())
        for (double rate : { 44100.0, 48000.0, 192000.0 })
            for (bool moving : { false, true })
                runs.push_back ({ &kernel, rate, moving });
    return runs;
}

/** The slot parameters of sample i: at rest on the case's values, or each sweeping most of its range on
    its own slow period, so that the kernels see gliding times, gains and frequencies. */
float parameterAt (const Run& run, int parameter, long long i)
{
    if (!run.moving)
        return run.kernel->resting[parameter];
    const double periods[] = { 7.0, 11.0, 13.0 };
    const double t = (double)i / run.rate;
    return (float)(0.5 + 0.45 * std::sin (2.0 * 3.141592653589793 * t / periods[parameter] + parameter));
}

class KernelPrecision : public ::testing::TestWithParam<Run>
{
};

TEST_P (KernelPrecision, StaysNinetyDecibelsBelowTheSignal)
{
    const auto& run = GetParam();
    auto reference = run.kernel->makeReference();
    auto candidate = run.kernel->makeCandidate();
    ASSERT_TRUE (reference->prepare (run.rate));
    ASSERT_TRUE (candidate->prepare (run.rate));

    // Block sizes vary, so that chunk and block edges fall everywhere.
    const int sizes[] = { 512, 7, 128, 1, 2048, 333, 64, 4096 };
    const auto total = (long long)(seconds * run.rate);

    std::mt19937 random (17);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> inL (4096), inR (4096), p[3], refL (4096), refR (4096), outL (4096), outR (4096);
    for (auto& buffer : p)
        buffer.resize (4096);

    double signal = 0.0, error = 0.0;
    long long done = 0;
    for (int b = 0; done < total; ++b)
    {
        const int n = (int)std::min<long long> (sizes[b % 8], total - done);
        for (int i = 0; i < n; ++i)
        {
            inL[(size_t)i] = noise (random);
            inR[(size_t)i] = noise (random);
            for (int k = 0; k < 3; ++k)
                p[k][(size_t)i] = parameterAt (run, k, done + i);
        }

        const float* params[] = { p[0].data(), p[1].data(), p[2].data() };
        reference->process (inL.data(), inR.data(), params, refL.data(), refR.data(), n);
        candidate->process (inL.data(), inR.data(), params, outL.data(), outR.data(), n);

        for (int i = 0; i < n; ++i)
        {
            ASSERT_TRUE (std::isfinite (outL[(size_t)i]) && std::isfinite (outR[(size_t)i])) << "sample " << done + i;
            signal += (double)refL[(size_t)i] * refL[(size_t)i] + (double)refR[(size_t)i] * refR[(size_t)i];
            const double dl = (double)outL[(size_t)i] - refL[(size_t)i];
            const double dr = (double)outR[(size_t)i] - refR[(size_t)i];
            error += dl * dl + dr * dr;
        }
        done += n;
    }

    ASSERT_GT (signal, 0.0) << "the reference is silent";
    const double db = error > 0.0 ? 10.0 * std::log10 (error / signal) : -400.0;
    EXPECT_LE (db, boundDb) << run.kernel->name << " at " << run.rate << " Hz, " << (run.moving ? "moving" : "resting");
    RecordProperty ("difference_db", std::to_string (db));
}

std::string runName (const ::testing::TestParamInfo<Run>& info)
{
    std::string name = info.param.kernel->name;
    for (auto& c : name)
        if (!std::isalnum ((unsigned char)c))
            c = '_';
    return name + "_" + std::to_string ((int)info.param.rate) + (info.param.moving ? "_moving" : "_resting");
}
} // namespace

INSTANTIATE_TEST_SUITE_P (ThirtySecondsOfNoise, KernelPrecision, ::testing::ValuesIn (allRuns()), runName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST (KernelPrecision);
