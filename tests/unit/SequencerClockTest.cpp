/*
 * Tests the sequencer clock's step timing through ClockRig, which runs the processor for a set
 * number of samples in blocks of a chosen size and records each step fire as an absolute sample
 * index and a step number. A table of timing cases covers sample rates, tempos, sequencer and lane
 * rates, swing, and lane and sequence ranges. Each case must give the same fires at every block
 * size, whether the host plays or the clock keeps its own tempo. Further tests cover host
 * position, loops, jumps, jitter, tempo following, missing or extreme host data, and lane
 * positions after a block matching those from adding the increment once per sample.
 */
#include "SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

using namespace zelt::test;
using quarn::HostTransport;

namespace
{
struct TimingCase
{
    const char* name;
    double sampleRate;
    float bpm;
    int sequencerRate; // index into noteDivisionNames
    int laneRate;      // index into noteDivisionNamesDescending
    float swing;
    int laneOffset, laneLength, sequenceOffset, sequenceLength;
    // The number of samples to run; expected lists every fire within it.
    long long runLength;
    std::vector<Fire> expected; // every fire within runLength
};

const std::vector<TimingCase>& timingCases()
{
    // 120 BPM at 48 kHz gives 24000 samples per quarter note, so a 1/16 step is 6000. At 44.1 kHz
    // a step is 5512.5 samples, and fires land on the first whole sample at or after each exact
    // start: 5513, 11025 and 16538. At 90 BPM a 1/8 step is 16000. At 1/128, a step of 750 samples
    // divided by 8 gives 93.75, so fires fall at 94 and 188.
    static const std::vector<TimingCase> cases = {
        { "48k 1/16",
          48000,
          120,
          6,
          10,
          0,
          0,
          32,
          0,
          32,
          20000,
          { { 0, 0 }, { 6000, 1 }, { 12000, 2 }, { 18000, 3 } } },
        { "44.1k 1/16",
          44100,
          120,
          6,
          10,
          0,
          0,
          32,
          0,
          32,
          20000,
          { { 0, 0 }, { 5513, 1 }, { 11025, 2 }, { 16538, 3 } } },
        { "90 bpm 1/8", 48000, 90, 8, 10, 0, 0, 32, 0, 32, 40000, { { 0, 0 }, { 16000, 1 }, { 32000, 2 } } },
        { "1/128 at 8 X", 48000, 120, 0, 0, 0, 0, 32, 0, 32, 200, { { 0, 0 }, { 94, 1 }, { 188, 2 } } },
        { "lane 2 X", 48000, 120, 6, 6, 0, 0, 32, 0, 32, 10000, { { 0, 0 }, { 3000, 1 }, { 6000, 2 }, { 9000, 3 } } },
        { "lane 1/2 X", 48000, 120, 6, 12, 0, 0, 32, 0, 32, 30000, { { 0, 0 }, { 12000, 1 }, { 24000, 2 } } },
        { "lane 1.5 X", 48000, 120, 6, 8, 0, 0, 32, 0, 32, 10000, { { 0, 0 }, { 4000, 1 }, { 8000, 2 } } },
        { "swing 50",
          48000,
          120,
          6,
          10,
          50,
          0,
          32,
          0,
          32,
          20000,
          { { 0, 0 }, { 7500, 1 }, { 12000, 2 }, { 19500, 3 } } },
        { "swing -100",
          48000,
          120,
          6,
          10,
          -100,
          0,
          32,
          0,
          32,
          20000,
          { { 0, 0 }, { 3000, 1 }, { 12000, 2 }, { 15000, 3 } } },
        { "swing -100 from an odd step",
          48000,
          120,
          6,
          10,
          -100,
          1,
          4,
          0,
          32,
          30000,
          { { 0, 1 }, { 6000, 2 }, { 9000, 3 }, { 18000, 4 }, { 24000, 1 } } },
        { "swing 100 on a one-step range", 48000, 120, 6, 10, 100, 3, 1, 0, 32, 13000, { { 3000, 3 }, { 9000, 3 } } },
        { "lane range 4..11",
          48000,
          120,
          6,
          10,
          0,
          4,
          8,
          0,
          32,
          50000,
          { { 0, 4 },
            { 6000, 5 },
            { 12000, 6 },
            { 18000, 7 },
            { 24000, 8 },
            { 30000, 9 },
            { 36000, 10 },
            { 42000, 11 },
            { 48000, 4 } } },
        { "sequence range 2..5",
          48000,
          120,
          6,
          10,
          0,
          0,
          32,
          2,
          4,
          25000,
          { { 0, 2 }, { 6000, 3 }, { 12000, 4 }, { 18000, 5 }, { 24000, 2 } } },
        { "lane outside the sequence range", 48000, 120, 6, 10, 0, 24, 8, 0, 16, 20000, {} },
    };
    return cases;
}

// Applies a case to the rig's default lane and to the sequence, with tempo, rate and swing set as
// processor parameters.
void applyCase (ClockRig& rig, const TimingCase& c)
{
    auto& p = *rig.processor;
    ClockRig::setParameter (p.bpm, c.bpm);
    ClockRig::setParameter (p.sequencerRate, (float)c.sequencerRate);
    ClockRig::setParameter (p.sequencerSwing, c.swing);
    rig.lane().setRate (c.laneRate);
    rig.lane().setOffset (c.laneOffset);
    rig.lane().setLength (c.laneLength);
    rig.sequencer().setOffset (c.sequenceOffset);
    rig.sequencer().setLength (c.sequenceLength);
}
} // namespace

