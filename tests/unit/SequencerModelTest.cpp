/*
 * Tests for the Sequencer model on a freshly prepared processor. They cover the nine default lanes
 * and their modulation parameters, range and mute notifications, repeatable random mutes, and
 * destination handover between lanes. They also cover XML save and load with bounding of what is
 * read, the lane cap, the lock and the default preset, the default lane shape, and loads from
 * other threads. Recorder turns each Sequencer::Listener callback into a text line, so a test can
 * compare the exact order of notifications. Each test builds its own processor, so no state
 * carries over between tests.
 */
#include "SequencerTestSupport.h"
#include "common/GuiDriver.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zelt::test;
using quarn::ModulationParameter;
using quarn::ParameterLane;
using quarn::Sequencer;

namespace
{
/** Writes every sequencer notification as a line of text. */
struct Recorder : Sequencer::Listener
{
    // Registers on construction and unregisters on destruction. Tests declare it after the
    // processor, so it is destroyed first and never removes itself from a dead sequencer.
    explicit Recorder (Sequencer& s) : sequencer (s) { sequencer.addListener (this); }
    ~Recorder() override { sequencer.removeListener (this); }

    // The lane count is read during the callback, so "lanes 10" records the count after the
    // change.
    void lanesChanged() override { events.push_back ("lanes " + std::to_string (sequencer.getNumLanes())); }
    void stepMuteChanged (int step, bool muted) override
    {
        events.push_back ("mute " + std::to_string (step) + (muted ? " on" : " off"));
    }
    void sequencerPresetChanged (const std::string& name, bool reset) override
    {
        events.push_back ("preset '" + name + "'" + (reset ? " reset" : ""));
    }
    void sequencerLockChanged (bool locked) override { events.push_back (locked ? "locked" : "unlocked"); }
    void parameterModulated (ModulationParameter* p) override
    {
        // Events name the parameter by its ID, which keeps the expected lists independent of
        // pointer values.
        events.push_back ("modulated " + p->getParameter().getParameterID().toStdString());
    }
    void parameterUnmodulated (ModulationParameter* p) override
    {
        events.push_back ("unmodulated " + p->getParameter().getParameterID().toStdString());
    }
    void sequenceOffsetChanged (juce::uint16 o) override { events.push_back ("offset " + std::to_string (o)); }
    void sequenceLengthChanged (juce::uint16 l) override { events.push_back ("length " + std::to_string (l)); }

    Sequencer& sequencer;
    std::vector<std::string> events;
};

// juce::parseXML returns null for malformed text, and callers dereference the result at once, so
// every inline XML here must be well formed.
std::unique_ptr<juce::XmlElement> parse (const char* text) { return juce::parseXML (juce::String (text)); }

// Single line and no header, so two trees compare as plain strings regardless of indentation.
std::string singleLine (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}
} // namespace

TEST (SequencerModel, StartsWithNineLanesOnTheGainsKnobsAndMix)
{
    auto p = makePreparedProcessor();
    auto& seq = p->getSequencer();
    // Order of parameter IDs that lanes 0 to 8 are expected to drive.
    const char* ids[] = { "gain-in", "gain-out", "knob1", "knob2", "knob3", "knob4", "knob5", "knob6", "dry-wet" };

    ASSERT_EQ (seq.getNumLanes(), 9);
    for (int i = 0; i < 9; ++i)
    {
        auto& lane = seq.getLane (i);
        auto& buffer = p->getModulationParameter (ids[i]);
        // Lane and parameter must point at each other in both directions.
        EXPECT_EQ (lane.getDestination(), &buffer) << ids[i];
        EXPECT_EQ (buffer.getModulator(), &lane) << ids[i];
        // Only the two gains (lanes 0 and 1) and dry-wet (lane 8) start disabled; the six knob
        // lanes start enabled.
        EXPECT_EQ (lane.isEnabled(), i != 0 && i != 1 && i != 8) << ids[i];
        EXPECT_EQ (buffer.isModulationEnabled(), lane.isEnabled()) << ids[i];
    }

    // getLane rejects indices past either end with std::out_of_range.
    EXPECT_THROW (seq.getLane (9), std::out_of_range);
    EXPECT_THROW (seq.getLane (-1), std::out_of_range);
    EXPECT_FALSE (seq.areNoteLanesVisible());
    EXPECT_TRUE (seq.areParameterLanesVisible());
}

