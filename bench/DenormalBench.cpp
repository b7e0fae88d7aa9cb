// Whether silence after a loud passage costs more than the passage itself: for each effect type, 10 s of
// full-scale noise and then 10 s of silence, timed apart. While tails decay towards zero, arithmetic on
// numbers too small for the normal range (denormals) can cost many times its usual price.
// silence_over_noise is the ratio of the two costs (at most 1.2 is the aim). ns_per_sample is the
// silence's, per stereo sample.

#include "BenchProcessor.h"

#include <chrono>

namespace
{
using zelt::bench::BenchProcessor;
constexpr int blockSize = 512;

/** Slot 1 alone with its parameters at 0.5. Argument 2 picks the path: 0 the slot's own processing without
    flushing denormals to zero (what each kernel must cope with by itself), 1 the whole processBlock (which
    sets flush-to-zero for the block, as a host runs it). */
void silenceAfterNoise (benchmark::State& state)
{
    const int type = static_cast<int> (state.range (0));
    const bool throughProcessor = state.range (1) != 0;
    constexpr double rate = 48000.0;
    BenchProcessor bench (rate);
    auto& slot = bench.setSlotAlone (state, type);
    juce::AudioBuffer<float> buffer (2, blockSize);
    auto processBlock = [&]
    {
        if (throughProcessor)
            bench.process (buffer);
        else
            slot.process (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };

    using Clock = std::chrono::steady_clock;
    constexpr int blocks = (int)(10.0 * rate) / blockSize;
    Clock::duration noiseTime{}, silenceTime{};

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            buffer.makeCopyOf (bench.input, true);
            processBlock();
        }
        const auto t1 = Clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            processBlock();
        }
        const auto t2 = Clock::now();
        noiseTime += t1 - t0;
        silenceTime += t2 - t1;
        state.SetIterationTime (std::chrono::duration<double> (t2 - t1).count());
    }

    const double samples = static_cast<double> (state.iterations()) * blocks * blockSize;
    state.counters["ns_per_sample"] = std::chrono::duration<double, std::nano> (silenceTime).count() / samples;
    state.counters["noise_ns_per_sample"] = std::chrono::duration<double, std::nano> (noiseTime).count() / samples;
    state.counters["silence_over_noise"] =
        std::chrono::duration<double> (silenceTime).count() / std::chrono::duration<double> (noiseTime).count();
}
} // namespace

BENCHMARK (silenceAfterNoise)
    ->ArgNames ({ "type", "processBlock" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (1, quarn::numEffectTypes - 1, 1), { 0, 1 } })
    ->Iterations (2)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
