/*
 * Drives the processor and its step sequencer through real processBlock calls and checks the
 * effects on the audio. The tests cover a gain lane shaping the output level step by step,
 * out-of-range step values played at the range's ends, and step triggers writing to a knob's
 * target buffer. They also check that processing allocates nothing at the fastest rates, and that
 * the message thread can edit lanes while another thread runs blocks. AudioRig feeds constant 1.0
 * input under the callback lock and moves its play head on by one block after each call, keeping
 * the host position in step with the samples processed.
 */
#include "SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zelt::test;

namespace zelt::test
{
/** Counts the allocations that processBlock makes (RealtimeSafetyTest.cpp). */
int allocationsWhileProcessing (quarn::QuarnAudioProcessor& p, int blockSize, int numBlocks);
} // namespace zelt::test

namespace
{
/** A host's play head: playing from a quarter-note position at a tempo. */
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        // The reported position adds the extra offset that MovingPlayHead grows, on top of the ppq
        // that AudioRig advances.
        info.setPpqPosition (ppq + position);
        info.setIsPlaying (playing);
        info.setTimeSignature (TimeSignature{ 4, 4 });
        return info;
    }

    double bpm = 120.0, ppq = 0.0;
    bool playing = true;
    // mutable because getPosition is const and MovingPlayHead must still move the position on when
    // it is read.
    mutable double position = 0.0;
};

/** A play head that moves on by a block each time the processor reads it. */
struct MovingPlayHead : TestPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        auto info = TestPlayHead::getPosition();
        // One block in quarter notes, assuming 48 kHz: 512 samples at 120 BPM is 512 × 2 / 48000 ≈
        // 0.0213 quarter notes.
        position += blockSize * bpm / 60.0 / 48000.0;
        return info;
    }

    int blockSize = 512;
};

/** A prepared processor fed by a playing host, one block at a time. */
struct AudioRig
{
    explicit AudioRig (int blockSizeToUse = 512) : blockSize (blockSizeToUse)
    {
        processor = makePreparedProcessor (48000.0, blockSize);
        processor->setPlayHead (&head);
        audio.setSize (2, blockSize);
    }

    /** Runs n blocks of input 1.0 and appends the left output to `output`. */
    void run (int numBlocks)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 1.0f, blockSize);

            {
                const juce::ScopedLock lock (processor->getCallbackLock());
                processor->processBlock (audio, midi);
            }

            output.insert (output.end(), audio.getReadPointer (0), audio.getReadPointer (0) + blockSize);
            // Moves the host on by exactly the block just processed, so the next block's position
            // matches the samples done.
            head.ppq += blockSize * head.bpm / 60.0 / 48000.0;
        }
    }

    quarn::ParameterLane& lane (int i) { return processor->getSequencer().getLane (i); }

    int blockSize;
    TestPlayHead head;
    std::unique_ptr<quarn::QuarnAudioProcessor> processor;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    std::vector<float> output;
};
} // namespace

TEST (SequencerAudio, AGainLaneMovesTheOutputLevelOnItsSteps)
{
    AudioRig rig;
    auto& gain = rig.lane (0); // "gain-in", disabled by default
    gain.setEnabled (true);
    gain.setStepValue (0, 0.0f);
    gain.setStepValue (1, 0.5f);
    gain.setStepValue (2, 1.0f);

    // Step 0 is 0 gain, so output is silent up to sample 5999. Steps 1 and 2 then start at 6000
    // and 12000, with 26 × 512 = 13312 samples covering both.
    rig.run (26); // 13312 samples; a step is 6000 samples at 120 BPM and 1/16
    const float maxGain = rig.processor->gainIn->getNormalisableRange().end;

    EXPECT_LT (std::abs (rig.output[5999]), 1.0e-5f);
    EXPECT_GT (rig.output[6000], 1.0e-4f); // the glide to step 1 starts on its sample
    // 960 samples, which is 20 ms at 48 kHz, after the step starts, the glide has reached the new
    // step's level.
    EXPECT_NEAR (rig.output[6000 + 960], 0.5f * maxGain, 1.0e-3f);
    // Step 1's level holds up to the last sample before step 2 starts.
    EXPECT_LT (rig.output[11999], 0.5f * maxGain + 1.0e-3f);
    EXPECT_GT (rig.output[12000], 0.5f * maxGain + 1.0e-4f);
    EXPECT_NEAR (rig.output[12000 + 960], maxGain, 1.0e-3f);
}

TEST (SequencerAudio, StepValuesOutsideTheRangePlayAtItsEnds)
{
    // Stored as they are (a typed 150 %, a shape's dip, a flipped value); played within 0..1.
    AudioRig rig;
    auto& gain = rig.lane (0);
    gain.setEnabled (true);
    gain.setStepValue (0, -0.485149f);
    gain.setStepValue (1, 1.5f);
    gain.setStepValue (2, 1000.0f);
    // The stored value stays 1.5, while the output checks below show it is played at the range's
    // top.
    ASSERT_EQ (gain.getStepValue (1), 1.5f);

    rig.run (26);
    const float maxGain = rig.processor->gainIn->getNormalisableRange().end;

    for (float sample : rig.output)
        ASSERT_TRUE (sample >= 0.0f && sample <= maxGain + 1.0e-5f) << sample;
    EXPECT_LT (std::abs (rig.output[5999]), 1.0e-5f);
    // Both 1.5 and 1000 play at full gain, and the negative step 0 plays at silence.
    EXPECT_NEAR (rig.output[6000 + 960], maxGain, 1.0e-3f);
    EXPECT_NEAR (rig.output[12000 + 960], maxGain, 1.0e-3f);
}

