// A processor for the benchmarks: prepared at a rate and block size in a temporary data folder, with a
// block of noise to process and, optionally, a host play head that plays or stands still.

#pragma once

#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace zelt::bench
{

/** A host's transport at 120 BPM in 4/4: playing, it moves on by each block processed; stopped, it stays. */
class BenchPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature{ 4, 4 });
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double)samples / rate);
        return info;
    }

    void advance (int numSamples) noexcept
    {
        if (!playing)
            return;
        samples += numSamples;
        ppq = (double)samples / rate * 2.0;
    }

    bool playing = false;
    double rate = 48000.0;
    double ppq = 0.0;
    juce::int64 samples = 0;
};

class BenchProcessor
{
public:
    explicit BenchProcessor (double rate, int blockSizeToUse = 512)
        : blockSize (blockSizeToUse), root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                .getNonexistentChildFile ("zelt-bench", {}, false))
    {
        quarn::setDataRootForTesting (root);
        processor = std::make_unique<quarn::QuarnAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        playHead.rate = rate;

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

    /** Gives the processor a host transport, playing or stopped. */
    void attachPlayHead (bool playing)
    {
        playHead.playing = playing;
        processor->setPlayHead (&playHead);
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

    /** Slot 1 alone with its parameters at 0.5, labelled with the type's name, after the parameter buffers
        have settled on their values. */
    quarn::MasterEffect& setSlotAlone (benchmark::State& state, int type)
    {
        setSlot (0, type, 0.5f, 0.5f, 0.5f);
        state.SetLabel (quarn::effectNames()[type].toStdString());
        for (int i = 0; i < 20; ++i)
            processOneBlock();
        return processor->getEffect (0);
    }

    void processOneBlock()
    {
        buffer.makeCopyOf (input, true);
        processor->processBlock (buffer, midi);
        playHead.advance (blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    /** processBlock on a buffer of the caller's, as the host calls it. */
    void process (juce::AudioBuffer<float>& audio)
    {
        processor->processBlock (audio, midi);
        playHead.advance (audio.getNumSamples());
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    /** Times whole blocks of processBlock after a warm-up; ns_per_sample is per stereo sample. */
    void run (benchmark::State& state)
    {
        for (int i = 0; i < 20; ++i) // warm up past the glides and the first fills of the lines
            processOneBlock();
        for (auto _ : state)
            processOneBlock();
        setNsPerSample (state, blockSize);
    }

    static void setNsPerSample (benchmark::State& state, int samplesPerIteration)
    {
        state.counters["ns_per_sample"] =
            benchmark::Counter (static_cast<double> (state.iterations()) * samplesPerIteration,
                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    const int blockSize;
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<quarn::QuarnAudioProcessor> processor;
    juce::AudioBuffer<float> input{ 2, blockSize };
    BenchPlayHead playHead;

private:
    juce::File root;
    juce::AudioBuffer<float> buffer{ 2, blockSize };
    juce::MidiBuffer midi;
};

} // namespace zelt::bench
