/*
 * Tests how a sequencer parameter lane is written to and read back from its clipboard text and its
 * XML element. The clipboard text is the word "lane", then 32 step values, then 32 mute flags.
 * Each test gets a prepared processor from the fixture and edits its lane 2; makeRamp fills steps
 * 0 to 31 with step/31 for recognisable values. The checks cover how bad words read, the ±1000
 * bound on values, and sequence mutes going into the clipboard text but not the XML. They also
 * cover locale independence, the order listeners are told in, and how little parsing a huge text
 * allocates.
 */
#include "AllocationCounter.h"
#include "SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <locale>

using namespace zelt::test;
using quarn::ParameterLane;

namespace
{
// Concatenates n copies of s; a count of zero or less gives an empty string because the loop tests
// before it decrements. For example, repeat ("0 ", 3) is "0 0 0 ".
std::string repeat (const std::string& s, int n)
{
    std::string r;
    while (n-- > 0)
        r += s;
    return r;
}

// Renders the element on one line with no XML header, so a whole element can be compared with one
// literal string.
std::string singleLine (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

// Records the name of each notification from either of the lane's two listener interfaces, in the
// order they arrive.
struct LaneRecorder : ParameterLane::Listener, quarn::Lane::Listener
{
    explicit LaneRecorder (ParameterLane& l) : lane (l)
    {
        // The casts pick the addListener overload for each interface, since this object converts
        // to both.
        lane.addListener (static_cast<ParameterLane::Listener*> (this));
        lane.addListener (static_cast<quarn::Lane::Listener*> (this));
    }
    ~LaneRecorder() override
    {
        // Removal mirrors the constructor so the lane keeps no pointer to a destroyed recorder.
        lane.removeListener (static_cast<ParameterLane::Listener*> (this));
        lane.removeListener (static_cast<quarn::Lane::Listener*> (this));
    }
    void laneStepValueChanged (ParameterLane&, int, float) override { events.push_back ("value"); }
    void laneEnabledChanged (bool) override { events.push_back ("enabled"); }
    void laneLockedChanged (bool) override { events.push_back ("locked"); }
    void laneStepMuteChanged (quarn::Lane&, juce::uint16, bool) override { events.push_back ("mute"); }
    void laneRateChanged (quarn::Lane&, juce::uint16) override { events.push_back ("rate"); }

    // Held by reference: the lane must outlive the recorder.
    ParameterLane& lane;
    std::vector<std::string> events;
};

/** A processor whose lane 2 (knob1) is ready to edit. */
struct LaneText : testing::Test
{
    std::unique_ptr<quarn::QuarnAudioProcessor> processor = makePreparedProcessor();
    // Declared after processor, so it is initialised once the processor exists; it stays valid
    // only as long as the processor does.
    ParameterLane& lane = processor->getSequencer().getLane (2);

    void makeRamp()
    {
        // Step values run 0, 1/31, 2/31 and so on up to 1; step 1 is written as 0.0322581 in six
        // significant digits.
        for (int step = 0; step < 32; ++step)
            lane.setStepValue (step, (float)step / 31.0f);
    }
};
} // namespace

TEST_F (LaneText, ClipboardTextsOfADefaultAndARampLane)
{
    // A default lane writes 64 zeros: 32 values, then 32 mute flags.
    EXPECT_EQ (lane.toClipboardText(), "lane " + repeat ("0 ", 64));

    makeRamp();
    lane.setStepMute (2, true);
    processor->getSequencer().setStepMute (3, true); // the text carries the sequence's mutes too
    const auto text = lane.toClipboardText();
    // The 37 characters are "lane " and the first four ramp values.
    EXPECT_EQ (text.substr (0, 37), "lane 0 0.0322581 0.0645161 0.0967742 ");
    // The last 66 characters are 33 two-character words: step 31's value 1, then the 32 mute flags
    // with step 2 (the lane's mute) and step 3 (the sequence's mute) set.
    EXPECT_EQ (text.substr (text.size() - 2 * 33), "1 0 0 1 1 " + repeat ("0 ", 28));
}

TEST_F (LaneText, ClipboardRoundTripMovesSequenceMutesIntoTheLane)
{
    makeRamp();
    lane.setStepMute (7, true);
    processor->getSequencer().setStepMute (3, true);
    const auto text = lane.toClipboardText();

    auto& other = processor->getSequencer().getLane (3);
    // Lane 3 takes the sequence's step-3 mute as its own lane mute, so writing it back gives the
    // same text.
    other.fromClipboardText (text);
    EXPECT_EQ (other.toClipboardText(), text);
    EXPECT_TRUE (other.isLaneStepMuted (3));
    EXPECT_TRUE (other.isLaneStepMuted (7));
    for (int step = 0; step < 32; ++step) // six significant digits
        EXPECT_NEAR (other.getStepValue (step), lane.getStepValue (step), 1.0e-6f);
}

TEST_F (LaneText, ClipboardTextThatIsNotALaneIsReportedAndChangesNothing)
{
    lane.setStepValue (0, 0.5f);

    // None of these starts with the exact word lane: wrong case, no words, a longer word, or
    // another word first.
    for (const char* text : { "LANE 1 1 1", "", "lanes 1 1", "  1 lane" })
    {
        testing::internal::CaptureStderr();
        lane.fromClipboardText (text);
        // The message has no newline; step 0 keeping 0.5 shows that a rejected text leaves the
        // lane untouched.
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "could not parse lane clipboard text") << text;
        EXPECT_EQ (lane.getStepValue (0), 0.5f);
    }
}

