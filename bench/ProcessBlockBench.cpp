// Cost of processBlock in the default state: by block size, and with one STEREO DELAY slot while a host's
// transport stands still or plays. ns_per_sample is per stereo sample.

#include "BenchProcessor.h"

#include <chrono>

namespace
{
using zelt::bench::BenchProcessor;

void processDefault (benchmark::State& state)
{
    BenchProcessor bench (48000.0, static_cast<int> (state.range (0)));
    bench.run (state);
}

/** The default state with a STEREO DELAY in slot 1, under a host transport that is stopped (0) or plays (1),
    in blocks of 512 or 32 samples.
    The sequencer runs either way; its lanes only modulate the macro knobs, which move nothing. */
void stereoDelayWithHost (benchmark::State& state)
{
    BenchProcessor bench (48000.0, static_cast<int> (state.range (1)));
    bench.processor->getEffect (0).setType (quarn::stereoDelay);
    bench.attachPlayHead (state.range (0) != 0);
    bench.run (state);
}

/** The same two processors, stopped and playing, timed in turns of 16 blocks (of 512 or 32 samples) so that both see
   the same load on the machine; playing_over_stopped is the ratio of their costs (at most 1.1 is the aim). */
void stereoDelayPlayingOverStopped (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    BenchProcessor stopped (48000.0, blockSize), playing (48000.0, blockSize);
    stopped.processor->getEffect (0).setType (quarn::stereoDelay);
    playing.processor->getEffect (0).setType (quarn::stereoDelay);
    stopped.attachPlayHead (false);
    playing.attachPlayHead (true);

    for (int i = 0; i < 20; ++i)
    {
        stopped.processOneBlock();
        playing.processOneBlock();
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration stoppedTime{}, playingTime{};
    constexpr int turn = 16;

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < turn; ++i)
            stopped.processOneBlock();
        const auto t1 = Clock::now();
        for (int i = 0; i < turn; ++i)
            playing.processOneBlock();
        const auto t2 = Clock::now();
        stoppedTime += t1 - t0;
        playingTime += t2 - t1;
    }

    const double samples = static_cast<double> (state.iterations()) * turn * stopped.blockSize;
    state.counters["stopped_ns_per_sample"] = std::chrono::duration<double, std::nano> (stoppedTime).count() / samples;
    state.counters["playing_ns_per_sample"] = std::chrono::duration<double, std::nano> (playingTime).count() / samples;
    state.counters["playing_over_stopped"] =
        std::chrono::duration<double> (playingTime).count() / std::chrono::duration<double> (stoppedTime).count();
}
} // namespace

BENCHMARK (processDefault)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (stereoDelayWithHost)
    ->ArgNames ({ "playing", "block" })
    ->ArgsProduct ({ { 0, 1 }, { 512, 32 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (stereoDelayPlayingOverStopped)->ArgName ("block")->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
