/*
 * Times a slot's own process call rather than processBlock, for every delay and modulation type at
 * two rates. delayModulationTypes registers each type and rate pair as arguments, and
 * delayModulationSlot builds a processor in a temporary data folder for each run, renders one
 * block, switches slot 1 to the type, then feeds the slot a rotating series of noise blocks. The
 * data root is set before the processor exists and is cleared only after the processor's scope has
 * closed.
 */
#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"

#include <benchmark/benchmark.h>

// The delay and modulation effect types, one slot on its own at 48 kHz and at 192 kHz, 512-sample
// blocks of noise, parameters resting at their defaults, in ns per stereo sample.

namespace
{
constexpr int benchBlock = 512;

void delayModulationSlot (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto root =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zelt-bench", {}, false);
    quarn::setDataRootForTesting (root);

    // range(0) is the type and range(1) the rate in Hz, in the order delayModulationTypes passes
    // them to Args.
    const int type = static_cast<int> (state.range (0));
    const double rate = static_cast<double> (state.range (1));
    {
        quarn::QuarnAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, rate, benchBlock);
        processor.prepareToPlay (rate, benchBlock);

        constexpr int noiseBlocks = 64;
        // The noise buffer holds 64 × 512 = 32768 samples per channel, so successive iterations
        // see different input.
        juce::AudioBuffer<float> noise (2, noiseBlocks * benchBlock), buffer (2, benchBlock);
        juce::Random random (1);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi); // renders the parameter buffers
        auto& slot = processor.getEffect (0);
        slot.setType (type);
        state.SetLabel (quarn::effectNames()[type].toStdString() + " " + std::to_string ((int)rate) + " Hz");

        int next = 0;
        for (auto _ : state)
        {
            // For example, the 66th iteration has next at 65, and (65 % 64) × 512 = 512 selects
            // the second block, so the start wraps round instead of running past the buffer.
            const int start = (next++ % noiseBlocks) * benchBlock;
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, noise, ch, start, benchBlock);

            slot.process (buffer.getWritePointer (0), buffer.getWritePointer (1), benchBlock);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        // kIsRate divides the processed samples (iterations × 512) by the measured time, and
        // kInvert turns that into time per stereo sample.
        state.counters["ns_per_sample"] =
            benchmark::Counter (static_cast<double> (state.iterations()) * benchBlock,
                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    // This runs after the inner scope has destroyed the processor, so its files are closed before
    // the folder is deleted.
    quarn::UserSettings::closeFiles();
    quarn::setDataRootForTesting ({});
    root.deleteRecursively();
}

void delayModulationTypes (benchmark::internal::Benchmark* b)
{
    const int types[] = {
        quarn::stereoDelay, quarn::pingPongLR, quarn::pingPongRL, quarn::modDelay,   quarn::ballDown,
        quarn::ballUp,      quarn::rainDrop,   quarn::chorus,     quarn::flanger,    quarn::phaser4,
        quarn::phaser6,     quarn::phaser8,    quarn::phaser12,   quarn::barberPole, quarn::freeDelay
    };
    // 15 types at 2 rates give 30 runs.
    for (int type : types)
        for (int rate : { 48000, 192000 })
            b->Args ({ type, rate });
}
} // namespace

BENCHMARK (delayModulationSlot)->Apply (delayModulationTypes)->Unit (benchmark::kMicrosecond);