TEST (SequencerModel, RangeAndMutesNotifyOnlyOnChangeAndRecomputeTheLanes)
{
    auto p = makePreparedProcessor();
    auto& seq = p->getSequencer();
    Recorder rec (seq);
    auto& lane = seq.getLane (2);

    // The lane's own window covers steps 4 to 12 while the sequence still spans 0 to 32, so the
    // whole 8 steps play.
    lane.setOffset (4);
    lane.setLength (8);
    EXPECT_EQ (lane.getEffectiveLength(), 8.0);

    // 32 is already the length, so no "length" event appears in the expected list.
    seq.setLength (32); // unchanged
    seq.setOffset (6);
    // The expected 6 matches the overlap of the lane's 4..12 with the sequence's 6..38, which
    // starts at step 6.
    EXPECT_EQ (lane.getEffectiveLength(), 6.0);
    EXPECT_EQ (lane.getPlayStart(), 6);
    // Sequence 6..9 overlapped with 4..12 leaves 3 steps.
    seq.setLength (3);
    EXPECT_EQ (lane.getEffectiveLength(), 3.0);

    seq.setStepMute (5, true);
    // A repeat of the same mute state adds no second "mute 5 on".
    seq.setStepMute (5, true);
    seq.setStepMute (7, true);
    // isStepMuted also reports sequence mutes, while isLaneStepMuted reports only the lane's own.
    EXPECT_TRUE (lane.isStepMuted (5));
    EXPECT_FALSE (lane.isLaneStepMuted (5));
    // Clearing announces each muted step turning off, in step order.
    seq.clearMutes();

    EXPECT_EQ (rec.events, (std::vector<std::string>{ "offset 6", "length 3", "mute 5 on", "mute 7 on", "mute 5 off",
                                                      "mute 7 off" }));
}

TEST (SequencerModel, RandomMutesAreTheSameOnEveryFreshProcessor)
{
    auto mutes = []
    {
        auto p = makePreparedProcessor();
        // A fresh processor yields the same random mute pattern each time.
        p->getSequencer().randomizeMutes();
        std::string s;
        for (int step = 0; step < 32; ++step)
            s += p->getSequencer().isStepMuted (step) ? '1' : '0';
        return s;
    };

    const auto first = mutes();
    EXPECT_EQ (first, mutes());
    // Guards against a trivially equal result: the pattern must hold both muted and open steps.
    EXPECT_NE (first.find ('1'), std::string::npos);
    EXPECT_NE (first.find ('0'), std::string::npos);
}