// In the swing cases, odd steps move by swing/200 of a step. At 50, step 1 lands at 6000 + 1500 =
// 7500. At -100 it lands at 6000 - 3000. At 100, a lane held on step 3 fires at 3000 and then
// 9000.
TEST (SequencerClock, FireSamplesAreTheSameForEveryBlockSizeWithAndWithoutTheHost)
{
    for (const auto& c : timingCases())
        for (const bool hostPlaying : { false, true })
            for (const int blockSize : { 1, 64, 375, 512, 4096 })
            {
                SCOPED_TRACE (testing::Message() << c.name << (hostPlaying ? ", host playing" : ", own tempo")
                                                 << ", blocks of " << blockSize);
                // A new rig for every combination, so no clock state carries over from one run to
                // the next.
                ClockRig rig (c.sampleRate);
                applyCase (rig, c);
                // With sync off, the clock uses the bpm parameter, which applyCase set to the same
                // tempo the host reports. Both paths should therefore give the same fires.
                ClockRig::setParameter (rig.processor->syncToHost, hostPlaying ? 1.0f : 0.0f);
                rig.run (c.runLength, blockSize, hostPlaying, 0.0, c.bpm);
                EXPECT_EQ (rig.fires, c.expected);
            }
}

TEST (SequencerClock, AFullPassTakes32StepsAndStartsOver)
{
    ClockRig rig;
    // 32 × 6000 = 192000, and the extra sample includes the fire where step 0 starts the next
    // pass.
    rig.run (192001, 512);
    ASSERT_EQ (rig.fires.size(), 33u);
    for (int step = 0; step < 32; ++step)
        EXPECT_EQ (rig.fires[(size_t)step], (Fire{ step * 6000LL, step }));
    EXPECT_EQ (rig.fires.back(), (Fire{ 192000, 0 }));
}

