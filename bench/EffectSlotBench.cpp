#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"

#include <benchmark/benchmark.h>

// Effect slots at 48 kHz with 512-sample blocks, in ns per stereo sample: one slot of each type on its
// own (the slot's process alone, parameters resting), and a chain of six slots through the whole
// processor. Both include copying the block of noise in.

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

/** A processor in a temporary data folder, prepared at 48 kHz. */
struct BenchProcessor
{
    BenchProcessor()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("zelt-bench", {}, false))
    {
        quarn::setDataRootForTesting (root);
        processor = std::make_unique<quarn::QuarnAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, benchRate, benchBlock);
        processor->prepareToPlay (benchRate, benchBlock);

        juce::Random random (1);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    }

    ~BenchProcessor()
    {
        processor.reset();
        quarn::UserSettings::closeFiles();
        quarn::setDataRootForTesting ({});
        root.deleteRecursively();
    }

    /** Copies the next block of a pre-made noise buffer in (a copy costs far less than pausing the timer). */
    void fillNoise()
    {
        const int start = (next++ % noiseBlocks) * benchBlock;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, noise, ch, start, benchBlock);
    }

    juce::File root;
    std::unique_ptr<quarn::QuarnAudioProcessor> processor;
    juce::AudioBuffer<float> buffer{ 2, benchBlock };
    juce::MidiBuffer midi;
    static constexpr int noiseBlocks = 64;
    juce::AudioBuffer<float> noise{ 2, noiseBlocks* benchBlock };
    int next = 0;
};

void setPerSampleRate (benchmark::State& state)
{
    state.counters["ns_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * benchBlock,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void oneSlot (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        BenchProcessor bench;
        auto& slot = bench.processor->getEffect (0);
        const int type = static_cast<int> (state.range (0));

        bench.processor->processBlock (bench.buffer, bench.midi); // renders the parameter buffers
        slot.setType (type);
        state.SetLabel (quarn::effectNames()[type].toStdString());

        for (auto _ : state)
        {
            bench.fillNoise();

            slot.process (bench.buffer.getWritePointer (0), bench.buffer.getWritePointer (1), benchBlock);
            benchmark::DoNotOptimize (bench.buffer.getReadPointer (0));
        }

        setPerSampleRate (state);
    }
}

void sixSlotChain (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        BenchProcessor bench;
        const int chain[] = { quarn::rainDrop, quarn::ballDown, quarn::revLarge,
                              quarn::chorus,   quarn::phaser12, quarn::bellPeak };
        for (int s = 0; s < quarn::numEffectSlots; ++s)
            bench.processor->getEffect (s).setType (chain[s]);

        for (auto _ : state)
        {
            bench.fillNoise();

            bench.processor->processBlock (bench.buffer, bench.midi);
            benchmark::DoNotOptimize (bench.buffer.getReadPointer (0));
        }

        setPerSampleRate (state);
    }
}
} // namespace

BENCHMARK (oneSlot)->DenseRange (0, quarn::numEffectTypes - 1)->Unit (benchmark::kMicrosecond);
BENCHMARK (sixSlotChain)->Unit (benchmark::kMicrosecond);
