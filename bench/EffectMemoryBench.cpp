// What choosing an effect type costs each thread, per type at 48 and 192 kHz, in slot 1 of a processor
// prepared for blocks of 512 with the slot's three parameters at their maximum (the longest delays, the
// most taps):
//  - the time is that of choosing the type on the message thread, after the heap has handed its free
//    pages back to the system, as in a host's first choice;
//  - bytes_per_slot is the memory the slot then holds (the heap's growth and the lines' mapped pages);
//  - block_worst_ms and block_mean_ms are the audio thread's worst and mean processBlock in the first
//    second after the change (wall clock), block_worst_cpu_ms the worst in the thread's own CPU time,
//    which a loaded machine's preemption leaves out, and block_first_cpu_ms the first block's;
//    block_first_faults and block_worst_faults count the page faults of the first block and of the block
//    with the most (a steadier figure than the times on a busy machine);
//    steady_worst_cpu_ms is the worst in the thread's CPU time over a second once every line has been
//    written through (after 16 s, the longest line), for comparison; block_budget_ms is a block's length;
//  - release_ms is the message thread's time of choosing OFF after those 17 s, the old lines freed.

#include "BenchProcessor.h"

#include "effects/dsp/ZeroedFloats.h"

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
using zelt::bench::BenchProcessor;
constexpr int blockSize = 512;

/** Bytes in use on the heap, the large blocks mapped on their own included, and the lines' pages. */
double heldBytes()
{
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd + quarn::ZeroedFloats::mappedBytes());
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) * 1.0e3 + static_cast<double> (t.tv_nsec) * 1.0e-6;
}

double threadPageFaults()
{
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    return static_cast<double> (usage.ru_minflt + usage.ru_majflt);
}

double wallMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

void effectMemory (benchmark::State& state)
{
    const int type = static_cast<int> (state.range (0));
    const auto rate = static_cast<double> (state.range (1));
    state.SetLabel (quarn::effectNames()[type].toStdString());

    BenchProcessor bench (rate, blockSize);
    bench.setSlot (0, quarn::off, 1.0f, 1.0f, 1.0f);
    auto& slot = bench.processor->getEffect (0);
    const int blocksPerSecond = static_cast<int> (std::ceil (rate / blockSize));
    constexpr int longestLineSeconds = 16;

    double bytes = 0.0, worst = 0.0, worstCpu = 0.0, firstCpu = 0.0, mean = 0.0, steadyCpu = 0.0, release = 0.0;
    double firstFaults = 0.0, worstFaults = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        slot.setType (quarn::off);
        malloc_trim (0);
        const double before = heldBytes();
        state.ResumeTiming();

        slot.setType (type);

        state.PauseTiming();
        bytes = heldBytes() - before;

        double sum = 0.0;
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            const double start = wallMs(), startCpu = threadCpuMs(), startFaults = threadPageFaults();
            bench.processOneBlock();
            const double took = wallMs() - start, tookCpu = threadCpuMs() - startCpu;
            const double faults = threadPageFaults() - startFaults;
            worstFaults = std::max (worstFaults, faults);
            sum += took;
            worst = std::max (worst, took);
            worstCpu = std::max (worstCpu, tookCpu);
            if (b == 0)
            {
                firstCpu = std::max (firstCpu, tookCpu);
                firstFaults = std::max (firstFaults, faults);
            }
        }
        mean = std::max (mean, sum / blocksPerSecond);

        for (int b = blocksPerSecond; b < longestLineSeconds * blocksPerSecond; ++b)
            bench.processOneBlock();
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            const double startCpu = threadCpuMs();
            bench.processOneBlock();
            steadyCpu = std::max (steadyCpu, threadCpuMs() - startCpu);
        }

        const double releaseStart = wallMs();
        slot.setType (quarn::off);
        release = std::max (release, wallMs() - releaseStart);
        state.ResumeTiming();
    }
    state.counters["bytes_per_slot"] = bytes;
    state.counters["block_worst_ms"] = worst;
    state.counters["block_worst_cpu_ms"] = worstCpu;
    state.counters["block_first_cpu_ms"] = firstCpu;
    state.counters["block_first_faults"] = firstFaults;
    state.counters["block_worst_faults"] = worstFaults;
    state.counters["block_mean_ms"] = mean;
    state.counters["steady_worst_cpu_ms"] = steadyCpu;
    state.counters["block_budget_ms"] = 1.0e3 * blockSize / rate;
    state.counters["release_ms"] = release;
}
} // namespace

BENCHMARK (effectMemory)
    ->ArgsProduct ({ benchmark::CreateDenseRange (1, quarn::numEffectTypes - 1, 1), { 48000, 192000 } })
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);
