#pragma once

#include "TestSupport.h"

#include "sequencer/Sequencer.h"

#include <utility>
#include <vector>

namespace zelt::test
{

/** One step fired by a lane: the sample of the running stream and the step. */
struct Fire
{
    long long sample;
    int step;
    bool operator== (const Fire& other) const { return sample == other.sample && step == other.step; }
};

inline std::ostream& operator<< (std::ostream& os, const Fire& f)
{
    return os << "{" << f.sample << ", " << f.step << "}";
}

/** Drives a processor's sequencer clock directly, block by block, and records
    every step that lane 0 fires. The host position of each block is computed
    from the running sample count, as a host computes it. */
class ClockRig
{
public:
    explicit ClockRig (double sampleRateToUse = 48000.0, int maxBlock = 4096)
        : processor (makePreparedProcessor (sampleRateToUse, maxBlock)), sampleRate (sampleRateToUse)
    {
        setParameter (processor->syncToHost, 0.0f);
        watch (0);
    }

    quarn::Sequencer& sequencer() { return processor->getSequencer(); }
    quarn::ParameterLane& lane (int index = 0) { return sequencer().getLane (index); }

    static void setParameter (juce::RangedAudioParameter* p, float value)
    {
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** Records the fires of one lane (replacing its triggers). */
    void watch (int laneIndex)
    {
        auto& l = lane (laneIndex);
        for (int step = 0; step < quarn::Lane::numSteps; ++step)
            l.stepTriggers[(size_t)step] = [this, step] {
                fires.push_back ({ samplesDone + sequencer().getSampleIndex(), step });
            };
    }

    /** Runs numSamples samples in blocks of blockSize. With hostPlaying the
        transport is synced and playing from startPpq at hostBpm. */
    void run (long long numSamples, int blockSize, bool hostPlaying = false, double startPpq = 0.0,
              double hostBpm = 120.0, double ppqJitter = 0.0, int timeSigDenominator = 4)
    {
        juce::Random noise (42);

        for (long long done = 0; done < numSamples;)
        {
            const int n = (int)std::min<long long> (blockSize, numSamples - done);
            quarn::HostTransport t;
            t.hasTempo = true;
            t.bpm = hostBpm;
            t.timeSigDenominator = timeSigDenominator;
            t.isPlaying = hostPlaying;
            t.hasPosition = hostPlaying;
            t.ppqPosition =
                startPpq + (double)done * hostBpm / 60.0 / sampleRate + ppqJitter * (2.0 * noise.nextDouble() - 1.0);
            sequencer().advanceBlock (t, 0, n);
            done += n;
            samplesDone += n;
        }
    }

    std::unique_ptr<quarn::QuarnAudioProcessor> processor;
    double sampleRate;
    long long samplesDone = 0;
    std::vector<Fire> fires;
};

} // namespace zelt::test
