/*
 * Tests for Macro on a bare processor: which destination IDs it takes, the limit of four macros
 * per parameter, when and how it notifies listeners, how it reads its stored element text, and how
 * processBlock copies a macro knob's smoothed value onto each destination. A recording listener
 * logs every notification, whether the ID was in the list at that moment and whether the
 * processor's callback lock was free.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quarn;

namespace
{
/** Records every notification as "+id" or "-id", with what the macro held at
    that moment and whether another thread could take the callback lock. */
struct RecordingListener : Macro::Listener
{
    // The processor is kept so that each callback can test its callback lock.
    explicit RecordingListener (QuarnAudioProcessor& p) : processor (p) {}

    void macroDestinationAdded (Macro& macro, const juce::String& id) override { record (macro, "+" + id, id); }
    void macroDestinationRemoved (Macro& macro, const juce::String& id) override { record (macro, "-" + id, id); }

    void record (Macro& macro, const juce::String& event, const juce::String& id)
    {
        events.add (event);
        // Shows whether the list already, or still, contains the ID at the moment of the callback.
        heldDuringCall.push_back (macro.hasDestination (id));

        std::atomic<bool> free{ false };
        // The lock is tried from another thread because a thread already holding a reentrant lock
        // could always enter it again itself.
        std::thread other (
            [&]
            {
                if (processor.getCallbackLock().tryEnter())
                {
                    free = true;
                    processor.getCallbackLock().exit();
                }
            });
        // Joined before the flag is read, so the value pushed is final.
        other.join();
        lockFreeDuringCall.push_back (free.load());
    }

    QuarnAudioProcessor& processor;
    juce::StringArray events;
    std::vector<bool> heldDuringCall, lockFreeDuringCall;
};

std::vector<juce::String> destinationIDs (const Macro& macro)
{
    std::vector<juce::String> ids;
    for (auto& d : macro.getDestinations())
        ids.push_back (d.parameterID);
    return ids;
}

// The result is dereferenced by the tests, so the text must be valid XML.
std::unique_ptr<juce::XmlElement> xml (const char* text) { return juce::parseXML (juce::String (text)); }
} // namespace

TEST (MacroThreads, AddingTwiceOrAnUnknownIDNotifiesOnlyOnce)
{
    QuarnAudioProcessor p;
    auto& macro = *p.getMacro ("knob1");
    RecordingListener listener (p);
    macro.addListener (&listener);

    macro.addDestination ("effect1-param1");
    // A repeated add and IDs without a modulation buffer produce neither an entry nor an event.
    macro.addDestination ("effect1-param1");
    macro.addDestination ("bpm");         // no modulation buffer
    macro.addDestination ("no-such-one"); // nor here

    EXPECT_EQ (destinationIDs (macro), std::vector<juce::String> ({ "effect1-param1" }));
    EXPECT_EQ (listener.events, juce::StringArray ({ "+effect1-param1" }));
    macro.removeListener (&listener);
}

TEST (MacroThreads, AParameterFollowsAtMostFourMacros)
{
    QuarnAudioProcessor p;
    for (int n = 1; n <= 4; ++n)
        p.getMacro ("knob" + juce::String (n))->addDestination ("effect2-param3");

    auto& fifth = *p.getMacro ("knob5");
    RecordingListener listener (p);
    fifth.addListener (&listener);

    // The fifth holder is refused without any notification.
    fifth.addDestination ("effect2-param3");
    EXPECT_FALSE (fifth.hasDestination ("effect2-param3"));
    EXPECT_TRUE (listener.events.isEmpty());

    // Freeing one place lets the fifth macro in.
    p.getMacro ("knob2")->removeDestination ("effect2-param3");
    fifth.addDestination ("effect2-param3");
    EXPECT_TRUE (fifth.hasDestination ("effect2-param3"));
    fifth.removeListener (&listener);
}

TEST (MacroThreads, NotificationsComeOutsideTheLockWithTheListAsTheySay)
{
    QuarnAudioProcessor p;
    auto& macro = *p.getMacro ("knob3");
    RecordingListener listener (p);
    macro.addListener (&listener);

    macro.addDestination ("gain-in");
    macro.addDestination ("effect1-param2");
    macro.removeDestination ("dry-wet"); // not held: still announced
    macro.removeDestination ("gain-in");
    macro.addDestination ("effect3-dry-wet");
    // Clearing announces each held destination in list order: effect1-param2, then
    // effect3-dry-wet.
    macro.clearDestinations();

    EXPECT_EQ (listener.events, juce::StringArray ({ "+gain-in", "+effect1-param2", "-dry-wet", "-gain-in",
                                                     "+effect3-dry-wet", "-effect1-param2", "-effect3-dry-wet" }));
    // Added: already in the list; removed: still in it (except the one never held).
    EXPECT_EQ (listener.heldDuringCall, std::vector<bool> ({ true, true, false, true, true, true, true }));
    for (bool free : listener.lockFreeDuringCall)
        EXPECT_TRUE (free);
    EXPECT_TRUE (macro.getDestinations().empty());
    macro.removeListener (&listener);
}

