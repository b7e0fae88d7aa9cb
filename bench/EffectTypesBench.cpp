// Cost of each effect type's slot processing at 48 and 192 kHz, of the whole processor with every slot
// off, and of processBlock with a worst-case chain of six slots; ns_per_sample is per stereo sample.

#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
constexpr int blockSize = 512;

/** A processor in a temporary data folder, prepared at a rate with 512-sample blocks. */
class BenchProcessor
{
public:
    explicit BenchProcessor (double rate)
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("zelt-bench", {}, false))
    {
        quarn::setDataRootForTesting (root);
        processor = std::make_unique<quarn::QuarnAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, rate, blockSize);
        processor->prepareToPlay (rate, blockSize);

        juce::Random random (1);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    }

    ~BenchProcessor()
    {
        processor.reset();
        quarn::UserSettings::closeFiles();
        quarn::setDataRootForTesting ({});
        root.deleteRecursively();
    }

    void setSlot (int slot, int type, float p1, float p2, float p3)
    {
        auto& ids = processor->slotParameters[(size_t)slot];
        *ids.param1 = p1;
        *ids.param2 = p2;
        *ids.param3 = p3;
        *ids.mix = 1.0f;
        std::srand (1);
        processor->getEffect (slot).setType (type);
    }

    void processOneBlock()
    {
        buffer.makeCopyOf (input, true);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    void run (benchmark::State& state)
    {
        for (int i = 0; i < 20; ++i) // warm up past the glides and the first fills of the lines
            processOneBlock();
        for (auto _ : state)
            processOneBlock();
        state.counters["ns_per_sample"] =
            benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<quarn::QuarnAudioProcessor> processor;
    juce::AudioBuffer<float> input{ 2, blockSize };

private:
    juce::File root;
    juce::AudioBuffer<float> buffer{ 2, blockSize };
    juce::MidiBuffer midi;
};

/** Slot 1 alone (its parameter buffers resting at 0.5), in place on a fresh copy of the noise. */
void effectType (benchmark::State& state)
{
    const int type = static_cast<int> (state.range (0));
    BenchProcessor bench (static_cast<double> (state.range (1)));
    bench.setSlot (0, type, 0.5f, 0.5f, 0.5f);
    state.SetLabel (quarn::effectNames()[type].toStdString());

    for (int i = 0; i < 20; ++i) // let the parameter buffers settle on their values
        bench.processOneBlock();

    auto& slot = bench.processor->getEffect (0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        buffer.makeCopyOf (bench.input, true);
        slot.process (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["ns_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** processBlock with all six slots off. */
void allOffProcessor (benchmark::State& state)
{
    BenchProcessor bench (48000.0);
    bench.run (state);
}

/** RAIN DROP, BALL DOWN with 16 bounces, REV LARGE, CHORUS with 6 voices, PHASER 12 and a BELL-PEAK whose
    parameters keep moving, with the sequencer running at 1/128. */
void worstCaseChain (benchmark::State& state)
{
    BenchProcessor bench (48000.0);
    bench.setSlot (0, quarn::rainDrop, 1.0f, 0.9f, 0.0f);
    bench.setSlot (1, quarn::ballDown, 1.0f, 0.9f, 1.0f);
    bench.setSlot (2, quarn::revLarge, 0.5f, 0.9f, 0.5f);
    bench.setSlot (3, quarn::chorus, 1.0f, 0.5f, 0.5f);
    bench.setSlot (4, quarn::phaser12, 1.0f, 0.5f, 0.7f);
    bench.setSlot (5, quarn::bellPeak, 0.5f, 0.5f, 0.8f);

    auto& p = *bench.processor;
    *p.sequencerRate = 0; // 1/128
    p.setRunState (2);

    // The bell's cutoff, Q and gain glide between two settings, changing direction every 10 blocks.
    auto& bell = p.slotParameters[5];
    int block = 0;
    for (auto _ : state)
    {
        if (block++ % 10 == 0)
        {
            const bool up = (block / 10) % 2 == 0;
            *bell.param1 = up ? 0.7f : 0.3f;
            *bell.param2 = up ? 0.6f : 0.4f;
            *bell.param3 = up ? 0.9f : 0.1f;
        }
        bench.processOneBlock();
    }
    state.counters["ns_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (effectType)
    ->ArgsProduct ({ benchmark::CreateDenseRange (1, quarn::numEffectTypes - 1, 1), { 48000, 192000 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (allOffProcessor)->Unit (benchmark::kMicrosecond);
BENCHMARK (worstCaseChain)->Unit (benchmark::kMicrosecond);