TEST_F (LaneText, MalformedOrShortClipboardNumbersCountAsZero)
{
    makeRamp();
    // abc, nan, the out-of-range 1e999 and the comma form 0,5 each read as 0, while 7 and -1 are
    // kept as given. With only eight words, steps 8 to 31 lose their ramp values and become 0.
    lane.fromClipboardText ("lane 0.5 abc 0.25 nan 7 -1 1e999 0,5");
    const float expected[] = { 0.5f, 0.0f, 0.25f, 0.0f, 7.0f, -1.0f, 0.0f, 0.0f, 0.0f };
    for (int step = 0; step < 9; ++step)
        EXPECT_EQ (lane.getStepValue (step), expected[step]) << step;
    EXPECT_EQ (lane.getStepValue (31), 0.0f);

    // After 32 zero values the mute words are "1 x 1 2": only an exact 1 mutes, so steps 1 and 3
    // stay unmuted and step 4, which has no word, does too.
    lane.fromClipboardText ("lane " + repeat ("0 ", 32) + "1 x 1 2");
    EXPECT_TRUE (lane.isLaneStepMuted (0));
    EXPECT_FALSE (lane.isLaneStepMuted (1));
    EXPECT_TRUE (lane.isLaneStepMuted (2));
    EXPECT_FALSE (lane.isLaneStepMuted (3));
    EXPECT_FALSE (lane.isLaneStepMuted (4));
}

// Once locked, neither setStepValue, randomize nor the pasted values change step values, yet the
// single pasted mute on step 0 is taken.
TEST_F (LaneText, LockedLaneKeepsItsValuesButTakesPastedMutes)
{
    lane.setStepValue (0, 0.5f);
    lane.setLocked (true);
    lane.setStepValue (0, 0.25f);
    lane.randomize();
    lane.fromClipboardText ("lane " + repeat ("1 ", 32) + "1 ");
    EXPECT_EQ (lane.getStepValue (0), 0.5f);
    EXPECT_EQ (lane.getStepValue (1), 0.0f);
    EXPECT_TRUE (lane.isLaneStepMuted (0));
}

