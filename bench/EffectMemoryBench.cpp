// What changing an effect type costs each thread, in slot 1 of a processor prepared for blocks of 512 with
// the slot's three parameters at their maximum (the longest delays, the most taps). The benchmark's thread
// is the message thread and the audio thread both: it processes the blocks as a host does, under the
// callback lock, and the processor's worker does the rest.
//
// effectMemory/<type>/<rate>, every type at 48 and 192 kHz:
//  - bytes_per_slot: the memory the slot holds with the type (the heap's growth and the lines' pages);
//  - choose_ms: the message thread's time of choosing the type in the editor (chooseType), after the heap
//    has handed its free pages back to the system, as in a host's first choice; the time column shows it;
//  - sounds_after_ms: from that choice until the type sounds (its memory resident and the object swapped
//    in by the worker), blocks running in real time meanwhile;
//  - leave_ms: the message thread's time of choosing OFF in the editor afterwards;
//  - set_ms: the time of setType, as a state restore or preset load changes the type, which waits for
//    the memory on the thread that restores.
//
// firstSeconds/<type>/<rate>/<way> for BALL DOWN, BALL UP, RAIN DROP, MOD DELAY and STEREO DELAY; way 0
// chooses the type in the editor, way 1 restores a state holding it (setStateInformation):
//  - change_ms (the time column): the changing thread's time, choosing (the message thread) or restoring;
//  - sounds_after_ms: from the change until the type sounds;
//  - faults_10s, worst_10s_ms: the audio thread's page faults and its longest block (thread CPU time,
//    which a loaded machine's preemption leaves out) from the change until 10 s of audio after the type
//    sounds;
//  - cpu_10s_over_steady: its mean block over those 10 s over its mean block once every line has been
//    written through (2 s from 18 s on; 16 s is the longest line); steady_worst_ms, steady_faults: its
//    longest block and its page faults over those 2 s; block_budget_ms: the length of a block;
//  - leave_ms: the changing thread's time of leaving the type the same way (choosing OFF, or restoring a
//    state without it).

#include "BenchProcessor.h"

#include "effects/dsp/ZeroedFloats.h"

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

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

/** The audio thread's blocks: their thread CPU time and page faults, summed and worst. */
struct AudioFigures
{
    int blocks = 0;
    double cpu = 0.0, worstCpu = 0.0, faults = 0.0;

    void processBlock (BenchProcessor& bench)
    {
        const double startCpu = threadCpuMs(), startFaults = threadPageFaults();
        {
            const juce::ScopedLock lock (bench.processor->getCallbackLock());
            bench.processOneBlock();
        }
        const double took = threadCpuMs() - startCpu;
        faults += threadPageFaults() - startFaults;
        cpu += took;
        worstCpu = std::max (worstCpu, took);
        ++blocks;
    }

    double meanCpu() const { return blocks > 0 ? cpu / blocks : 0.0; }
};

/** Blocks in real time until the slot's last choice sounds (at most 30 s); returns the time from `since`. */
double processUntilItSounds (BenchProcessor& bench, quarn::MasterEffect& slot, double rate, double since,
                             AudioFigures& audio)
{
    const double blockMs = 1.0e3 * blockSize / rate;
    double due = wallMs();
    while (!slot.isEffectReady() && wallMs() - since < 30.0e3)
    {
        audio.processBlock (bench);
        due += blockMs;
        std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (std::max (0.0, due - wallMs())));
    }
    return wallMs() - since;
}

/** Slot 1 at OFF with its parameters at their maximum, no sound pending and the heap's free pages returned. */
void startFromOff (BenchProcessor& bench)
{
    bench.setSlot (0, quarn::off, 1.0f, 1.0f, 1.0f);
    bench.processor->getEffectWorker().waitUntilIdle();
    malloc_trim (0);
}

