/*
 * Tests the credits overlay: opening it from the credits button widens the editor, its layout,
 * closing it with its button or a click beside it, the three settings toggles that write the
 * settings file at once and change the processor's behaviour, links sent through a replaced
 * launcher, and a manual link that overlaps no other text. The fixture resets the three switches
 * before and after each test, builds a fresh editor after the reset so its toggles start from the
 * defaults, and records each launch target instead of passing it on.
 */
#include "EditorTestSupport.h"

#include "core/Constants.h"
#include "core/UserSettings.h"
#include "editor/SystemLauncher.h"
#include "sequencer/ParameterLane.h"

namespace
{

using zelt::test::pumpMessages;

class CreditsPage : public zelt::test::EditorFixture
{
protected:
    CreditsPage()
    {
        // The switches start from their defaults, whatever an earlier test left in the settings file.
        setDefaults();
        editor = std::make_unique<quarn::QuarnAudioProcessorEditor> (*processor);
        // The hook adds each target to launched and reports success.
        quarn::SystemLauncher::setLaunchForTesting (
            [this] (const juce::String& target)
            {
                launched.add (target);
                return true;
            });
    }
    ~CreditsPage() override
    {
        // Clearing the hook and resetting the switches keeps this test's choices from reaching
        // later tests.
        quarn::SystemLauncher::setLaunchForTesting ({});
        setDefaults();
    }

    void setDefaults()
    {
        processor->setClickStepNumberMutesStep (true);
        processor->setDefaultParamLaneIsRamp (false);
        processor->setUpdateMacrosWithStepValues (true);
    }

    quarn::Credits& page() { return editor->creditsOverlay.credits; }

    void openPage()
    {
        showOnDesktop();
        click (editor->creditsButton);
        ASSERT_TRUE (editor->creditsOverlay.isVisible());
    }

    /** The value the settings file holds for a key, read from the disk again. */
    static juce::String storedValue (const char* key)
    {
        // Parsing the file again, rather than asking the processor, shows the value reached the
        // disk; an unparsable file or an absent key gives an empty string.
        auto xml = juce::parseXML (quarn::UserSettings::getUserFile());
        if (xml == nullptr)
            return {};
        // Each child holds a name and a val attribute; the first child whose name matches supplies
        // the value.
        for (auto* value : xml->getChildIterator())
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");
        return {};
    }