TEST_F (LaneText, NumbersIgnoreTheProcessLocale)
{
    // A process locale that writes a decimal comma and groups thousands.
    struct CommaPunct : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The global locale takes ownership of the facet; the old locale is kept so it can be
    // restored.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaPunct));

    lane.setStepValue (0, 0.5f);
    const auto text = lane.toClipboardText();
    auto xml = lane.createXml();
    lane.fromClipboardText ("lane 0.25");
    const float pasted = lane.getStepValue (0);
    // Restored straight after the last lane call, with the results already held in locals, so
    // later tests run in the previous locale.
    std::locale::global (previous);

    EXPECT_EQ (text.substr (0, 9), "lane 0.5 ");
    EXPECT_TRUE (xml->getAllSubText().startsWith ("0.5 "));
    EXPECT_EQ (pasted, 0.25f);
}

TEST_F (LaneText, StepValueEditsAndNotifications)
{
    LaneRecorder rec (lane);
    // The preset index is reset to -1 only when a value really changes.
    lane.lastSelectedLanePreset = 5;
    lane.setStepValue (0, 0.0f); // already 0: nothing
    EXPECT_EQ (lane.lastSelectedLanePreset, 5);
    lane.setStepValue (0, 2.0f); // stored as given: the trigger bounds what it plays
    EXPECT_EQ (lane.getStepValue (0), 2.0f);
    EXPECT_EQ (lane.lastSelectedLanePreset, -1);
    // NaN is stored as 0, a change from 2, so it sends the second "value" event.
    lane.setStepValue (0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (lane.getStepValue (0), 0.0f);
    lane.setStepValue (99, 0.5f); // no such step: ignored

    // These always notify, changed or not.
    lane.setRate (lane.getRate());
    lane.setEnabled (lane.isEnabled());
    lane.setLocked (lane.isLocked());
    lane.setStepMute (1, false);

    // Rate, enabled, locked and mute notify even when unchanged; the no-op and out-of-range value
    // edits send nothing.
    EXPECT_EQ (rec.events, (std::vector<std::string>{ "value", "value", "rate", "enabled", "locked", "mute" }));
}

TEST_F (LaneText, XmlOfADefaultAndARampLane)
{
    const auto zeros = repeat ("0", 32);
    // The mutes attribute holds one 0 or 1 character per step; the text is the 32 values, each
    // followed by a space.
    EXPECT_EQ (singleLine (*lane.createXml()),
               "<parameter offset=\"0\" length=\"32\" rate=\"10\" mutes=\"" + zeros +
                   "\" destination=\"knob1\" lastSelectedLanePreset=\"-1\" lanePresetIsBipolar=\"0\" enabled=\"1\""
                   " locked=\"0\">" +
                   repeat ("0 ", 32) + "</parameter>");

    makeRamp();
    processor->getSequencer().setStepMute (3, true); // not the lane's own: not written
    lane.setStepMute (1, true);
    auto xml = lane.createXml();
    // Only the lane's own mute is written, as the second character for step 1.
    EXPECT_EQ (xml->getStringAttribute ("mutes").toStdString(), "01" + repeat ("0", 30));
    EXPECT_TRUE (xml->getAllSubText().startsWith ("0 0.0322581 0.0645161 "));
    // The ramp ends with 30/31, written 0.967742, and then 1.
    EXPECT_TRUE (xml->getAllSubText().endsWith (" 0.967742 1 "));
}

TEST_F (LaneText, XmlDefaultsForMissingAttributes)
{
    // Non-default settings first, so the load below shows that each missing attribute falls back
    // to its default rather than keeping the current setting.
    lane.setStepMute (4, true);
    lane.setEnabled (false);
    lane.lanePresetIsBipolar = true;
    lane.setRate (3);

    lane.loadFromXml (*juce::parseXML ("<parameter>0.5</parameter>"));
    EXPECT_FALSE (lane.isLaneStepMuted (4));
    EXPECT_TRUE (lane.isEnabled());
    EXPECT_FALSE (lane.lanePresetIsBipolar);
    EXPECT_EQ (lane.getRate(), 10);
    EXPECT_EQ (lane.getStepValue (0), 0.5f);
    EXPECT_EQ (lane.getDestination(), &processor->getModulationParameter ("knob1")); // absent: unchanged
}

TEST_F (LaneText, ValuesFromATextAreKeptAsTheyAreWithinABound)
{
    struct Case
    {
        const char* word;
        float expected;
    };
    // Values within ±1000 are kept exactly; larger finite words give ±1000, and 1e39 does too.
    // nan, -inf, 1e400 and hex read as 0.
    const Case cases[] = {
        { "1.5", 1.5f },     { "-0.2", -0.2f }, { "999.99", 999.99f }, { "1e30", 1000.0f }, { "-1e30", -1000.0f },
        { "1e39", 1000.0f }, { "nan", 0.0f },   { "-inf", 0.0f },      { "1e400", 0.0f },   { "0x10", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.word);
        // The word under test goes in step 0, and 31 copies of 0.25 follow so step 31 shows the
        // rest was still read.
        const std::string values = std::string (c.word) + " " + repeat ("0.25 ", 31);

        lane.loadFromXml (*juce::parseXML ("<parameter>" + values + "</parameter>"));
        EXPECT_EQ (lane.getStepValue (0), c.expected);
        EXPECT_EQ (lane.getStepValue (31), 0.25f);

        // Resetting step 0 makes sure it is the paste below, not the XML load, that sets the value
        // being checked.
        lane.setStepValue (0, 0.5f);
        lane.fromClipboardText ("lane " + values);
        EXPECT_EQ (lane.getStepValue (0), c.expected);
    }
}

TEST_F (LaneText, ALaneTextIsReadOnlyAsFarAsItsValuesAndMutesGo)
{
    // 32 values, then a million more words: a few megabytes of text.
    std::string text = "0.75 " + repeat ("0.5 ", 31);
    const std::string kept = text;
    for (int i = 0; i < 1000000; ++i)
        text += "0.125 ";

    auto element = std::make_unique<juce::XmlElement> ("parameter");
    element->addTextElement (text);
    {
        zelt::test::ScopedAllocationCounter counter;
        lane.loadFromXml (*element);
        // A bound of 64 KiB for millions of characters shows the words after the 32 values are not
        // collected.
        EXPECT_LT (counter.bytesAllocated(), 64u * 1024u);
    }
    EXPECT_EQ (lane.getStepValue (0), 0.75f);
    EXPECT_EQ (lane.getStepValue (31), 0.5f);

    // A clipboard text: the words after the 32 mutes are never split either.
    const auto clipboard = "lane " + repeat ("0.25 ", 32) + "1 " + repeat ("0 ", 31) + text;
    {
        zelt::test::ScopedAllocationCounter counter;
        // The 32 values and 32 mutes are read, and the long text after them is skipped within the
        // same bound.
        lane.fromClipboardText (clipboard);
        EXPECT_LT (counter.bytesAllocated(), 64u * 1024u);
    }
    EXPECT_EQ (lane.getStepValue (31), 0.25f);
    EXPECT_TRUE (lane.isLaneStepMuted (0));
    EXPECT_FALSE (lane.isLaneStepMuted (1));

    // The text is read as the element's texts joined: a word may run on into the next text,
    // and a word far too long to be a number counts as 0.
    auto split = std::make_unique<juce::XmlElement> ("parameter");
    // Joined, the text reads "0.25", a 100000-digit word, then "0.5": steps 0 to 2 become 0.25, 0
    // and 0.5, and step 3, with no word, becomes 0.
    split->addTextElement ("0.2");
    split->addTextElement ("5 " + std::string (100000, '1') + " 0.5");
    lane.loadFromXml (*split);
    EXPECT_EQ (lane.getStepValue (0), 0.25f);
    EXPECT_EQ (lane.getStepValue (1), 0.0f);
    EXPECT_EQ (lane.getStepValue (2), 0.5f);
    EXPECT_EQ (lane.getStepValue (3), 0.0f);
}
