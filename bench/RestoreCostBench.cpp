// The message thread's cost of one state restore, with the real editor open at 100 % in a window on
// the (X) desktop and with no editor. The restores alternate between the default state (9 lanes)
// and one of N lanes, so that each replaces every lane. A restore is timed until the message queue
// is idle (wall time: editor_wall_ms, none_wall_ms); its CPU time on the message thread also counts
// the views' painting at the window's next refresh (editor_ms, none_ms, editor_over_none). Needs a
// display (run under xvfb-run).

#include "BenchProcessor.h"
#include "common/GuiTestSupport.h"
#include "common/HostWindow.h"
#include "core/HostBlock.h"
#include "editor/QuarnAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace
{

double threadCpuMs()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1.0e3 + (double)t.tv_nsec * 1.0e-6;
}

/** The state of a fresh processor whose sequence has been cut or extended to that many lanes. */
juce::MemoryBlock stateWithLanes (int lanes)
{
    quarn::QuarnAudioProcessor author;
    auto& sequencer = author.getSequencer();
    while (sequencer.getNumLanes() < lanes)
        sequencer.addLane();
    while (sequencer.getNumLanes() > lanes)
        sequencer.removeLane (sequencer.getLane (sequencer.getNumLanes() - 1));

    juce::MemoryBlock block;
    quarn::HostBlock::write (*author.createXml(), block);
    return block;
}

void deliverPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** Lets the window refresh twice (it paints at its next refresh what was left to repaint, and
    hears at the one after that the paint is done); the message thread's CPU time of it. */
double settle()
{
    const auto cpu0 = threadCpuMs();
    for (int i = 0; i < 2; ++i)
    {
        juce::Thread::sleep (20);
        deliverPendingMessages();
    }
    return threadCpuMs() - cpu0;
}

struct Cost
{
    double cpuMs = 0.0, wallMs = 0.0;
};

/** The mean cost of restoring the two states in turn on the message thread. The CPU time counts
    the restore, its messages and the repaint that follows, less what the same wait costs with
    nothing restored. */
Cost restoreInTurn (quarn::QuarnAudioProcessor& processor, const juce::MemoryBlock (&states)[2], int restores)
{
    const auto restore = [&] (int i)
    {
        const auto& block = states[i % 2];
        processor.setStateInformation (block.getData(), (int)block.getSize());
        deliverPendingMessages();
    };

    for (int i = 0; i < 4; ++i)
    {
        restore (i);
        settle();
    }

    double idle = 0.0;
    for (int i = 0; i < 10; ++i)
        idle += settle() / 10;

    Cost cost;
    for (int i = 0; i < restores; ++i)
    {
        const auto cpu0 = threadCpuMs();
        const auto wall0 = std::chrono::steady_clock::now();
        restore (i);
        cost.wallMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - wall0).count();
        cost.cpuMs += threadCpuMs() - cpu0 + settle() - idle;
    }
    return { cost.cpuMs / restores, cost.wallMs / restores };
}

void restoreCost (benchmark::State& state)
{
    constexpr int restores = 50;
    zelt::bench::BenchProcessor bench (48000.0);
    zelt::test::ignoreXErrors();
    auto& processor = *bench.processor;
    const juce::MemoryBlock states[] = { stateWithLanes (quarn::Sequencer::numDefaultLanes),
                                         stateWithLanes ((int)state.range (0)) };
    quarn::UserSettings::setGuiScale (1.0f);

    for (auto _ : state)
    {
        const auto none = restoreInTurn (processor, states, restores);

        zelt::test::HostWindow window;
        quarn::QuarnAudioProcessorEditor editor (processor);
        window.show (editor);
        zelt::test::pumpMessages (500); // first paints, image decoding

        const auto withEditor = restoreInTurn (processor, states, restores);
        window.removeFromDesktop();
        window.removeChildComponent (&editor);

        state.SetIterationTime ((none.wallMs + withEditor.wallMs) * restores / 1000.0);
        state.counters["none_ms"] = none.cpuMs;
        state.counters["editor_ms"] = withEditor.cpuMs;
        state.counters["editor_over_none"] = withEditor.cpuMs / none.cpuMs;
        state.counters["none_wall_ms"] = none.wallMs;
        state.counters["editor_wall_ms"] = withEditor.wallMs;
    }
}

} // namespace

BENCHMARK (restoreCost)
    ->ArgName ("lanes")
    ->Arg (1)
    ->Arg (16)
    ->Arg (64)
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