    juce::StringArray launched;
};

TEST_F (CreditsPage, OpensWidensAndClosesOnAClickBesideIt)
{
    // With the sequencer hidden the editor is 346 wide; opening the page widens it to 913 and
    // places the 600 by 300 page at (156, 23).
    processor->setSequencerVisible (false);
    ASSERT_EQ (editor->getWidth(), 346);
    openPage();
    EXPECT_EQ (editor->getWidth(), 913);
    EXPECT_EQ (page().getBounds(), juce::Rectangle<int> (156, 23, 600, 300));
    EXPECT_EQ (page().clickStepNumberToggle.getBounds(), juce::Rectangle<int> (105, 259, 190, 14));
    EXPECT_EQ (page().rampToggle.getBounds(), juce::Rectangle<int> (305, 259, 190, 14));
    EXPECT_EQ (page().updateMacrosToggle.getBounds(), juce::Rectangle<int> (105, 276, 190, 14));

    // A click on the page between its controls keeps it open.
    click (page().label);
    EXPECT_TRUE (editor->creditsOverlay.isVisible());

    // The close button hides it; so does a click on the editor around it.
    click (page().closeButton);
    EXPECT_FALSE (editor->creditsOverlay.isVisible());
    click (editor->creditsButton);
    ASSERT_TRUE (editor->creditsOverlay.isVisible());
    // The point (20, 10) in editor coordinates lies left of the page, which starts at x 156; a
    // move, a press and a release there close it.
    const auto beside = window.getLocalPoint (editor.get(), juce::Point<float> (20.0f, 10.0f));
    send (*window.getPeer(), beside, {});
    send (*window.getPeer(), beside, juce::ModifierKeys::leftButtonModifier);
    send (*window.getPeer(), beside, {});
    EXPECT_FALSE (editor->creditsOverlay.isVisible());
}

TEST_F (CreditsPage, TogglesWriteTheSettingsAndChangeTheBehaviour)
{
    openPage();
    struct Case
    {
        juce::ToggleButton* toggle;
        const char* key;
        std::function<bool()> flag;
    };
    // Each case pairs a toggle with its settings key and the processor getter it drives; one click
    // must flip the toggle, the flag and the stored "1" or "0" together.
    const Case cases[] = {
        { &page().clickStepNumberToggle, quarn::UserSettings::clickStepNumberMutesKey,
          [this] { return processor->getClickStepNumberMutesStep(); } },
        { &page().rampToggle, quarn::UserSettings::defaultLaneIsRampKey,
          [this] { return processor->getDefaultParamLaneIsRamp(); } },
        { &page().updateMacrosToggle, quarn::UserSettings::updateMacrosKey,
          [this] { return processor->getUpdateMacrosWithStepValues(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        const bool before = c.toggle->getToggleState();
        EXPECT_EQ (before, c.flag());
        click (*c.toggle);
        EXPECT_EQ (c.toggle->getToggleState(), !before);
        EXPECT_EQ (c.flag(), !before);
        EXPECT_EQ (storedValue (c.key), !before ? "1" : "0") << "written at once";
    }

    // A new editor shows what the processor keeps.
    editor = std::make_unique<quarn::QuarnAudioProcessorEditor> (*processor);
    // The loop flipped every switch from its default, so updating macros now reads false and the
    // ramp true.
    EXPECT_FALSE (page().updateMacrosToggle.getToggleState());
    EXPECT_TRUE (page().rampToggle.getToggleState());

    // With the ramp switch on the next default sequencer preset uses ramps.
    auto& sequencer = processor->getSequencer();
    // With the ramp switch on, lane 0 of the default preset rises from 0 at step 0 to 1 at step
    // 31.
    sequencer.loadDefaultSequencerPreset (false);
    auto& lane = sequencer.getLane (0);
    EXPECT_EQ (lane.getStepValue (0), 0.0f);
    EXPECT_EQ (lane.getStepValue (31), 1.0f);

    // Knobs no longer follow their modulation.
    processor->knobs[0]->setValueNotifyingHost (0.1f);
    for (int i = 0; i < sequencer.getNumLanes(); ++i)
        if (sequencer.getLane (i).getDestinationID() == "knob1")
            for (int step = 0; step < quarn::Lane::numSteps; ++step)
                sequencer.getLane (i).setStepValue (step, 0.9f);
    processor->setRunState (2);
    render (40);
    editor->refresh();
    EXPECT_NEAR (editor->macroKnobs[0]->getValue(), 0.1, 1e-6);
}

TEST_F (CreditsPage, LinksOpenThroughTheLauncher)
{
    openPage();
    click (page().websiteLink);
    click (page().manualLink);
    ASSERT_EQ (launched.size(), 2);
    EXPECT_EQ (launched[0], quarn::Credits::websiteAddress);
    EXPECT_EQ (launched[1], quarn::Credits::manualUrl().toString (true));
    EXPECT_TRUE (launched[1].contains ("1.0.10"));

    // A file URL is refused: openUrl returns false and the hook records nothing new.
    EXPECT_FALSE (quarn::SystemLauncher::openUrl (juce::URL ("file:///etc/passwd")));
    EXPECT_EQ (launched.size(), 2);
}

TEST_F (CreditsPage, TheManualLinkIsClearOfEveryOtherText)
{
    // This test reads the page without opening it; its bounds are already 600 by 300.
    auto& p = page();
    ASSERT_EQ (p.getLocalBounds(), juce::Rectangle<int> (0, 0, 600, 300));

    // What the page draws itself: the two headings and every line of the credits, the version last.
    std::vector<std::pair<juce::String, juce::Rectangle<float>>> others = {
        { "CREDITS", { 16.0f, 16.0f, quarn::bookFont().withHeight (40.0f).getStringWidthFloat ("CREDITS"), 40.0f } },
        { "SETTINGS",
          { 16.0f, (float)p.clickStepNumberToggle.getY(),
            quarn::bookFont().withHeight (16.0f).getStringWidthFloat ("SETTINGS"), 16.0f } },
    };
    const auto layout = p.creditsLayout();
    // The credits layout is drawn centred at the top of creditsArea, so the same justification
    // gives the offset that moves each line from layout to page coordinates; empty line bounds are
    // skipped.
    const auto origin = juce::Justification (juce::Justification::centredTop)
                            .appliedToRectangle ({ layout.getWidth(), layout.getHeight() }, p.creditsArea())
                            .getPosition();
    ASSERT_GT (layout.getNumLines(), 1);
    for (int i = 0; i < layout.getNumLines(); ++i)
        if (const auto line = layout.getLine (i).getLineBounds(); !line.isEmpty())
            others.emplace_back ("credits line " + juce::String (i), line + origin);
    // The version is the last non-empty credits line, so it must lie below y 200.
    const auto& version = others.back();
    EXPECT_GT (version.second.getY(), 200.0f) << "the version closes the credits";

    // The controls that show text, and the empty label, which would take the link's clicks.
    for (auto* c : std::initializer_list<juce::Component*>{ &p.websiteLink, &p.clickStepNumberToggle, &p.rampToggle,
                                                            &p.updateMacrosToggle, &p.closeButton, &p.label })
        others.emplace_back (c->getName() + " " + juce::String (typeid (*c).name()), c->getBounds().toFloat());

    const auto link = p.manualLink.getBounds().toFloat();
    EXPECT_TRUE (p.getLocalBounds().toFloat().contains (link));
    // The button draws its text one pixel in from each side.
    EXPECT_GE (link.getWidth() - 2.0f,
               quarn::bookFont().withHeight (16.0f).getStringWidthFloat (p.manualLink.getButtonText()))
        << "the whole text shows";
    // The link must not intersect any heading, credits line or listed control.
    for (const auto& [name, bounds] : others)
        EXPECT_FALSE (bounds.intersects (link)) << name << " " << bounds.toString();
}

} // namespace