TEST (SequencerClock, HostPositionPlacesTheLanes)
{
    struct Case
    {
        const char* name;
        double ppq;
        int laneLength;
        int laneRate;
        std::vector<Fire> expected;
    };
    // 2 X doubles the 40 steps to 80, and 80 mod 32 = 16. -1 quarter note is -4 steps, which wraps
    // to 28. 10.125 quarter notes is 40.5 steps, so the lane starts halfway through step 8, and
    // step 9 follows half a step, or 3000 samples, later.
    const std::vector<Case> cases = {
        // 10 quarter notes at 1/16 are 40 steps: 40 - 16 - 16 = 8.
        { "ppq 10 on a 16-step lane", 10.0, 16, 10, { { 0, 8 }, { 6000, 9 } } },
        { "ppq 10 at 2 X", 10.0, 32, 6, { { 0, 16 }, { 3000, 17 }, { 6000, 18 } } },
        { "pre-roll wraps to a positive position", -1.0, 32, 10, { { 0, 28 }, { 6000, 29 } } },
        { "between two steps plays the one it starts in", 10.125, 32, 10, { { 0, 8 }, { 3000, 9 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClockRig rig;
        ClockRig::setParameter (rig.processor->syncToHost, 1.0f);
        rig.lane().setLength (c.laneLength);
        rig.lane().setRate (c.laneRate);
        rig.run (7000, 256, true, c.ppq);
        EXPECT_EQ (rig.fires, c.expected);
    }
}

TEST (SequencerClock, SixEightFiresEveryStepLikeFourFour)
{
    for (const int denominator : { 4, 8 })
    {
        ClockRig rig;
        ClockRig::setParameter (rig.processor->syncToHost, 1.0f);
        // The last argument is the time signature's denominator. The 0.0 before it is the jitter
        // argument that the next test sets to 1e-6.
        rig.run (192000, 500, true, 0.0, 120.0, 0.0, denominator);
        ASSERT_EQ (rig.fires.size(), 32u) << denominator;
        for (int step = 0; step < 32; ++step)
            EXPECT_EQ (rig.fires[(size_t)step], (Fire{ step * 6000LL, step }));
    }
}

TEST (SequencerClock, AJitteryHostNeverFiresAStepTwice)
{
    // The host's position wobbles around the clock's own by up to 1e-6 quarter
    // notes (a fortieth of a sample): every step still fires once per pass, on
    // its sample or the one after.
    for (const int blockSize : { 1, 64, 375 })
    {
        SCOPED_TRACE (blockSize);
        ClockRig rig;
        ClockRig::setParameter (rig.processor->syncToHost, 1.0f);
        // Two full passes of 192000 samples each, so every step must fire exactly twice.
        rig.run (2 * 192000, blockSize, true, 0.0, 120.0, 1.0e-6);
        ASSERT_EQ (rig.fires.size(), 64u);
        for (size_t i = 0; i < rig.fires.size(); ++i)
        {
            EXPECT_EQ (rig.fires[i].step, (int)i % 32);
            EXPECT_NEAR ((double)rig.fires[i].sample, 6000.0 * (double)i, 1.0);
        }
    }
}

TEST (SequencerClock, AHostLoopPlaysTheStepsAgain)
{
    ClockRig rig;
    ClockRig::setParameter (rig.processor->syncToHost, 1.0f);
    rig.run (24000, 512, true, 0.0); // steps 0 to 3
    // The second run starts again at ppq 0 while sample indices keep counting, so step 0 fires
    // again at 24000.
    rig.run (7000, 512, true, 0.0);  // the host jumps back to the start
    const std::vector<Fire> expected = {
        { 0, 0 }, { 6000, 1 }, { 12000, 2 }, { 18000, 3 }, { 24000, 0 }, { 30000, 1 }
    };
    EXPECT_EQ (rig.fires, expected);
}

TEST (SequencerClock, TheHostStartingOrJumpingInsideAStepPlaysThatStep)
{
    {
        SCOPED_TRACE ("the host starts where the lane already is");
        ClockRig rig;
        ClockRig::setParameter (rig.processor->syncToHost, 1.0f);
        rig.run (9000, 512, false);       // stopped: the lane runs on at the host's tempo to step 1.5
        rig.run (4000, 512, true, 0.375); // playing from step 1.5
        // When the host starts at step 1.5, step 1 fires again at 9000, and step 2 still follows
        // at 12000.
        const std::vector<Fire> expected = { { 0, 0 }, { 6000, 1 }, { 9000, 1 }, { 12000, 2 } };
        EXPECT_EQ (rig.fires, expected);
    }
    {
        SCOPED_TRACE ("the host jumps into the middle of a step");
        ClockRig rig;
        ClockRig::setParameter (rig.processor->syncToHost, 1.0f);
        rig.run (7000, 500, true, 0.0);
        // 5.5/4 quarter notes is 5.5 steps at 1/16. Step 5 fires when the jump is seen at 7000,
        // and step 6 follows half a step, or 3000 samples, later.
        rig.run (4000, 500, true, 5.5 / 4.0);
        const std::vector<Fire> expected = { { 0, 0 }, { 6000, 1 }, { 7000, 5 }, { 10000, 6 } };
        EXPECT_EQ (rig.fires, expected);
    }
}

namespace
{
struct SyncListener : quarn::ProcessorListener
{
    void bpmSyncChanged (bool synced) override { syncs.push_back (synced); }
    void bpmChanged (double bpm) override { tempos.push_back (bpm); }
    std::vector<bool> syncs;
    std::vector<double> tempos;
};
} // namespace

TEST (SequencerClock, SyncFollowsTheHostTempoWhileStoppedAndTheOwnTempoWhenOff)
{
    ClockRig rig;
    SyncListener listener;
    rig.processor->addProcessorListener (&listener);
    ClockRig::setParameter (rig.processor->syncToHost, 1.0f);
    ClockRig::setParameter (rig.processor->bpm, 240.0f);

    // A stopped host at 60 BPM gives 48000 samples per quarter note, so a 1/16 step is 12000
    // samples, and the parameter's 240 is ignored.
    rig.run (24001, 512, false, 0.0, 60.0); // stopped host at 60 BPM: a step every 12000 samples
    rig.processor->deliverPendingNotifications();
    EXPECT_EQ (rig.fires, (std::vector<Fire>{ { 0, 0 }, { 12000, 1 }, { 24000, 2 } }));
    EXPECT_EQ (listener.syncs, std::vector<bool>{ true });
    EXPECT_EQ (listener.tempos.back(), 60.0);

    rig.fires.clear();
    ClockRig::setParameter (rig.processor->syncToHost, 0.0f);
    // With sync off, the bpm parameter's 240 BPM gives 12000 samples per quarter note, so a step
    // is 3000 samples.
    rig.run (12000, 512, false, 0.0, 60.0); // own tempo 240: a step every 3000 samples
    rig.run (12000, 512, false, 0.0, 60.0);
    rig.processor->deliverPendingNotifications();
    ASSERT_GE (rig.fires.size(), 2u);
    EXPECT_EQ (rig.fires[1].sample - rig.fires[0].sample, 3000);
    // Turning sync off must send exactly one more notification, false.
    EXPECT_EQ (listener.syncs, (std::vector<bool>{ true, false }));
    EXPECT_EQ (rig.sequencer().getBpm(), 240.0);

    rig.processor->removeProcessorListener (&listener);
}

TEST (SequencerClock, StepPositionAdvancesByTheBlockAndStillLanesKeepTheirPlace)
{
    ClockRig rig;
    rig.lane().setOffset (24);
    rig.lane().setLength (8);
    rig.sequencer().setLength (16); // the lane is outside the sequence: effective length -8
    EXPECT_EQ (rig.lane().getEffectiveLength(), -8.0);

    rig.run (1000, 1000);
    // Step position is counted in whole samples times the step rate, and 6000 samples per step
    // matches 120 BPM at 48 kHz.
    EXPECT_DOUBLE_EQ (rig.sequencer().getStepPosition(), 1000 * rig.sequencer().getStepsPerSample());
    EXPECT_DOUBLE_EQ (rig.sequencer().getSamplesPerStep(), 6000.0);
    EXPECT_TRUE (rig.fires.empty());
    // A lane outside the sequence range does not move and has no current step.
    EXPECT_EQ (rig.lane().getPosition(), 0.0);
    EXPECT_EQ (rig.lane().getCurrentStep(), -1);
}

TEST (SequencerClock, NoSampleRateOrAHugeHostPositionNeitherHangsNorFires)
{
    quarn::QuarnAudioProcessor unprepared; // sample rate 0: no step rate at all
    auto& seq = unprepared.getSequencer();
    int fired = 0;
    // A counter on step 0 shows whether anything fires at all.
    seq.getLane (0).stepTriggers[0] = [&fired] { ++fired; };
    HostTransport playing;
    playing.isPlaying = playing.hasPosition = playing.hasTempo = true;
    playing.ppqPosition = 1.0e300;
    // The arguments are the transport, the piece's offset into the host block, and its length in
    // samples.
    seq.advanceBlock (playing, 0, 512);
    EXPECT_EQ (seq.getStepsPerSample(), 0.0);
    EXPECT_EQ (fired, 0);

    ClockRig rig;
    ClockRig::setParameter (rig.processor->syncToHost, 1.0f);
    // Positions of ±1e15 quarter notes must still give step numbers within 0 to 31.
    rig.run (4096, 4096, true, 1.0e15);
    rig.run (4096, 4096, true, -1.0e15);
    for (auto& f : rig.fires)
        EXPECT_TRUE (f.step >= 0 && f.step < 32);
}

TEST (SequencerClock, PiecesOfAHostBlockFollowTheHostPosition)
{
    // The processor splits long host blocks: a piece that starts 6000 samples
    // into a block at ppq 0 starts on step 1.
    ClockRig rig;
    ClockRig::setParameter (rig.processor->syncToHost, 1.0f);
    HostTransport t;
    t.isPlaying = t.hasPosition = t.hasTempo = true;
    t.ppqPosition = 0.0;
    // A piece of 3000 samples starting 6000 samples in covers steps 1.0 to 1.5, which the lane
    // position below confirms.
    rig.sequencer().advanceBlock (t, 6000, 3000);
    EXPECT_EQ (rig.fires, (std::vector<Fire>{ { 0, 1 } }));
    EXPECT_NEAR (rig.lane().getPosition(), 1.5, 1.0e-9);
}

TEST (SequencerClock, LanesMadeAfterTheSwingWasSetAreSwungToo)
{
    ClockRig rig;
    ClockRig::setParameter (rig.processor->sequencerSwing, 50.0f);
    rig.run (512, 512);
    rig.sequencer().loadFromXml (*rig.sequencer().createXml()); // every lane is new
    rig.watch (0);
    rig.fires.clear();
    rig.run (8000, 512);
    // The rebuilt lanes start at position 0, so step 0 fires on the next run's first sample, 512.
    // Step 1 is swung by 50, or 1500 samples, and lands at 512 + 6000 + 1500.
    EXPECT_EQ (rig.fires, (std::vector<Fire>{ { 512, 0 }, { 512 + 7500, 1 } }));
}

TEST (SequencerClock, MissingTempoOrPositionFromTheHost)
{
    ClockRig rig;
    ClockRig::setParameter (rig.processor->syncToHost, 1.0f);
    ClockRig::setParameter (rig.processor->bpm, 90.0f);

    HostTransport t;    // no tempo: the "bpm" parameter's tempo
    t.isPlaying = true; // playing, but without a position: not aligned
    t.ppqPosition = 10.0;
    rig.sequencer().advanceBlock (t, 0, 100);
    EXPECT_EQ (rig.sequencer().getBpm(), 90.0);
    // With no position, the lane simply moves on by 100 samples from 0 and does not jump to ppq
    // 10.
    EXPECT_NEAR (rig.lane().getPosition(), 100 * rig.sequencer().getStepsPerSample(), 1.0e-12);
}

TEST (SequencerClock, CuttingTheStreamIntoBlocksChangesNoFireAndNoPosition)
{
    // The clock skips the samples between step starts; one sample per block visits every one of
    // them, so both must fire the same steps on the same samples and reach the same positions.
    struct Run
    {
        explicit Run (double rate) : rig (rate)
        {
            for (int l = 0; l < rig.sequencer().getNumLanes(); ++l)
                for (int step = 0; step < quarn::Lane::numSteps; ++step)
                    rig.lane (l).stepTriggers[(size_t)step] = [this, l, step] {
                        // Records the absolute sample and an id of 100 × lane + step, so the lane
                        // can be recovered by dividing by 100.
                        fires.push_back ({ rig.samplesDone + rig.sequencer().getSampleIndex(), 100 * l + step });
                    };
        }

        ClockRig rig;
        std::vector<Fire> fires;
    };

    juce::Random random (2024);

    for (int config = 0; config < 30; ++config)
    {
        const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
        // The reference uses the same sample rate and receives every random setting below, so only
        // the block cutting differs between the two runs.
        Run cut (rates[random.nextInt (5)]), reference (cut.rig.sampleRate);
        SCOPED_TRACE (config);

        const float bpm = 20.0f + 979.0f * random.nextFloat();
        const int rate = random.nextInt (11), sequenceOffset = random.nextInt (4);
        // The length is drawn so that the offset plus the length never passes numSteps.
        const int sequenceLength = 1 + random.nextInt (quarn::Lane::numSteps - sequenceOffset);
        float swing = (float)(random.nextInt (201) - 100);
        std::vector<std::array<int, 3>> lanes; // rate, offset, length
        std::vector<double> positions;
        for (int l = 0; l < cut.rig.sequencer().getNumLanes(); ++l)
        {
            lanes.push_back ({ random.nextInt (quarn::Lane::numRates), random.nextInt (8), 1 + random.nextInt (32) });
            positions.push_back (40.0 * random.nextDouble());
        }

        for (auto* run : { &cut, &reference })
        {
            auto& p = *run->rig.processor;
            ClockRig::setParameter (p.bpm, bpm);
            ClockRig::setParameter (p.sequencerRate, (float)rate);
            ClockRig::setParameter (p.sequencerSwing, swing);
            run->rig.sequencer().setOffset (sequenceOffset);
            run->rig.sequencer().setLength (sequenceLength);
            for (size_t l = 0; l < lanes.size(); ++l)
            {
                auto& lane = run->rig.lane ((int)l);
                lane.setRate (lanes[l][0]);
                lane.setOffset (lanes[l][1]);
                lane.setLength (lanes[l][2]);
                lane.setPosition (positions[l]);
            }
        }

        for (long long done = 0; done < 40000;)
        {
            // Mixes large blocks of up to 8192 samples with short ones of up to 300, so blocks
            // both span and fall between step starts.
            const int n = random.nextBool() ? 1 + random.nextInt (8192) : 1 + random.nextInt (300);
            cut.rig.run (n, n);
            reference.rig.run (n, 1);
            done += n;

            for (int l = 0; l < cut.rig.sequencer().getNumLanes(); ++l)
            {
                ASSERT_EQ (cut.rig.lane (l).getCurrentStep(), reference.rig.lane (l).getCurrentStep()) << done;
                // Positions are compared for exact equality, so the cut run must reach the very
                // same double values as the one-sample run.
                ASSERT_EQ (cut.rig.lane (l).getPosition(), reference.rig.lane (l).getPosition()) << done;
            }

            // About one iteration in 20 changes the swing on both runs in the middle of a pass.
            if (random.nextInt (20) == 0)
            {
                swing = (float)(random.nextInt (201) - 100);
                ClockRig::setParameter (cut.rig.processor->sequencerSwing, swing);
                ClockRig::setParameter (reference.rig.processor->sequencerSwing, swing);
            }
        }

        // Within a block the lanes run one after the other: compare lane by lane.
        for (auto* run : { &cut, &reference })
            std::stable_sort (run->fires.begin(), run->fires.end(),
                              [] (const Fire& a, const Fire& b) { return a.step / 100 < b.step / 100; });
        EXPECT_EQ (cut.fires, reference.fires);
    }
}

TEST (SequencerClock, BlocksBetweenStepsMoveTheLanesAsAdditionsSampleBySampleDo)
{
    // The clock moves a lane through the blocks that hold no step start by whole runs of additions;
    // the position must be the one that adding the increment once per sample gives.
    juce::Random random (77);
    const int blockSizes[] = { 1, 3, 32, 512, 4096 };

    for (int config = 0; config < 40; ++config)
    {
        const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
        ClockRig rig (rates[random.nextInt (5)]);
        const int blockSize = blockSizes[config % 5];
        SCOPED_TRACE (testing::Message() << "config " << config << ", blocks of " << blockSize);

        auto& p = *rig.processor;
        ClockRig::setParameter (p.bpm, 20.0f + 979.0f * random.nextFloat());
        ClockRig::setParameter (p.sequencerRate, (float)random.nextInt (27));
        auto& lane = rig.lane();
        lane.setRate (random.nextInt (quarn::Lane::numRates));
        lane.setPosition (8.0 * random.nextDouble());
        rig.run (1, 1);

        const double increment = lane.getRateFactor() * rig.sequencer().getStepsPerSample();
        double expected = lane.getPosition();
        // Chooses a run that keeps the lane below 31, so it never wraps, capped at 300000 samples.
        // For example, a start of 7.0 with an increment of 0.001 allows 24000 samples.
        const auto samples = (long long)std::min (300000.0, (31.0 - expected) / increment);
        rig.run (samples, blockSize);

        // The expected position is built by the same repeated addition, so the rounding matches,
        // and exact equality is required.
        for (long long i = 0; i < samples; ++i)
            expected += increment;
        EXPECT_EQ (lane.getPosition(), expected) << samples << " samples";
    }
}

TEST (SequencerClock, WhileTheHostPlaysEachBlockStartsWhereTheHostPutsTheLaneAndMovesOnSampleBySample)
{
    juce::Random random (78);
    const int blockSizes[] = { 1, 32, 100, 512, 2048 };

    for (int config = 0; config < 20; ++config)
    {
        const double rates[] = { 44100.0, 48000.0, 96000.0 };
        ClockRig rig (rates[random.nextInt (3)]);
        const int blockSize = blockSizes[config % 5];
        const double bpm = 60.0 + 120.0 * random.nextDouble();
        SCOPED_TRACE (testing::Message() << "config " << config << ", blocks of " << blockSize);

        ClockRig::setParameter (rig.processor->syncToHost, 1.0f);
        auto& lane = rig.lane();
        lane.setRate (random.nextInt (quarn::Lane::numRates));
        const double stepsPerQuarter = quarn::Sequencer::stepsPerBeat (rig.processor->sequencerRate->getIndex());
        double ppq = 1000.0 * random.nextDouble();

        for (int block = 0; block < 300; ++block)
        {
            rig.run (blockSize, blockSize, true, ppq, bpm);

            const double increment = lane.getRateFactor() * rig.sequencer().getStepsPerSample();
            // The block's start position is the host position scaled to lane steps, modulo 32. For
            // example, a rate factor of 1, 4 steps per quarter note and ppq 10 give 40 mod 32 = 8.
            double expected = std::fmod (lane.getRateFactor() * stepsPerQuarter * ppq, 32.0);
            // Blocks that start within one step of the lane's ends, or would pass step 31, are
            // skipped.
            const bool nearTheEnds = expected < 1.0 || expected + blockSize * increment > 31.0;
            for (int i = 0; i < blockSize; ++i)
                expected += increment;
            if (!nearTheEnds) // where a pass starts over the lane wraps: left to the other tests
            {
                ASSERT_EQ (lane.getPosition(), expected) << block;
            }

            // Advances the host by the block just run, in quarter notes, as a playing host would.
            ppq += blockSize * bpm / 60.0 / rig.sampleRate;
        }
    }
}