TEST (SequencerModel, ModulatedParametersAreAnnouncedOnceAndReleasedWithTheirLastLane)
{
    auto p = makePreparedProcessor();
    auto& seq = p->getSequencer();
    auto& knob1 = p->getModulationParameter ("knob1");
    auto& fx = p->getModulationParameter ("effect1-param1");
    Recorder rec (seq);

    // Lane 2 is the default knob1 lane from the id list above.
    auto& a = seq.getLane (2); // knob1
    auto* b = seq.addLane();
    // knob1 was already modulated by lane a, so no "modulated" event is expected.
    b->setDestination (&knob1); // a second lane on knob1: nothing announced, b now drives it
    EXPECT_EQ (knob1.getModulator(), b);
    EXPECT_TRUE (seq.isDestinationAssigned (&knob1));

    // The handover back to a adds no event either; only fx being newly driven is announced.
    b->setDestination (&fx); // knob1 goes back to lane a
    EXPECT_EQ (knob1.getModulator(), &a);
    EXPECT_EQ (fx.getModulator(), b);

    // When a removed lane was the last one on a parameter, "unmodulated" comes before the "lanes"
    // event.
    seq.removeLane (*b); // fx is left with no lane
    EXPECT_EQ (fx.getModulator(), nullptr);
    EXPECT_FALSE (seq.isDestinationAssigned (&fx));

    auto* c = seq.addLane();
    c->setDestination (&knob1);
    // Another lane still targets knob1, so removing a announces only the lane count.
    seq.removeLane (a); // knob1 passes to lane c
    EXPECT_EQ (knob1.getModulator(), c);
    // c is the last lane on knob1, giving "unmodulated knob1" and then "lanes 8".
    seq.removeLane (*c);
    EXPECT_EQ (knob1.getModulator(), nullptr);

    EXPECT_EQ (rec.events,
               (std::vector<std::string>{ "lanes 10", "modulated effect1-param1", "unmodulated effect1-param1",
                                          "lanes 9", "lanes 10", "lanes 9", "unmodulated knob1", "lanes 8" }));
}

TEST (SequencerModel, RemovedLaneNoLongerFreezesItsParameter)
{
    // A removed lane leaves its parameter following the host value again.
    auto p = makePreparedProcessor (48000.0, 64);
    auto& seq = p->getSequencer();
    auto& knob1 = p->getModulationParameter ("knob1");
    juce::AudioBuffer<float> audio (2, 64);
    juce::MidiBuffer midi;

    // Removes the knob1 lane before setting the host value.
    seq.removeLane (seq.getLane (2));
    *p->knobs[0] = 0.25f;
    // Many 64-sample blocks, so the target buffer is checked well after the knob change.
    for (int i = 0; i < 200; ++i)
        p->processBlock (audio, midi);
    EXPECT_NEAR (knob1.getTargetBuffer()[63], 0.25f, 1.0e-6f);
}

TEST (SequencerModel, XmlOfTheDefaultSequence)
{
    auto p = makePreparedProcessor();
    auto xml = p->getSequencer().createXml();
    EXPECT_EQ (xml->getTagName(), "sequencer");
    EXPECT_EQ (xml->getIntAttribute ("offset", -1), 0);
    EXPECT_EQ (xml->getIntAttribute ("length", -1), 32);
    // The mute pattern is stored as 32 characters, one per step.
    EXPECT_EQ (xml->getStringAttribute ("mutes"), juce::String::repeatedString ("0", 32));
    // One "parameter" child per default lane.
    EXPECT_EQ (xml->getNumChildElements(), 9);
    for (auto* child : xml->getChildIterator())
        EXPECT_EQ (child->getTagName(), "parameter");
}

TEST (SequencerModel, XmlRoundTripGivesBackTheSavedState)
{
    auto source = makePreparedProcessor();
    auto& seq = source->getSequencer();
    seq.setOffset (2);
    seq.setLength (20);
    seq.setStepMute (3, true);
    seq.setStepMute (30, true);
    auto& lane = seq.getLane (3);
    lane.setOffset (1);
    lane.setLength (12);
    lane.setRate (6);
    lane.setStepMute (4, true);
    lane.setStepValue (0, 0.75f);
    lane.setStepValue (31, 1.0f / 3.0f);
    lane.lastSelectedLanePreset = 12;
    lane.lanePresetIsBipolar = true;
    lane.setLocked (true);
    seq.getLane (8).setEnabled (true);
    // A lane with no destination must also survive the round trip.
    seq.addLane()->setStepValue (5, 0.5f); // a lane without destination
    const auto saved = singleLine (*seq.createXml());

    auto target = makePreparedProcessor();
    // The load reads a fresh tree from the source; the string saved earlier is the reference.
    target->getSequencer().loadFromXml (*seq.createXml());
    EXPECT_EQ (singleLine (*target->getSequencer().createXml()), saved);

    auto& copy = target->getSequencer().getLane (3);
    // Sequence mute 3 is not written into the lane's own mutes on load.
    EXPECT_FALSE (copy.isLaneStepMuted (3)); // the sequence mute stays the sequence's
    EXPECT_TRUE (copy.isLaneStepMuted (4));
    // The lane spans 1..13 and the sequence 2..22, so their overlap 2..13 gives 11 steps.
    EXPECT_EQ (copy.getEffectiveLength(), 11.0);
    // Lane 3 drives knob2 in the default order, and the link is restored in both directions.
    EXPECT_EQ (target->getModulationParameter ("knob2").getModulator(), &copy);
    EXPECT_EQ (target->getSequencer().getLane (9).getDestination(), nullptr);
}