void effectMemory (benchmark::State& state)
{
    const int type = static_cast<int> (state.range (0));
    const auto rate = static_cast<double> (state.range (1));
    state.SetLabel (quarn::effectNames()[type].toStdString());

    BenchProcessor bench (rate, blockSize);
    auto& slot = bench.processor->getEffect (0);

    double bytes = 0.0, choose = 0.0, soundsAfter = 0.0, leave = 0.0, set = 0.0;
    for (auto _ : state)
    {
        startFromOff (bench);
        const double before = heldBytes();
        const double setStart = wallMs();
        slot.setType (type);
        set = std::max (set, wallMs() - setStart);
        bytes = heldBytes() - before;

        startFromOff (bench);
        const double chooseStart = wallMs();
        slot.chooseType (type);
        const double chosen = wallMs() - chooseStart;
        choose = std::max (choose, chosen);
        state.SetIterationTime (chosen * 1.0e-3);

        AudioFigures audio;
        soundsAfter = std::max (soundsAfter, processUntilItSounds (bench, slot, rate, chooseStart, audio));
        for (int b = 0; b < 10; ++b)
            audio.processBlock (bench);

        const double leaveStart = wallMs();
        slot.chooseType (quarn::off);
        leave = std::max (leave, wallMs() - leaveStart);
    }
    state.counters["bytes_per_slot"] = bytes;
    state.counters["choose_ms"] = choose;
    state.counters["sounds_after_ms"] = soundsAfter;
    state.counters["leave_ms"] = leave;
    state.counters["set_ms"] = set;
}

/** The state of a processor at the rate whose slot 1 holds the type with its parameters at their maximum. */
juce::MemoryBlock stateHolding (double rate, int type)
{
    BenchProcessor other (rate, blockSize);
    other.setSlot (0, type, 1.0f, 1.0f, 1.0f);
    juce::MemoryBlock data;
    other.processor->getStateInformation (data);
    return data;
}

void firstSeconds (benchmark::State& state)
{
    const int type = static_cast<int> (state.range (0));
    const auto rate = static_cast<double> (state.range (1));
    const bool restored = state.range (2) == 1;
    state.SetLabel (quarn::effectNames()[type].toStdString() + (restored ? ", state restored" : ", chosen"));

    const auto holding = stateHolding (rate, type);
    const auto without = stateHolding (rate, quarn::off);
    BenchProcessor bench (rate, blockSize);
    auto& slot = bench.processor->getEffect (0);
    const int blocksPerSecond = static_cast<int> (std::ceil (rate / blockSize));

    double change = 0.0, soundsAfter = 0.0, faults = 0.0, worst = 0.0, ratio = 0.0, steadyWorst = 0.0;
    double steadyFaults = 0.0, leave = 0.0;
    for (auto _ : state)
    {
        startFromOff (bench);

        AudioFigures first;
        const double changeStart = wallMs();
        if (restored)
            bench.processor->setStateInformation (holding.getData(), static_cast<int> (holding.getSize()));
        else
            slot.chooseType (type);
        const double changed = wallMs() - changeStart;
        change = std::max (change, changed);
        state.SetIterationTime (changed * 1.0e-3);

        soundsAfter = std::max (soundsAfter, processUntilItSounds (bench, slot, rate, changeStart, first));
        const int pending = first.blocks;
        while (first.blocks < pending + 10 * blocksPerSecond)
            first.processBlock (bench);

        AudioFigures between, steady;
        while (between.blocks < 8 * blocksPerSecond)
            between.processBlock (bench);
        while (steady.blocks < 2 * blocksPerSecond)
            steady.processBlock (bench);

        faults = std::max (faults, first.faults);
        worst = std::max (worst, first.worstCpu);
        ratio = std::max (ratio, first.meanCpu() / steady.meanCpu());
        steadyWorst = std::max (steadyWorst, steady.worstCpu);
        steadyFaults = std::max (steadyFaults, steady.faults);

        const double leaveStart = wallMs();
        if (restored)
            bench.processor->setStateInformation (without.getData(), static_cast<int> (without.getSize()));
        else
            slot.chooseType (quarn::off);
        leave = std::max (leave, wallMs() - leaveStart);
    }
    state.counters["sounds_after_ms"] = soundsAfter;
    state.counters["faults_10s"] = faults;
    state.counters["worst_10s_ms"] = worst;
    state.counters["cpu_10s_over_steady"] = ratio;
    state.counters["steady_worst_ms"] = steadyWorst;
    state.counters["steady_faults"] = steadyFaults;
    state.counters["block_budget_ms"] = 1.0e3 * blockSize / rate;
    state.counters["leave_ms"] = leave;
}
} // namespace

BENCHMARK (effectMemory)
    ->ArgsProduct ({ benchmark::CreateDenseRange (1, quarn::numEffectTypes - 1, 1), { 48000, 192000 } })
    ->Iterations (3)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

BENCHMARK (firstSeconds)
    ->ArgsProduct ({ { quarn::ballDown, quarn::ballUp, quarn::rainDrop, quarn::modDelay, quarn::stereoDelay },
                     { 48000, 192000 },
                     { 0, 1 } })
    ->Iterations (3)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
