/*
 * Unit tests for QuarnAudioProcessor covering the host parameter table, the modulation buffers,
 * the state right after construction, and tail-length notices sent to the host. They also cover
 * listener notifications, bus layouts and audio behaviour: bit-exact pass-through at defaults,
 * gains, bypass, meters, empty and oversized blocks, and non-finite parameter values. Audio tests
 * get processors from zelt::test::makePreparedProcessor, fill buffers with fillSine and push them
 * through render. They often run many blocks so that smoothed parameters reach their targets
 * before any output is checked.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quarn;

namespace
{
// One expected row of the host table: the position in getParameters(), the ID, the display name,
// the range bounds and step, the default in parameter units (not normalised) and the unit label.
struct ParameterRow
{
    int index;
    const char* id;
    const char* name;
    float start, end, interval, defaultValue;
    const char* label;
};

// Writes amplitude * sin(0.05 * (i + offset)) into one channel. Passing the running sample count
// as offset keeps the wave continuous across blocks; for example, the third block of 128 starts at
// phase 0.05 * 256.
void fillSine (juce::AudioBuffer<float>& buffer, int channel, float amplitude, int offset = 0)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (channel, i, amplitude * std::sin (0.05f * (float)(i + offset)));
}

// Each call uses a fresh, empty MIDI buffer, since the tests only exercise audio.
void render (QuarnAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

TEST (Processor, HostParameterTable)
{
    QuarnAudioProcessor p;
    const auto& params = p.getParameters();
    // The rows below spot-check a subset of the 38 positions; positions 9 and 10 are a bool and a
    // choice and are checked separately after the loop.
    ASSERT_EQ (params.size(), 38);

    // An interval of 0 marks a continuous range; a nonzero interval is the step the host sees.
    const ParameterRow rows[] = {
        { 0, "gain-in", "GAIN IN", 0.0f, 1.9952623f, 0.0f, 1.0f, "" },
        { 1, "gain-out", "GAIN OUT", 0.0f, 1.9952623f, 0.0f, 1.0f, "" },
        { 2, "knob1", "Knob 1", 0.0f, 1.0f, 0.0f, 0.5f, "" },
        { 7, "knob6", "Knob 6", 0.0f, 1.0f, 0.0f, 0.5f, "" },
        { 8, "dry-wet", "DRY/WET", 0.0f, 1.0f, 0.0f, 0.5f, "" },
        { 11, "sequencer-swing", "Sequencer Swing", -100.0f, 100.0f, 1.0f, 0.0f, "%" },
        { 12, "bpm", "BPM", 20.0f, 999.0f, 0.1f, 120.0f, "" },
        { 13, "sequencer-variation", "Sequencer Variation", 0.0f, 100.0f, 0.1f, 0.0f, "" },
        { 14, "effect1-param1", "Effect 1, ctrl 1", 0.0f, 1.0f, 0.0f, 0.5f, "" },
        { 16, "effect1-param3", "Effect 1, ctrl 3", 0.0f, 1.0f, 0.0f, 0.5f, "" },
        { 17, "effect1-dry-wet", "Effect 1, mix", 0.0f, 1.0f, 0.0f, 1.0f, "" },
        { 18, "effect2-param1", "Effect 2, ctrl 1", 0.0f, 1.0f, 0.0f, 0.5f, "" },
        { 37, "effect6-dry-wet", "Effect 6, mix", 0.0f, 1.0f, 0.0f, 1.0f, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        // dynamic_cast yields null if the parameter at that index is not a float parameter, and
        // ASSERT_NE stops the row before anything is dereferenced.
        auto* param = dynamic_cast<juce::AudioParameterFloat*> (params[row.index]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), row.id);
        // 100 is the longest name getName may return, which is enough that no expected name is
        // shortened.
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_FLOAT_EQ (param->range.start, row.start);
        EXPECT_FLOAT_EQ (param->range.end, row.end);
        EXPECT_FLOAT_EQ (param->range.interval, row.interval);
        // A skew of 1 means every range is linear, so normalising is plain proportion; for
        // example, the bpm default 120 maps to (120 - 20) / (999 - 20).
        EXPECT_FLOAT_EQ (param->range.skew, 1.0f);
        EXPECT_EQ (param->getLabel(), row.label);
        // The default as a host sees it, normalised.
        EXPECT_NEAR (static_cast<juce::AudioProcessorParameter*> (param)->getDefaultValue(),
                     param->range.convertTo0to1 (row.defaultValue), 1.0e-6f);
    }

    auto* sync = dynamic_cast<juce::AudioParameterBool*> (params[9]);
    ASSERT_NE (sync, nullptr);
    EXPECT_EQ (sync->getParameterID(), "sync-to-host");
    EXPECT_EQ (sync->getName (100), "Sync to Host");
    EXPECT_TRUE (sync->get());

    auto* rate = dynamic_cast<juce::AudioParameterChoice*> (params[10]);
    ASSERT_NE (rate, nullptr);
    EXPECT_EQ (rate->getParameterID(), "sequencer-rate");
    EXPECT_EQ (rate->choices, noteDivisionNames());
    // The default rate is entry 6 of noteDivisionNames(), the same list the choice parameter was
    // built from.
    EXPECT_EQ (rate->getIndex(), 6);
}

TEST (Processor, ModulationBuffersForExactlyTheModulatableParameters)
{
    QuarnAudioProcessor p;
    // Five of the 38 parameters get no modulation buffer, and bpm is one of them.
    EXPECT_EQ (p.getModulationParameterIDs().size(), 33u);

    for (auto* id : { "gain-in", "gain-out", "knob1", "knob6", "dry-wet", "effect3-param2", "effect6-dry-wet" })
        EXPECT_NE (p.findModulationParameter (id), nullptr) << id;

    // getModulationParameter throws std::runtime_error for an ID without a buffer, while
    // findModulationParameter, used above, returns null instead.
    try
    {
        p.getModulationParameter ("bpm");
        FAIL() << "no error for bpm";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "no modulation parameter by the name 'bpm'");
    }

    // The knobs' buffers show the macro labels.
    ASSERT_NE (p.getModulationParameter ("knob2").getDisplayLabel(), nullptr);
    EXPECT_EQ (*p.getModulationParameter ("knob2").getDisplayLabel(), "KNOB 2");
    // Only the knob buffers carry a display label; the other buffers, such as gain-in, return
    // null.
    EXPECT_EQ (p.getModulationParameter ("gain-in").getDisplayLabel(), nullptr);
}

TEST (Processor, StateRightAfterConstruction)
{
    QuarnAudioProcessor p;
    EXPECT_EQ (p.getRunState(), 2);
    // Every slot starts with mix 1 and param1 0.5, matching the slot defaults in the host table.
    for (auto& slot : p.slotParameters)
    {
        EXPECT_EQ (slot.mix->get(), 1.0f);
        EXPECT_EQ (slot.param1->get(), 0.5f);
    }
    // The default macro labels are one-based: index 0 reads "KNOB 1".
    for (int i = 0; i < numMacros; ++i)
        EXPECT_EQ (p.getMacroLabel (i), "KNOB " + juce::String (i + 1));
    EXPECT_FALSE (p.isBypassed());
    EXPECT_TRUE (p.isSequencerVisible());
    EXPECT_EQ (p.getName(), "Zelt");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
}

TEST (Processor, TheTailFollowsTheSlotTypesAndTheHostIsToldWhenItChanges)
{
    // Counts audioProcessorChanged calls, which are the change notices a host receives.
    struct ChangeCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
        int changes = 0;
    };

    QuarnAudioProcessor p;
    ChangeCounter counter;
    p.addListener (&counter);
    const auto infinite = std::numeric_limits<double>::infinity();

    // A single slot with a tailed type makes the tail infinite. Going from 0 to infinite is one
    // change, so the host is told once.
    p.getEffect (0).setType (stereoDelay);
    EXPECT_EQ (p.getTailLengthSeconds(), infinite);
    EXPECT_EQ (counter.changes, 1);

    // Slot 4 keeps the tail infinite while slot 0 becomes tailless, so the tail value never
    // changes and no notice is sent.
    p.getEffect (4).setType (revLarge); // still infinite: nothing to tell
    p.getEffect (0).setType (distortion);
    EXPECT_EQ (p.getTailLengthSeconds(), infinite);
    EXPECT_EQ (counter.changes, 1);

    // Once no slot holds a tailed type, the tail drops back to 0 and the host gets a second
    // notice.
    p.getEffect (4).setType (compressor);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (counter.changes, 2);

    // Each listed type makes the tail infinite on its own. Setting the slot back to off returns
    // the tail to 0 before the next type is tried.
    for (int type : { chorus, flanger, phaser4, barberPole, pitchShifter, stereoWidth, freeDelay, revSmall, bellPeak })
    {
        p.getEffect (2).setType (type);
        EXPECT_EQ (p.getTailLengthSeconds(), infinite) << effectNames()[type];
        p.getEffect (2).setType (off);
        EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    }

    EXPECT_EQ (p.getProgramName (0), "Default");
    p.removeListener (&counter);
}

TEST (Processor, TwoInstancesDrawTheSameRandomSequence)
{
    // Two separate instances produce identical first 16 draws, so the generator's starting state
    // does not differ between instances.
    QuarnAudioProcessor a, b;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (a.getRandomGenerator()(), b.getRandomGenerator()());
}

TEST (Processor, DefaultsPassStereoAudioBitExact)
{
    // ASSERT_EQ rather than a tolerance: with every parameter at its default, the chain must leave
    // each sample bit-identical, so any rounding in gain or mix would fail.
    auto p = zelt::test::makePreparedProcessor (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    fillSine (buffer, 0, 0.7f);
    fillSine (buffer, 1, -0.3f);
    const juce::AudioBuffer<float> input (buffer);

    render (*p, buffer);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));
}

TEST (Processor, MonoInputReachesBothOutputs)
{
    for (bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "active");
        auto p = zelt::test::makePreparedProcessor (44100.0, 128, 1);
        p->setBypass (bypassed);
        *p->gainIn = 0.5f;

        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        // 40 blocks of 128 samples give the gain-in smoothing time to reach 0.5. Channel 1 is
        // cleared before every block, so anything found there must have come from channel 0.
        for (int block = 0; block < 40; ++block) // let the gain glide settle
        {
            fillSine (buffer, 0, 0.8f, block * 128);
            buffer.clear (1, 0, 128);
            render (*p, buffer);
        }

        for (int i = 0; i < 128; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
            // The last block starts at sample 39 * 128 = 4992, hence that offset. Bypass passes
            // the signal unscaled, while the active path applies gainIn 0.5.
            const float expected = 0.8f * std::sin (0.05f * (float)(i + 39 * 128)) * (bypassed ? 1.0f : 0.5f);
            ASSERT_NEAR (buffer.getSample (0, i), expected, 1.0e-5f);
        }
    }
}

TEST (Processor, GainsScaleTheSignal)
{
    struct Case
    {
        float gainIn, gainOut;
    } cases[] = { { 0.5f, 1.0f }, { 1.0f, 1.9952623f }, { 1.9952623f, 0.25f }, { 0.0f, 1.0f } };

    // The expected output is the product 0.25 * gainIn * gainOut; for example, {1.9952623, 0.25}
    // gives about 0.1247, and {0, 1} must give silence. 100 blocks of 64 samples let both gains
    // settle.
    for (auto c : cases)
    {
        auto p = zelt::test::makePreparedProcessor (48000.0, 64);
        *p->gainIn = c.gainIn;
        *p->gainOut = c.gainOut;

        juce::AudioBuffer<float> buffer (2, 64);
        for (int block = 0; block < 100; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, 64);
            render (*p, buffer);
        }

        // Sample 63 is the last sample of the last block, by which point the smoothing is over.
        EXPECT_NEAR (buffer.getSample (0, 63), 0.25f * c.gainIn * c.gainOut, 1.0e-5f);
        EXPECT_NEAR (buffer.getSample (1, 63), 0.25f * c.gainIn * c.gainOut, 1.0e-5f);
    }
}

TEST (Processor, BypassLeavesAudioButRunsMetersAndModulation)
{
    auto p = zelt::test::makePreparedProcessor (48000.0, 256);
    *p->gainIn = 0.1f;
    // With bypass on, each block's output must equal its input exactly, even though gainIn is 0.1.
    p->setBypass (true);

    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 10; ++block)
    {
        fillSine (buffer, 0, 0.9f, block * 256);
        fillSine (buffer, 1, 0.9f, block * 256);
        const juce::AudioBuffer<float> input (buffer);
        render (*p, buffer);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));
    }

    // The sine has amplitude 0.9, so meters above 0.1 show they measured the unscaled signal; with
    // the 0.1 gain applied the peak would be only 0.09.
    EXPECT_GT (p->getMeterLevel (0), 0.1f);
    EXPECT_GT (p->getMeterLevel (1), 0.1f);
    // The gain's buffer still followed its parameter.
    EXPECT_NEAR (p->getModulationParameter ("gain-in").getSmoothedBuffer()[255], 0.1f, 1.0e-4f);
}

TEST (Processor, ZeroLengthBlockChangesNothing)
{
    auto p = zelt::test::makePreparedProcessor (48000.0, 64);
    *p->gainIn = 0.2f;
    juce::AudioBuffer<float> empty (2, 0);
    // A zero-length block must change nothing: the meter stays at 0 and gain-in's display value
    // stays at 1, even though the parameter is now 0.2.
    render (*p, empty);

    EXPECT_EQ (p->getMeterLevel (0), 0.0f);
    EXPECT_EQ (p->getModulationParameter ("gain-in").getDisplayValue(), 1.0f);
}

TEST (Processor, BlocksLongerThanPreparedAreProcessedInPieces)
{
    auto p = zelt::test::makePreparedProcessor (48000.0, 100);
    *p->gainOut = 0.5f;

    // A 1000-sample block through a processor prepared for 100. Three passes let gainOut settle,
    // and then every sample of channel 1, up to the last, must show the 0.5 gain.
    juce::AudioBuffer<float> buffer (2, 1000);
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 1000);
        render (*p, buffer);
    }

    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR (buffer.getSample (1, i), 0.5f, 1.0e-5f);
}

TEST (Processor, MetersFollowEachChannel)
{
    auto p = zelt::test::makePreparedProcessor (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    for (int block = 0; block < 10; ++block)
    {
        // Constant 0.5 on the left and silence on the right: meter 0 must settle near 0.5 while
        // meter 1 stays exactly 0, so one channel's level does not reach the other's meter.
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 480);
        buffer.clear (1, 0, 480);
        render (*p, buffer);
    }
    EXPECT_NEAR (p->getMeterLevel (0), 0.5f, 1.0e-3f);
    EXPECT_EQ (p->getMeterLevel (1), 0.0f);
}

TEST (Processor, SettersNotifyEveryTime)
{
    struct Recorder : ProcessorListener
    {
        int runStates = 0, bypasses = 0, labels = 0, visibility = 0;
        juce::String lastLabel;
        void runStateChanged (int) override { ++runStates; }
        void bypassChanged (bool) override { ++bypasses; }
        void macroLabelChanged (int, juce::String label) override
        {
            ++labels;
            lastLabel = label;
        }
        void sequencerVisibilityChanged (bool) override { ++visibility; }
    } recorder;

    QuarnAudioProcessor p;
    p.addProcessorListener (&recorder);
    // Notices are sent even when a value does not change: two identical setRunState calls give two
    // notices, and setBypass(false) and setSequencerVisible(true) each give one. setMacroLabel
    // with index 6 gives no notice, while index 3 notifies and is stored.
    p.setRunState (2);
    p.setRunState (2);
    p.setBypass (false);
    p.setMacroLabel (3, "DRIVE");
    p.setMacroLabel (6, "out of range");
    p.setSequencerVisible (true);
    p.removeProcessorListener (&recorder);

    EXPECT_EQ (recorder.runStates, 2);
    EXPECT_EQ (recorder.bypasses, 1);
    EXPECT_EQ (recorder.labels, 1);
    EXPECT_EQ (recorder.lastLabel, "DRIVE");
    EXPECT_EQ (recorder.visibility, 1);
    EXPECT_EQ (p.getMacroLabel (3), "DRIVE");
}

TEST (Processor, AudioThreadNotificationsArriveOnTheMessageThread)
{
    struct Recorder : ProcessorListener
    {
        double bpm = 0;
        int syncs = 0;
        void bpmChanged (double b) override { bpm = b; }
        void bpmSyncChanged (bool) override { ++syncs; }
    } recorder;

    QuarnAudioProcessor p;
    p.addProcessorListener (&recorder);
    // The post calls only queue their notices; no listener runs yet.
    p.postBpmChanged (133.0);
    p.postBpmSyncChanged (false);
    EXPECT_EQ (recorder.bpm, 0.0); // nothing is told on the posting thread

    // deliverPendingNotifications hands the queued notices to the listeners on the calling thread
    // and empties the queue, so the second call below delivers nothing.
    p.deliverPendingNotifications();
    EXPECT_EQ (recorder.bpm, 133.0);
    EXPECT_EQ (recorder.syncs, 1);

    p.deliverPendingNotifications();
    EXPECT_EQ (recorder.syncs, 1);
    p.removeProcessorListener (&recorder);
}

TEST (Processor, AcceptsMonoOrStereoInAndStereoOut)
{
    QuarnAudioProcessor p;
    using Set = juce::AudioChannelSet;
    // Builds a layout with one input bus and one output bus.
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    // Any output other than stereo is rejected, and so is an input other than mono or stereo, such
    // as 5.1.
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::create5point1(), Set::stereo())));
}

TEST (Processor, NonFiniteHostValuesAreIgnoredAndTheNextValidOnePlays)
{
    // A ring modulator in slot 1 keeps no memory of its input, so two processors fed the same valid
    // values end up with the same output, whatever else one of them was sent before.
    constexpr int block = 256;
    // Each bad value is tried on each of the four parameters, each time with a fresh pair of
    // processors.
    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };

    for (const char* id : { "gain-in", "gain-out", "dry-wet", "effect1-dry-wet" })
        for (float bad : badValues)
        {
            SCOPED_TRACE (juce::String (id) + " " + juce::String (bad));
            // Only hit ever receives the bad value; reference gets the same audio and the same
            // later valid value.
            auto hit = zelt::test::makePreparedProcessor (48000.0, block);
            auto reference = zelt::test::makePreparedProcessor (48000.0, block);
            juce::AudioBuffer<float> hitBuffer (2, block), referenceBuffer (2, block);
            int offset = 0;

            auto run = [&] (int blocks)
            {
                // Both buffers get the same sine at the same offset, and the offset only advances
                // after both have been rendered.
                for (int b = 0; b < blocks; ++b, offset += block)
                    for (auto* buffer : { &hitBuffer, &referenceBuffer })
                    {
                        fillSine (*buffer, 0, 0.5f, offset);
                        fillSine (*buffer, 1, 0.25f, offset);
                        render (buffer == &hitBuffer ? *hit : *reference, *buffer);
                    }
            };

            for (auto* p : { hit.get(), reference.get() })
                p->getEffect (0).setType (ringMod);
            run (4);

            auto* hitParameter = hit->getValueTreeState().getParameter (id);
            auto* referenceParameter = reference->getValueTreeState().getParameter (id);
            // setValue takes the normalised value. The bad value stays in place for 8 blocks; then
            // both processors get 0.3 and run 40 more blocks to settle.
            hitParameter->setValue (bad);
            run (8);

            hitParameter->setValue (0.3f);
            referenceParameter->setValue (0.3f);
            run (40);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    // The final block must be finite and within 1e-5 of the reference, so the bad
                    // value has left no trace.
                    ASSERT_TRUE (std::isfinite (hitBuffer.getSample (c, i)));
                    ASSERT_NEAR (hitBuffer.getSample (c, i), referenceBuffer.getSample (c, i), 1.0e-5f) << i;
                }
            // Requiring a level above 0.01 ensures the match is not just two silent outputs.
            EXPECT_GT (hitBuffer.getMagnitude (0, block), 0.01f);
        }
}