TEST (SequencerModel, LoadingReadsRangeAndMutesAndBoundsWhatItReads)
{
    auto p = makePreparedProcessor();
    auto& seq = p->getSequencer();
    Recorder rec (seq);

    // A sequencer element with no parameter children leaves no lanes.
    seq.loadFromXml (*parse (R"(<sequencer offset="1" length="8" mutes="1010"/>)"));
    EXPECT_EQ (seq.getNumLanes(), 0);
    // The knobs and mix unmodulated, range and mutes, and once the load is over one change of the lane list.
    EXPECT_EQ (rec.events.size(), 9u + 4u + 1u);
    // The lane list change is announced after everything else the load reported.
    EXPECT_EQ (rec.events.back(), "lanes 0");
    EXPECT_EQ (seq.getOffset(), 1);
    EXPECT_EQ (seq.getLength(), 8);
    EXPECT_TRUE (seq.isStepMuted (0));
    EXPECT_FALSE (seq.isStepMuted (1));
    EXPECT_TRUE (seq.isStepMuted (2));
    // A mutes string shorter than 32 leaves the remaining steps open.
    for (int step = 3; step < 32; ++step)
        EXPECT_FALSE (seq.isStepMuted (step));

    // Out-of-range numbers, an unknown destination, and lanes after other elements.
    seq.loadFromXml (*parse (R"(<sequencer offset="99" length="-5" mutes="11">
        <other/>
        <parameter offset="40" length="0" rate="99" destination="knob1" lastSelectedLanePreset="77">nan 5 -3 abc 0.5</parameter>
        <parameter offset="-3" length="99" rate="-1" destination="no-such-parameter" lastSelectedLanePreset="34">1e999 0.25</parameter>
        <anything destination="knob2"/>
      </sequencer>)"));

    // Two parameter lanes, plus a third from the element carrying destination knob2.
    ASSERT_EQ (seq.getNumLanes(), 3);
    // Offset 99 is bounded to 31 and length -5 to 1.
    EXPECT_EQ (seq.getOffset(), 31);
    EXPECT_EQ (seq.getLength(), 1);

    auto& a = seq.getLane (0);
    EXPECT_EQ (a.getOffset(), 31);
    EXPECT_EQ (a.getLength(), 1);
    // Lane offset 40 becomes 31, length 0 becomes 1, rate 99 becomes 26, and preset 77 is replaced
    // by -1.
    EXPECT_EQ (a.getRate(), 26);
    EXPECT_EQ (a.lastSelectedLanePreset, -1);
    EXPECT_EQ (a.getDestination(), &p->getModulationParameter ("knob1"));
    const float expected[] = { 0.0f, 5.0f, -3.0f, 0.0f, 0.5f, 0.0f }; // kept as stored, within ±1000
    for (int step = 0; step < 6; ++step)
        EXPECT_EQ (a.getStepValue (step), expected[step]) << step;

    auto& b = seq.getLane (1);
    // Offset -3 becomes 0, length 99 becomes 32, and rate -1 becomes 0, while preset 34 is kept as
    // read.
    EXPECT_EQ (b.getOffset(), 0);
    EXPECT_EQ (b.getLength(), 32);
    EXPECT_EQ (b.getRate(), 0);
    // An unknown destination ID leaves the lane without a destination rather than failing the
    // load.
    EXPECT_EQ (b.getDestination(), nullptr);
    EXPECT_EQ (b.lastSelectedLanePreset, 34);
    // 1e999 is stored as 0, like nan and abc above.
    EXPECT_EQ (b.getStepValue (0), 0.0f);
    EXPECT_EQ (b.getStepValue (1), 0.25f);

    EXPECT_EQ (seq.getLane (2).getDestination(), &p->getModulationParameter ("knob2"));
    EXPECT_TRUE (seq.getLane (2).isEnabled()); // defaults of a bare element
}

TEST (SequencerModel, LoadingBoundsTheNumberOfLanes)
{
    auto p = makePreparedProcessor();
    juce::XmlElement xml ("sequencer");
    for (int i = 0; i < 1000; ++i)
        xml.createNewChildElement ("parameter");

    p->getSequencer().loadFromXml (xml);
    // A thousand children are cut off at Sequencer::maxLanes.
    EXPECT_EQ (p->getSequencer().getNumLanes(), Sequencer::maxLanes);
}

TEST (SequencerModel, LockAndTheDefaultSequence)
{
    auto p = makePreparedProcessor();
    auto& seq = p->getSequencer();
    Recorder rec (seq);

    seq.setSequencerLocked (true);
    seq.setSequencerLocked (true);
    EXPECT_TRUE (seq.isSequencerLocked());

    // A restore skips the sequencer while it is locked.
    auto state = p->createXml();
    // A restore with an empty sequencer section would clear the lanes if the lock did not skip it.
    state->getChildByName ("sequencer")->deleteAllChildElements();
    p->loadFromXml (*state);
    EXPECT_EQ (seq.getNumLanes(), 9);

    // Randomizing all lanes clears the lock, as the next check shows.
    seq.randomizeAllLanes();
    EXPECT_FALSE (seq.isSequencerLocked());
    EXPECT_NE (seq.getLane (4).getStepValue (0), 0.0f);

    // A three-lane sequence, then the default: the three lanes stay with their
    // destinations, take the default shape, and lanes 0 and 1 are disabled.
    seq.loadFromXml (*parse (R"(<sequencer><parameter destination="knob3"/><parameter/><parameter/></sequencer>)"));
    // A non-zero value that the default preset must overwrite.
    seq.getLane (2).setStepValue (3, 0.7f);
    seq.setOffset (5);
    seq.setStepMute (9, true);
    // Cleared so only the notifications of the default load remain.
    rec.events.clear();
    // Passing true is reported as a preset with an empty name and the reset flag.
    seq.loadDefaultSequencerPreset (true);

    ASSERT_EQ (seq.getNumLanes(), 3);
    EXPECT_EQ (seq.getOffset(), 0);
    EXPECT_FALSE (seq.isStepMuted (9));
    EXPECT_EQ (seq.getLane (0).getDestination(), &p->getModulationParameter ("knob3"));
    // With three lanes the first two take the disabled state of the gain lanes, and their
    // destinations are kept.
    EXPECT_FALSE (seq.getLane (0).isEnabled());
    EXPECT_FALSE (seq.getLane (1).isEnabled());
    EXPECT_TRUE (seq.getLane (2).isEnabled());
    EXPECT_EQ (seq.getLane (2).getStepValue (3), 0.0f);
    EXPECT_EQ (rec.events.back(), "preset '' reset");
    // Loading the default preset reports no lock change.
    EXPECT_EQ (std::count (rec.events.begin(), rec.events.end(), "locked"), 0);
}

TEST (SequencerModel, DefaultShapeIsARampOrZerosByTheSetting)
{
    auto p = makePreparedProcessor();
    auto& lane = p->getSequencer().getLane (3);

    for (const bool ramp : { true, false })
    {
        // The processor setting chooses between a ramp and zeros for the default shape.
        p->setDefaultParamLaneIsRamp (ramp);
        lane.setLocked (true);
        lane.setOffset (3);
        lane.setRate (2);
        lane.setStepMute (1, true);
        lane.applyDefaultShape();

        // The default shape also unlocks the lane, resets offset to 0 and rate to 10, and clears
        // the lane's own mutes.
        EXPECT_FALSE (lane.isLocked());
        EXPECT_EQ (lane.getOffset(), 0);
        EXPECT_EQ (lane.getRate(), 10);
        EXPECT_FALSE (lane.isLaneStepMuted (1));
        EXPECT_FLOAT_EQ (lane.getStepValue (31), ramp ? 1.0f : 0.0f);
        // The ramp is step / 31, so step 31 gives 1 and step 1 gives 1/31.
        EXPECT_FLOAT_EQ (lane.getStepValue (1), ramp ? 1.0f / 31.0f : 0.0f);
    }
}

TEST (SequencerModelThreads, LanesChangedOnAnotherThreadAreAnnouncedOnTheMessageThreadOncePerLoad)
{
    auto processor = makePreparedProcessor();
    auto& sequencer = processor->getSequencer();

    // Records each announcement with the lanes' rates as the list then holds them, as a view reads them.
    struct Announcements : Sequencer::Listener
    {
        explicit Announcements (Sequencer& s) : sequencer (s) { sequencer.addListener (this); }
        ~Announcements() override { sequencer.removeListener (this); }
        void lanesChanged() override
        {
            // Stays false once any call arrives off the message thread.
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            std::string rates = "lanes";
            // Reads the list as it stands at announcement time, not at the moment of the change.
            for (auto& lane : sequencer.getLaneList())
                rates += " " + std::to_string (lane->getRate());
            events.push_back (rates);
        }
        Sequencer& sequencer;
        std::vector<std::string> events;
        bool onMessageThread = true;
    } announcements (sequencer);

    // Rate i tags each lane, so the held list can be checked after removal.
    for (int i = 0; i < sequencer.getNumLanes(); ++i)
        sequencer.getLane (i).setRate (i);

    // A list taken before keeps its lanes whole after another thread removed them.
    const auto held = sequencer.getLaneList();

    const auto preset = parse (R"(<sequencer offset="0" length="32">
        <parameter rate="20"/><parameter rate="21"/></sequencer>)");

    // Each load runs and joins on its own worker thread, so the model changes before any message
    // is processed.
    std::thread ([&] { sequencer.loadFromXml (*preset); }).join();
    std::thread ([&] { sequencer.loadFromXml (*preset); }).join();

    // The sequence itself changed at once; nothing was announced yet.
    ASSERT_EQ (sequencer.getNumLanes(), 2);
    EXPECT_TRUE (announcements.events.empty());
    // The held list still owns the nine original lanes, with their rates intact.
    EXPECT_EQ (held.size(), 9u);
    EXPECT_EQ (held[8]->getRate(), 8);
    // held[8] is no longer part of the sequencer's lanes.
    EXPECT_FALSE (sequencer.containsLane (held[8].get()));

    // Two loads, each removing nine or two lanes and adding two: one announcement, of the list as it is.
    pumpMessages();
    // Both loads collapse into one announcement, which reads the final two lanes with rates 20 and
    // 21.
    EXPECT_EQ (announcements.events, std::vector<std::string>{ "lanes 20 21" });
    EXPECT_TRUE (announcements.onMessageThread);

    // A lane out of the sequence takes no destination: no parameter may follow it.
    auto* before = held[0]->getDestination();
    // A removed lane ignores a destination given by ID, so knob1 stays unmodulated.
    held[0]->setDestination ("knob1");
    EXPECT_EQ (held[0]->getDestination(), before);
    EXPECT_EQ (processor->getModulationParameter ("knob1").getModulator(), nullptr);
}
