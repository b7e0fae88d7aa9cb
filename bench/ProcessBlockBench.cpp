#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"

#include <benchmark/benchmark.h>

namespace
{
void processDefault (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto root =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zelt-bench", {}, false);
    quarn::setDataRootForTesting (root);

    const int blockSize = static_cast<int> (state.range (0));
    {
        quarn::QuarnAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, 48000.0, blockSize);
        processor.prepareToPlay (48000.0, blockSize);

        juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        for (auto _ : state)
        {
            buffer.makeCopyOf (input, true);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["ns_per_sample"] =
            benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    quarn::UserSettings::closeFiles();
    quarn::setDataRootForTesting ({});
    root.deleteRecursively();
}
} // namespace

BENCHMARK (processDefault)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
