// Memory an effect slot holds for each effect type at 48 and 192 kHz: the heap growth from choosing the
// type in slot 1 of a prepared processor, reported as the counter bytes_per_slot; the time is that of
// choosing the type on the message thread.

#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace
{
/** Bytes in use on the heap, the large blocks mapped on their own included. */
double heapBytes()
{
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd);
}

void effectMemory (benchmark::State& state)
{
    const int type = static_cast<int> (state.range (0));
    const auto rate = static_cast<double> (state.range (1));
    state.SetLabel (quarn::effectNames()[type].toStdString());

    juce::ScopedJuceInitialiser_GUI juce;
    const auto root =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zelt-bench", {}, false);
    quarn::setDataRootForTesting (root);
    {
        quarn::QuarnAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, rate, 512);
        processor.prepareToPlay (rate, 512);

        double bytes = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            processor.getEffect (0).setType (quarn::off);
            const double before = heapBytes();
            state.ResumeTiming();

            processor.getEffect (0).setType (type);

            state.PauseTiming();
            bytes = heapBytes() - before;
            state.ResumeTiming();
        }
        state.counters["bytes_per_slot"] = bytes;
    }
    quarn::UserSettings::closeFiles();
    quarn::setDataRootForTesting ({});
    root.deleteRecursively();
}
} // namespace

BENCHMARK (effectMemory)
    ->ArgsProduct ({ benchmark::CreateDenseRange (1, quarn::numEffectTypes - 1, 1), { 48000, 192000 } })
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);