TEST (SequencerAudio, StepTriggersWriteValueVariationAndMutes)
{
    // At 120 BPM and 48 kHz a 1/16 step is 6000 samples, so each run(1) covers one step, and index
    // 0 of the target buffer is that step's first sample.
    AudioRig rig (6000); // one block per step
    auto& knob = rig.processor->getModulationParameter ("knob1");
    auto& lane = rig.lane (2);
    for (int step = 0; step < 32; ++step)
        lane.setStepValue (step, 0.5f);
    lane.setStepValue (1, 0.75f);
    lane.setStepMute (2, true);
    // A lane mute on step 2 and a sequence-wide mute on step 3 must both give a target of 0.
    rig.processor->getSequencer().setStepMute (3, true);

    std::vector<float> targets;
    auto runStep = [&]
    {
        rig.run (1);
        targets.push_back (knob.getTargetBuffer()[0]);
    };

    for (int i = 0; i < 4; ++i)
        runStep();
    EXPECT_EQ (targets, (std::vector<float>{ 0.5f, 0.75f, 0.0f, 0.0f }));

    // Full variation spreads an open step's value over 0..1.
    ClockRig::setParameter (rig.processor->sequencerVariation, 100.0f);
    targets.clear();
    for (int i = 0; i < 24; ++i)
        runStep();
    float lowest = 1.0f, highest = 0.0f;
    for (float t : targets)
    {
        EXPECT_TRUE (t >= 0.0f && t <= 1.0f) << t;
        lowest = std::min (lowest, t);
        highest = std::max (highest, t);
    }
    EXPECT_LT (lowest, 0.3f);
    EXPECT_GT (highest, 0.7f);

    // Stopped: the knob follows its own value again.
    rig.processor->setRunState (1);
    *rig.processor->knobs[0] = 0.25f;
    runStep();
    EXPECT_EQ (targets.back(), 0.25f);
}

TEST (SequencerAudio, NoAllocationWithEveryLaneAtTheFastestRate)
{
    AudioRig rig (512);
    MovingPlayHead head; // synced to a playing host
    auto& p = *rig.processor;
    p.setPlayHead (&head);
    ClockRig::setParameter (p.sequencerRate, 0.0f); // 1/128
    ClockRig::setParameter (p.sequencerSwing, 30.0f);
    ClockRig::setParameter (p.sequencerVariation, 50.0f);
    for (int i = 0; i < p.getSequencer().getNumLanes(); ++i)
    {
        rig.lane (i).setRate (0); // 8 X
        rig.lane (i).setEnabled (true);
        rig.lane (i).randomize();
    }

    // Runs 200 blocks of 512 samples with every lane enabled at its fastest rate, under swing and
    // variation.
    EXPECT_EQ (allocationsWhileProcessing (p, 512, 200), 0);
    // A moved head shows the processor actually read the play head during those blocks.
    EXPECT_GT (head.position, 0.0);
    // head is destroyed before rig, so the processor must stop pointing at it first.
    p.setPlayHead (nullptr);
}

TEST (SequencerThreads, MessageThreadEditsLanesWhileBlocksRun)
{
    AudioRig rig (256);
    auto& p = *rig.processor;
    auto& seq = p.getSequencer();
    ClockRig::setParameter (p.sequencerRate, 0.0f);
    const auto saved = seq.createXml();

    std::atomic<bool> running{ true };
    std::atomic<int> blocks{ 0 };
    // The audio thread takes the callback lock for each block, the same way AudioRig does.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (running.load())
            {
                buffer.clear();
                const juce::ScopedLock lock (p.getCallbackLock());
                p.processBlock (buffer, midi);
                ++blocks;
            }
        });

    juce::Random random (7);
    // Keeps editing for at least 300 rounds and until at least 2000 blocks have run, so the edits
    // overlap with many blocks.
    for (int round = 0; round < 300 || blocks.load() < 2000; ++round)
    {
        auto& lane = seq.getLane (random.nextInt (seq.getNumLanes()));
        lane.setStepValue (random.nextInt (32), random.nextFloat());
        lane.setStepMute (random.nextInt (32), random.nextBool());
        lane.setOffset (random.nextInt (16));
        lane.setLength (1 + random.nextInt (16));
        lane.setRate (random.nextInt (27));
        lane.setEnabled (random.nextBool());
        seq.setOffset (random.nextInt (8));
        seq.setLength (8 + random.nextInt (24));
        seq.setStepMute (random.nextInt (32), random.nextBool());

        // Each round adds a lane aimed at a modulation parameter and removes a randomly chosen
        // one, changing the lane list while blocks run.
        auto* added = seq.addLane();
        added->setDestination (&p.getModulationParameter ("effect2-param1"));
        seq.removeLane (seq.getLane (random.nextInt (seq.getNumLanes())));

        // Every 20th round replaces the whole sequence from the saved XML.
        if (round % 20 == 0)
            seq.loadFromXml (*saved);
    }

    // The audio thread is stopped and joined before the checks, so nothing is still reading the
    // sequencer.
    running = false;
    audio.join();
    EXPECT_GE (seq.getNumLanes(), 1);
}
