// The editor's cost on the message thread while it is open and the sequencer
// plays: a real editor in a window on the (X) desktop, audio rendered in real
// time on another thread, the sequencer stepping at 1/16 so that knobs, meters
// and play positions move. Reported as the share of one core that the message
// thread spends, measured as that thread's own CPU time. Needs a display (run
// under xvfb-run).

#include "common/GuiTestSupport.h"
#include "common/HostWindow.h"
#include "common/MessageLoop.h"
#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"
#include "editor/QuarnAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace
{

// Returns the calling thread's own CPU time, so time the thread spends sleeping or waiting is not
// counted, unlike the wall-clock time.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1.0e-9;
}

using zelt::test::HostWindow;

// The parameter takes a normalised value, so the plain value is converted first.
void setParameter (juce::RangedAudioParameter* p, float value) { p->setValueNotifyingHost (p->convertTo0to1 (value)); }

void editorWhileSequencerPlays (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    zelt::test::ignoreXErrors();
    const auto root =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zelt-bench", {}, false);
    quarn::setDataRootForTesting (root);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    // The argument is a percentage, so 200 gives a GUI scale of 2.0.
    const auto scale = (float)state.range (0) / 100.0f;
    {
        quarn::QuarnAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        setParameter (processor.syncToHost, 0.0f);
        setParameter (processor.bpm, 120.0f);
        // sequencerRate is set by the index of "1/16" within noteDivisionNames, converted to the 0
        // to 1 range.
        processor.sequencerRate->setValueNotifyingHost (
            processor.sequencerRate->convertTo0to1 ((float)quarn::noteDivisionNames().indexOf ("1/16")));
        processor.setRunState (2);
        processor.setUpdateMacrosWithStepValues (true);
        quarn::UserSettings::setGuiScale (scale);

        std::atomic<bool> running{ true };
        // Simulates the audio device: noise at 0.3 of full scale, one block every 512 / 48000 ≈
        // 10.7 ms, until running is cleared.
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                juce::Random random (1);
                const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
                auto next = std::chrono::steady_clock::now();
                while (running)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.3f);
                    {
                        // Holds the processor's callback lock around processBlock, as a host does.
                        const juce::ScopedLock lock (processor.getCallbackLock());
                        processor.processBlock (buffer, midi);
                    }
                    // next advances by a fixed step from the start rather than from now, so a late
                    // block shortens the following sleep and the average rate stays real time. If
                    // next has already passed, sleep_until returns immediately.
                    next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
                    std::this_thread::sleep_until (next);
                }
            });

        {
            HostWindow window;
            quarn::QuarnAudioProcessorEditor editor (processor);
            window.show (editor);
            // Runs before the timed loop so the first paints and image decoding are not counted.
            zelt::test::pumpMessages (1000); // first paints, image decoding

            double cpu = 0.0, wall = 0.0;
            for (auto _ : state)
            {
                // Measured on the benchmark thread, which is the thread that runs the message
                // loop.
                const auto cpu0 = threadCpuSeconds();
                const auto wall0 = std::chrono::steady_clock::now();
                zelt::test::runBlockingMessageLoop (1000);
                const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - wall0).count();
                cpu += threadCpuSeconds() - cpu0;
                wall += seconds;
                state.SetIterationTime (seconds);
            }
            // CPU time over wall time summed across every iteration. For example, 0.5 s of CPU
            // over 5 s of wall time gives 10.
            state.counters["message_thread_cpu_percent"] = 100.0 * cpu / wall;
            state.counters["physical_scale"] = editor.isUsing200PercentImages() ? 2.0 : 1.0;
            window.removeFromDesktop();
        }

        // The audio thread captures the processor by reference, so it is stopped and joined here,
        // after the editor is destroyed and before the processor goes out of scope.
        running = false;
        audio.join();
    }

    quarn::UserSettings::closeFiles();
    quarn::setDataRootForTesting ({});
    root.deleteRecursively();
}

} // namespace

// Five manually timed iterations at each of the two scales, 100% and 200%.
BENCHMARK (editorWhileSequencerPlays)
    ->ArgName ("gui_scale_percent")
    ->Arg (100)
    ->Arg (200)
    ->Iterations (5)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
