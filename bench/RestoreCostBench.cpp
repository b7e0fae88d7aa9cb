// The message thread's cost of one state restore, with the real editor open at 100 % in a window on
// the (X) desktop and with no editor. The restores alternate between the default state (9 lanes)
// and one of N lanes, so that each replaces every lane. A restore is timed until the message queue
// is idle (wall time: editor_wall_ms, none_wall_ms); its CPU time on the message thread also counts
// the views' painting at the window's next refresh (editor_ms, none_ms, editor_over_none). Each
// figure is the median restore. Needs a display (run under xvfb-run).

#include "BenchProcessor.h"
#include "common/GuiTestSupport.h"
#include "common/HostWindow.h"
#include "core/HostBlock.h"
#include "editor/QuarnAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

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

/** What each restore cost: the CPU time of the restore, its messages and the repaint that follows,
    less what the same wait costs with nothing restored; and the wall time of the restore and its
    messages. */
struct Costs
{
    std::vector<double> cpuMs, wallMs;
};

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

/** Restores the two states in turn on the message thread, adding what each restore cost to costs. */
void restoreInTurn (quarn::QuarnAudioProcessor& processor, const juce::MemoryBlock (&states)[2], int restores,
                    Costs& costs)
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

    std::vector<double> idleSettles;
    for (int i = 0; i < 10; ++i)
        idleSettles.push_back (settle());
    const auto idle = median (idleSettles);

    for (int i = 0; i < restores; ++i)
    {
        const auto cpu0 = threadCpuMs();
        const auto wall0 = std::chrono::steady_clock::now();
        restore (i);
        costs.wallMs.push_back (
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - wall0).count());
        costs.cpuMs.push_back (threadCpuMs() - cpu0 + settle() - idle);
    }
}

void restoreCost (benchmark::State& state)
{
    // Rounds with no editor and with one take turns, so that a machine busy for a while weighs on
    // both; each figure is the median restore.
    constexpr int rounds = 4, restoresPerRound = 16;
    zelt::bench::BenchProcessor bench (48000.0);
    zelt::test::ignoreXErrors();
    auto& processor = *bench.processor;
    const juce::MemoryBlock states[] = { stateWithLanes (quarn::Sequencer::numDefaultLanes),
                                         stateWithLanes ((int)state.range (0)) };
    quarn::UserSettings::setGuiScale (1.0f);

    for (auto _ : state)
    {
        Costs none, withEditor;
        for (int round = 0; round < rounds; ++round)
        {
            restoreInTurn (processor, states, restoresPerRound, none);

            zelt::test::HostWindow window;
            quarn::QuarnAudioProcessorEditor editor (processor);
            window.show (editor);
            zelt::test::pumpMessages (300); // first paints, image decoding

            restoreInTurn (processor, states, restoresPerRound, withEditor);
            window.removeFromDesktop();
            window.removeChildComponent (&editor);
        }

        double wallSeconds = 0.0;
        for (auto* costs : { &none, &withEditor })
            for (auto ms : costs->wallMs)
                wallSeconds += ms / 1000.0;
        state.SetIterationTime (wallSeconds);

        const auto noneMs = median (none.cpuMs), editorMs = median (withEditor.cpuMs);
        state.counters["none_ms"] = noneMs;
        state.counters["editor_ms"] = editorMs;
        state.counters["editor_over_none"] = editorMs / noneMs;
        state.counters["none_wall_ms"] = median (none.wallMs);
        state.counters["editor_wall_ms"] = median (withEditor.wallMs);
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