TEST (Macro, ReadsItsElement)
{
    QuarnAudioProcessor p;
    auto& macro = *p.getMacro ("knob1");
    macro.addDestination ("effect6-param1");

    // Loading replaces the list, so effect6-param1 is gone.
    macro.loadFromXml (*xml ("<macro1>gain-in effect1-param2 </macro1>"));
    EXPECT_EQ (destinationIDs (macro), std::vector<juce::String> ({ "gain-in", "effect1-param2" }));

    // Any white space separates; unknown IDs and repeats are skipped.
    macro.loadFromXml (*xml ("<macro1>\n\tdry-wet   bogus\r\neffect4-param3 dry-wet</macro1>"));
    EXPECT_EQ (destinationIDs (macro), std::vector<juce::String> ({ "dry-wet", "effect4-param3" }));

    // An empty element leaves no destinations.
    macro.loadFromXml (*xml ("<macro1/>"));
    EXPECT_TRUE (macro.getDestinations().empty());
}

TEST (Macro, ReadsOnlyTheFirstWordsOfALongText)
{
    // Only the first maxStoredWords words count, and a word longer than any ID
    // is one of them: what follows is not read.
    QuarnAudioProcessor p;
    auto& macro = *p.getMacro ("knob1");
    // gain-in is word 1, longWord is word 2 and the junk brings the count to maxStoredWords − 1,
    // so effect1-param2 is the last word read and dry-wet is past the limit.
    const auto junk = juce::String::repeatedString ("bogus ", Macro::maxStoredWords - 3);
    // Eight characters repeated 65536 times make one word that matches no ID and is skipped.
    const auto longWord = juce::String::repeatedString ("gain-out", 1 << 16);

    juce::XmlElement element ("macro1");
    element.addTextElement ("gain-in " + longWord + " " + junk + "effect1-param2 dry-wet " +
                            juce::String::repeatedString ("knob2 ", 1 << 18));
    macro.loadFromXml (element);
    EXPECT_EQ (destinationIDs (macro), std::vector<juce::String> ({ "gain-in", "effect1-param2" }));
}

TEST (Macro, CopyReplacesTheDestinationAndTheLaterMacroWins)
{
    auto p = zelt::test::makePreparedProcessor (48000.0, 64);
    p->setRunState (1); // the knobs follow their own values, not their lanes
    *p->knobs[0] = 0.25f;
    *p->knobs[1] = 0.75f;

    p->getMacro ("knob1")->addDestination ("gain-in");        // range up to 1.995: not scaled
    p->getMacro ("knob1")->addDestination ("effect1-param1"); // shared with macro 2
    p->getMacro ("knob2")->addDestination ("effect1-param1");
    p->getMacro ("knob1")->addDestination ("knob1"); // its own knob: no copy onto itself

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // 200 blocks give the smoothing time to settle on the knob values.
    for (int block = 0; block < 200; ++block)
    {
        buffer.clear();
        p->processBlock (buffer, midi);
    }

    const float* knob1 = p->getModulationParameter ("knob1").getSmoothedBuffer();
    const float* knob2 = p->getModulationParameter ("knob2").getSmoothedBuffer();
    const float* gain = p->getModulationParameter ("gain-in").getSmoothedBuffer();
    const float* shared = p->getModulationParameter ("effect1-param1").getSmoothedBuffer();

    for (int i = 0; i < 64; ++i)
    {
        // Exact equality: destinations get a copy of the macro's samples, and for the shared one
        // macro 2 overwrites macro 1.
        EXPECT_EQ (gain[i], knob1[i]);
        EXPECT_EQ (shared[i], knob2[i]);
    }
    EXPECT_NEAR (gain[63], 0.25f, 1.0e-4f);
    EXPECT_NEAR (knob1[63], 0.25f, 1.0e-4f);
}

TEST (Macro, AReleasedDestinationFollowsItsOwnValueAgain)
{
    auto p = zelt::test::makePreparedProcessor (48000.0, 64);
    p->setRunState (1);
    *p->knobs[0] = 0.25f;
    auto& macro = *p->getMacro ("knob1");
    macro.addDestination ("effect1-param1"); // its own value stays 0.5

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    auto run = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            p->processBlock (buffer, midi);
        }
    };

    const auto& destination = std::as_const (*p).getModulationParameter ("effect1-param1");
    // After 100 blocks the destination reads the macro's 0.25 exactly.
    run (100);
    ASSERT_EQ (destination.getSmoothedBuffer()[63], 0.25f);

    macro.removeDestination ("effect1-param1");
    // Within one block of the release every sample is back at its own 0.5, with no ramp from 0.25.
    run (1);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (destination.getSmoothedBuffer()[i], 0.5f) << i;
}
