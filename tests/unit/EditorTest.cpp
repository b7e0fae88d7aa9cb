/*
 * Tests the plugin editor against a prepared processor, through a fixture that can also place the
 * editor in a window on the desktop so that mouse events reach controls through the window's peer.
 * Audio is driven by calling processBlock directly with render(), and the tests call refresh()
 * themselves instead of waiting for the editor's timer. The tests cover the GUI scale: its choice,
 * limits, persistence and the image set it selects. They also cover window width with and without
 * the sequencer, the switches and menus and their results, and notifications from the processor,
 * including ones from another thread. Further tests check knob and meter refresh, which areas a
 * tick repaints, and PNG snapshots written for inspection.
 */
#include "EditorTestSupport.h"

#include "sequencer/ParameterLane.h"
#include "views/StepGrid.h"

#include <thread>

namespace
{

using quarn::QuarnAudioProcessorEditor;
using zelt::test::EditorFixture;
using zelt::test::itemsOf;
using zelt::test::pumpMessages;

// Reads the uniform scale of the component's affine transform; the editor applies its effective
// scale (GUI scale times host scale) as a transform, so this is the scale it is drawn at.
float transformScale (const juce::Component& c) { return c.getTransform().getScaleFactor(); }

//==============================================================================
using EditorScales = EditorFixture;

TEST_F (EditorScales, EachItemScalesTheWindowAndIsSaved)
{
    // 913 by 346 is the unscaled size with the sequencer shown, and the fixture stored a scale of
    // 1.0, which selects item ID 4.
    EXPECT_EQ (editor->getWidth(), 913);
    EXPECT_EQ (editor->getHeight(), 346);
    EXPECT_EQ (editor->guiScaleBox.getSelectedId(), 4);
    EXPECT_EQ (editor->guiScaleBox.getNumItems(), 9);

    // Each item, selected with a synchronous notification, must set the scale, the transform and
    // the stored user setting all at once.
    for (const auto& item : QuarnAudioProcessorEditor::scaleItems)
    {
        SCOPED_TRACE (item.text);
        editor->guiScaleBox.setSelectedId (item.id, juce::sendNotificationSync);
        EXPECT_EQ (editor->getGuiScale(), item.scale);
        EXPECT_FLOAT_EQ (transformScale (*editor), item.scale);
        EXPECT_EQ (quarn::UserSettings::getGuiScale(), item.scale);
        // The layout stays in pixels of the 100 % window.
        EXPECT_EQ (editor->getBounds().getWidth(), 913);
        // Child bounds stay constant too, because scaling happens only through the transform and
        // never through the layout.
        EXPECT_EQ (editor->rateBox.getBounds(), juce::Rectangle<int> (743, 29, 35, 13));
        EXPECT_EQ (editor->macroKnobs[4]->getBounds(), juce::Rectangle<int> (152, 196, 45, 45));
    }

    // Choosing ID 2 and rebuilding the editor from the same processor shows the scale is read back
    // from the user settings: ID 2 reopens at 0.75 with ID 2 selected.
    editor->guiScaleBox.setSelectedId (2, juce::sendNotificationSync);
    editor.reset();
    editor = std::make_unique<QuarnAudioProcessorEditor> (*processor);
    EXPECT_EQ (editor->getGuiScale(), 0.75f);
    EXPECT_EQ (editor->guiScaleBox.getSelectedId(), 2);
    EXPECT_FLOAT_EQ (transformScale (*editor), 0.75f);
}

TEST_F (EditorScales, UntrustedScalesAreLimited)
{
    // Pairs of given and expected scale: NaN, infinity, zero and negatives fall back to 1.0,
    // finite values are clamped to 0.5..2.0 (0.2 gives 0.5, 7 gives 2), and 1.3 is kept even
    // though no item matches it.
    const std::pair<float, float> cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 1.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
        { 0.0f, 1.0f },
        { -2.0f, 1.0f },
        { 0.2f, 0.5f },
        { 7.0f, 2.0f },
        { 1.3f, 1.3f },
    };
    for (auto [given, expected] : cases)
    {
        // Resets the selection without a notification, so setGuiScale is not triggered and each
        // case starts from item 4.
        editor->guiScaleBox.setSelectedId (4, juce::dontSendNotification);
        editor->setGuiScale (given);
        EXPECT_EQ (editor->getGuiScale(), expected) << given;
        EXPECT_EQ (quarn::UserSettings::getGuiScale(), expected) << given;
    }
    // 1.3 is no item: the selection stays.
    EXPECT_EQ (editor->guiScaleBox.getSelectedId(), 4);

    // A bad value in the settings file opens the editor at a sane scale.
    quarn::UserSettings::closeFiles();
    // The settings file is rewritten by hand after closing it, so the next editor reads the raw
    // value 0.01 and must clamp it to 0.5.
    ASSERT_TRUE (quarn::UserSettings::getUserFile().replaceWithText (
        R"(<PROPERTIES><VALUE name="gui-scale" val="0.01"/></PROPERTIES>)"));
    editor = std::make_unique<QuarnAudioProcessorEditor> (*processor);
    EXPECT_EQ (editor->getGuiScale(), 0.5f);
}

TEST_F (EditorScales, HostScaleAndGuiScaleMultiply)
{
    editor->setGuiScale (0.75f);
    editor->setScaleFactor (2.0f);
    // The two scales multiply in the transform: 0.75 times 2.0 gives 1.5.
    EXPECT_FLOAT_EQ (transformScale (*editor), 1.5f);
    EXPECT_EQ (editor->getGuiScale(), 0.75f); // the user's choice is kept
    EXPECT_EQ (quarn::UserSettings::getGuiScale(), 0.75f);

    // Drawn through its own transform at 1.5: the 100 % images.
    showOnDesktop();
    // The image set is chosen while painting, so a repaint and a message pump are needed before
    // the flag is read.
    editor->repaint();
    pumpMessages (100);
    EXPECT_FALSE (editor->isUsing200PercentImages());

    // 1.0 times host 2.0 gives a physical scale of 2.0, above 1.5, so the 200 % images load and
    // the background doubles from 913 to 1826 pixels wide.
    editor->setGuiScale (1.0f);
    editor->repaint();
    pumpMessages (100);
    EXPECT_TRUE (editor->isUsing200PercentImages());
    EXPECT_EQ (editor->backgroundWithSequencer.getWidth(), 1826);
}

// Paints into an offscreen image with an explicit transform, with no window, so the image set
// depends only on the context's scale.
TEST_F (EditorScales, ImageSetSwitchesAbovePhysicalScaleOnePointFive)
{
    const auto paintAt = [&] (float scale)
    {
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paint (g);
        return editor->isUsing200PercentImages();
    };

    EXPECT_FALSE (editor->isUsing200PercentImages());
    // The threshold is strict: exactly 1.5 keeps the 100 % set, while 1.5001 switches to the 200 %
    // set.
    EXPECT_FALSE (paintAt (1.5f));
    EXPECT_EQ (editor->backgroundWithSequencer.getWidth(), 913);
    EXPECT_TRUE (paintAt (1.5001f));
    EXPECT_EQ (editor->backgroundWithSequencer.getWidth(), 1826);
    EXPECT_EQ (editor->backgroundWithoutSequencer.getWidth(), 694);
    EXPECT_TRUE (paintAt (2.0f));
    // Going back down to 1.0 reloads the 100 % set, so the choice is made on each paint and is not
    // a one-way switch.
    EXPECT_FALSE (paintAt (1.0f));
    EXPECT_EQ (editor->backgroundWithSequencer.getWidth(), 913);
}

//==============================================================================
using EditorWindow = EditorFixture;

// Sequencer visibility is processor state; setting it resizes the editor to 346 wide when narrow
// and 913 wide when wide.
TEST_F (EditorWindow, SequencerShownAndHidden)
{
    processor->setSequencerVisible (false);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 346, 346));
    processor->setSequencerVisible (true);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 913, 346));

    showOnDesktop();
    // A real click on the tab goes through the window's peer and changes the processor, which in
    // turn resizes the editor.
    click (editor->sequencerTabButton);
    EXPECT_FALSE (processor->isSequencerVisible());
    EXPECT_EQ (editor->getWidth(), 346);
    click (editor->sequencerTabButton);
    EXPECT_EQ (editor->getWidth(), 913);

    // A new editor opens at the processor's width.
    processor->setSequencerVisible (false);
    // A new editor takes its initial width from the processor, not from a default.
    editor = std::make_unique<QuarnAudioProcessorEditor> (*processor);
    EXPECT_EQ (editor->getWidth(), 346);
}

// Opening the presets or credits page from the narrow window widens it to 913, and the page
// overlay covers the editor's whole local bounds.
TEST_F (EditorWindow, PresetsAndCreditsPagesWidenTheNarrowWindow)
{
    showOnDesktop();
    for (auto* button : { &editor->presetButton, &editor->creditsButton })
    {
        processor->setSequencerVisible (false);
        ASSERT_EQ (editor->getWidth(), 346);
        click (*button);
        EXPECT_EQ (editor->getWidth(), 913);
        // The two overlays have different types, so both branches are cast to their common
        // Component base so that one reference can hold either.
        auto& overlay = button == &editor->presetButton ? static_cast<juce::Component&> (editor->presetsOverlay)
                                                        : static_cast<juce::Component&> (editor->creditsOverlay);
        EXPECT_TRUE (overlay.isVisible());
        EXPECT_EQ (overlay.getBounds(), editor->getLocalBounds());
        // A click beside the page closes it.
        const auto corner = window.getLocalPoint (&overlay, juce::Point<float> (5.0f, 5.0f));
        send (*window.getPeer(), corner, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send (*window.getPeer(), corner, {});
        pumpMessages (10);
        EXPECT_FALSE (overlay.isVisible());
    }
}

TEST_F (EditorWindow, SwitchesAndButtonsDriveTheModels)
{
    showOnDesktop();
    auto& sequencer = processor->getSequencer();

    // Run state 2 is the default running state; a left click toggles between 2 and 1.
    ASSERT_EQ (processor->getRunState(), 2); // the default state runs
    EXPECT_TRUE (editor->runToggle.getToggleState());
    click (editor->runToggle);
    EXPECT_EQ (processor->getRunState(), 1);
    // A right-button click leaves the state at 1.
    click (editor->runToggle, true); // the right button does nothing
    EXPECT_EQ (processor->getRunState(), 1);
    click (editor->runToggle);
    EXPECT_EQ (processor->getRunState(), 2);

    click (editor->powerToggle);
    EXPECT_TRUE (processor->isBypassed());
    click (editor->powerToggle);
    EXPECT_FALSE (processor->isBypassed());

    // Flipping sync changes the parameter at once, but the tempo box only follows after render(2)
    // lets the clock report the change and the processor's timer passes it on; the wait is bounded
    // by 1000.
    const bool synced = processor->syncToHost->get();
    click (editor->syncToggle);
    EXPECT_NE (processor->syncToHost->get(), synced);
    render (2); // the clock reports the change, the processor passes it on its timer
    zelt::test::runMessageLoopUntil ([&] { return editor->bpmBox.isEnabled() == synced; }, 1000);
    // The box ends enabled exactly when sync was on before the click, i.e. when it is now off.
    EXPECT_EQ (editor->bpmBox.isEnabled(), synced) << "the tempo box is off while synced";

    click (editor->lockToggle);
    EXPECT_TRUE (sequencer.isSequencerLocked());

    // Randomize unlocks and draws new values for every lane.
    std::vector<float> before;
    // Records step 5 of every lane so the effect of randomize can be counted.
    for (int i = 0; i < sequencer.getNumLanes(); ++i)
        before.push_back (sequencer.getLane (i).getStepValue (5));
    click (editor->randomizeButton);
    EXPECT_FALSE (sequencer.isSequencerLocked());
    EXPECT_FALSE (editor->lockToggle.getToggleState());
    int changed = 0;
    for (int i = 0; i < sequencer.getNumLanes(); ++i)
        changed += sequencer.getLane (i).getStepValue (5) != before[(size_t)i] ? 1 : 0;
    // Allows at most one lane to draw the same value again by chance.
    EXPECT_GE (changed, sequencer.getNumLanes() - 1);

    // The options button toggles the effects panel on each click.
    click (editor->optionsButton);
    EXPECT_TRUE (editor->effectsPanel.isVisible());
    click (editor->optionsButton);
    EXPECT_FALSE (editor->effectsPanel.isVisible());
}

TEST_F (EditorWindow, ResetMenu)
{
    auto& sequencer = processor->getSequencer();
    // The menu is built without being shown, so its entries and its result handler can be checked
    // separately.
    const auto items = itemsOf (editor->createResetMenu());
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "RESET");
    EXPECT_EQ (items[1].text, "CANCEL");

    sequencer.setOffset (3);
    for (int dismissedOrCancelled : { 0, 2 })
    {
        // Result 0 (dismissed) and 2 (CANCEL) leave the offset at 3; only 1 (RESET) sets it to 0.
        editor->handleResetMenuResult (dismissedOrCancelled);
        EXPECT_EQ (sequencer.getOffset(), 3);
    }
    editor->handleResetMenuResult (1);
    EXPECT_EQ (sequencer.getOffset(), 0);

    // Opened for real and left open when the editor goes: the menu closes with it.
    showOnDesktop();
    editor->confirmSequencerReset();
    pumpMessages (50);
    // True here means a real menu was open after confirmSequencerReset, so the menu is shown
    // asynchronously but is present after the pump.
    EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), true);
    editor->confirmSequencerReset();
    pumpMessages (50);
    // The second menu is left open while the editor is destroyed; the false result afterwards
    // shows it was closed along with the editor.
    editor.reset();
    pumpMessages (50);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (EditorWindow, SequencerPresetMenu)
{
    auto& sequencer = processor->getSequencer();
    EXPECT_EQ (editor->sequencerPresetLabel.getText(), "Default");

    auto items = itemsOf (editor->createSequencerPresetMenu());
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "DEFAULT");
    EXPECT_TRUE (items[0].ticked);
    EXPECT_EQ (items[1].text, "SAVE PRESET");
    EXPECT_EQ (items[2].text, "LOAD PRESET");
    // LOAD PRESET stays disabled until a desktop preset file exists.
    EXPECT_FALSE (items[2].enabled);

    sequencer.getLane (3).setStepValue (0, 0.25f);
    editor->handleSequencerPresetMenuResult (QuarnAudioProcessorEditor::saveSequencerPresetId);
    EXPECT_TRUE (quarn::Sequencer::getDesktopPresetFile().existsAsFile());
    items = itemsOf (editor->createSequencerPresetMenu());
    EXPECT_TRUE (items[2].enabled);

    sequencer.getLane (3).setStepValue (0, 0.75f);
    // Result 0 loads nothing, so the value set afterwards (0.75) survives until the explicit load
    // brings back the saved 0.25.
    editor->handleSequencerPresetMenuResult (0);
    EXPECT_EQ (sequencer.getLane (3).getStepValue (0), 0.75f);
    editor->handleSequencerPresetMenuResult (QuarnAudioProcessorEditor::loadSequencerPresetId);
    EXPECT_EQ (sequencer.getLane (3).getStepValue (0), 0.25f);

    // Listed presets, by position; the current one is ticked and named in the label.
    const auto folder = quarn::sequencerPresetsFolder();
    folder.createDirectory();
    // One saved desktop preset is copied under two names, giving two listed presets.
    sequencer.saveSequencerPresetToDesktop();
    for (auto* name : { "Alpha.xml", "Beta.xml" })
        ASSERT_TRUE (quarn::Sequencer::getDesktopPresetFile().copyFileTo (folder.getChildFile (name)));
    sequencer.scanSequencerPresets();
    // The menu is built before its result is handled, as when a user opens it; with Alpha and Beta
    // listed, ID 2 picks Beta.
    editor->createSequencerPresetMenu();
    editor->handleSequencerPresetMenuResult (2);
    EXPECT_EQ (sequencer.getCurrentSequencerPresetName(), "Beta");
    EXPECT_EQ (editor->sequencerPresetLabel.getText(), "Beta");
    items = itemsOf (editor->createSequencerPresetMenu());
    // Five entries: DEFAULT, Alpha, Beta (ID 2, ticked), and the save and load entries.
    ASSERT_EQ (items.size(), 5u);
    EXPECT_EQ (items[2].text, "Beta");
    EXPECT_EQ (items[2].id, 2);
    EXPECT_TRUE (items[2].ticked);
    EXPECT_FALSE (items[0].ticked);
    // An ID with no entry changes nothing.
    editor->handleSequencerPresetMenuResult (99); // no such entry
    EXPECT_EQ (sequencer.getCurrentSequencerPresetName(), "Beta");
    editor->handleSequencerPresetMenuResult (QuarnAudioProcessorEditor::defaultSequencerPresetId);
    EXPECT_EQ (editor->sequencerPresetLabel.getText(), "Default");
    // The fixture's destructor only deletes the desktop preset file, so the listed folder is
    // removed here.
    folder.deleteRecursively();
}

TEST_F (EditorWindow, EveryMenuIsDrawnAtTheEditorsScale)
{
    showOnDesktop();
    auto& row = *editor->sequencerComponent.getRow (0);
    auto& effectKnob = *editor->effectsPanel.getStrip (0).knobs[0];
    // Each menu is named, paired with the control that opens it, tagged with whether it opens on a
    // right click, and tagged with whether the effects panel must be visible for that control to
    // be clickable.
    const struct
    {
        const char* name;
        juce::Component& opener;
        bool rightButton, effectsShown;
    } menus[] = {
        { "reset", editor->resetButton, false, false },
        { "sequencer presets", editor->sequencerPresetLabel, false, false },
        { "macro knob", *editor->macroKnobs[0], true, false },
        { "effect knob", effectKnob, true, true },
        { "effect type", editor->effectsPanel.getStrip (0).effectBox, false, true },
        { "lane", row.getTitleLabel().menuButton, false, false },
        { "lane clear", row.getTitleLabel().clearButton, false, false },
    };

    // The host's scale and the GUI scale multiply.
    for (const auto [hostScale, guiScale] : { std::pair{ 1.0f, 2.0f }, std::pair{ 2.0f, 0.75f } })
    {
        // The GUI scale and the host scale are both set; the window is then told that the editor's
        // bounds changed, as the fixture does when showing it.
        editor->setGuiScale (guiScale);
        editor->setScaleFactor (hostScale);
        window.childBoundsChanged (editor.get());
        pumpMessages (20);
        for (const auto& menu : menus)
        {
            SCOPED_TRACE (juce::String (menu.name) + " at " + juce::String (hostScale * guiScale));
            editor->effectsPanel.setVisible (menu.effectsShown);
            click (menu.opener, menu.rightButton);
            // The open menu must be drawn at the product: 1×2 = 2 and 2×0.75 = 1.5.
            EXPECT_FLOAT_EQ (zelt::test::openMenuScale(), hostScale * guiScale);
            // Each menu is closed before the next control is clicked.
            juce::PopupMenu::dismissAllActiveMenus();
            pumpMessages (20);
        }
    }
}

// Notifications from another thread: the suite of the tests that start threads.
using EditorWindowThreads = EditorWindow;

TEST_F (EditorWindowThreads, ProcessorNotificationsUpdateTheControls)
{
    processor->setRunState (2);
    EXPECT_TRUE (editor->runToggle.getToggleState());
    // An unknown run state is ignored, so the toggle stays on.
    processor->setRunState (7); // no such state: unchanged
    EXPECT_TRUE (editor->runToggle.getToggleState());
    processor->setBypass (true);
    // The power toggle shows the opposite of bypass: bypassed means power off.
    EXPECT_FALSE (editor->powerToggle.getToggleState());
    processor->setMacroLabel (2, "WOBBLE");
    EXPECT_EQ (editor->macroLabels[2]->getText(), "WOBBLE");
    processor->getSequencer().setSequencerLocked (true);
    EXPECT_TRUE (editor->lockToggle.getToggleState());
    EXPECT_EQ (editor->presetLabel.getText(), "Default");

    // Typed into a macro label, the name reaches the processor.
    editor->macroLabels[0]->setText ("SWEEP", juce::sendNotificationSync);
    // Text entered into a macro label is passed on to the processor.
    EXPECT_EQ (processor->getMacroLabel (0), "SWEEP");

    // From another thread (a state restored there): the controls change on the message thread.
    std::thread other ([&] { processor->setBypass (false); });
    other.join();
    // Right after the other thread has finished, the toggle still shows the old state; only after
    // the pump does it change, so the update is posted to the message thread.
    EXPECT_FALSE (editor->powerToggle.getToggleState());
    pumpMessages (50);
    EXPECT_TRUE (editor->powerToggle.getToggleState());
}

TEST_F (EditorWindow, KnobsFollowTheirModulationOnlyWhenAsked)
{
    auto& sequencer = processor->getSequencer();
    quarn::ParameterLane* lane = nullptr;
    // Finds the lane whose destination is knob1; if several match, the last one wins.
    for (int i = 0; i < sequencer.getNumLanes(); ++i)
        if (sequencer.getLane (i).getDestinationID() == "knob1")
            lane = &sequencer.getLane (i);
    ASSERT_NE (lane, nullptr);
    lane->setEnabled (true);
    for (int step = 0; step < quarn::Lane::numSteps; ++step)
        lane->setStepValue (step, 0.9f);
    // The parameter is held at 0.1 while every step of the lane is 0.9, so the modulated display
    // value lies above 0.5 once 40 blocks have run.
    processor->knobs[0]->setValueNotifyingHost (0.1f);
    processor->setRunState (2);
    render (40);

    const auto modulated = processor->getModulationParameter ("knob1").getDisplayValue();
    ASSERT_GT (modulated, 0.5f);

    // With following off, the knob shows the parameter's own value of 0.1.
    processor->setUpdateMacrosWithStepValues (false);
    editor->refresh();
    EXPECT_NEAR (editor->macroKnobs[0]->getValue(), 0.1, 1e-6);

    processor->setUpdateMacrosWithStepValues (true);
    editor->refresh();
    EXPECT_NEAR (editor->macroKnobs[0]->getValue(), modulated, 1e-6);
    pumpMessages (20);
    // Following only moves the knob; after the pump the parameter still holds 0.1, so the
    // attachment did not write the displayed value back.
    EXPECT_NEAR (processor->knobs[0]->get(), 0.1f, 1e-6f) << "following must not write the parameter";
}

TEST_F (EditorWindow, AValueSetWhileNoAudioRunsIsNotPutBackByTheNextTick)
{
    processor->setUpdateMacrosWithStepValues (true);
    render (4);
    editor->refresh();
    auto& knob = *editor->macroKnobs[0];
    // The target is chosen away from the current value (0.7 below 0.5, else 0.2) so that any
    // change is observable.
    const double target = knob.getValue() < 0.5 ? 0.7 : 0.2;

    // The attachment writes the parameter on the message thread's next turn; a tick comes first.
    knob.setValue (target, juce::sendNotificationAsync);
    // refresh runs before the asynchronous notification is delivered; it must not put the old
    // value back on the knob.
    editor->refresh();
    pumpMessages (20);
    EXPECT_NEAR (processor->knobs[0]->get(), target, 1e-6);
    EXPECT_NEAR (knob.getValue(), target, 1e-6);
}

TEST_F (EditorWindow, TypedValuesReachTheirControls)
{
    // Typed values are in the display units of each range: percent for macros and the mix fader,
    // and decibels for the gains, which the sliders hold as linear gain.
    const juce::NormalisableRange<float> percent (0.0f, 100.0f), decibels (-100.0f, 6.0f);
    const struct
    {
        juce::Slider* target;
        float typed;
        const juce::NormalisableRange<float>& range;
        double expected;
    } cases[] = {
        { editor->macroKnobs[0].get(), 50.0f, percent, 0.5 },
        { editor->macroKnobs[0].get(), 150.0f, percent, 1.0 },
        { &editor->masterMixFader, -20.0f, percent, 0.0 },
        { &editor->gainInKnob, -6.0f, decibels, std::pow (10.0, -6.0 / 20.0) },
        { &editor->gainOutKnob, 9.0f, decibels, std::pow (10.0, 6.0 / 20.0) },
        { &editor->gainOutKnob, -200.0f, decibels, 1.0e-5 },
    };
    for (const auto& c : cases)
    {
        editor->applyTypedValue (c.typed, c.target, c.range);
        EXPECT_NEAR (c.target->getValue(), c.expected, 1.0e-4) << c.typed;
    }
    pumpMessages (20);
    // The last value typed into macro knob 0 (clamped to 1.0) reaches the processor's parameter
    // after the message pump.
    EXPECT_NEAR (processor->knobs[0]->get(), 1.0f, 1.0e-6f);
}

TEST_F (EditorWindow, MetersFollowTheLevels)
{
    editor->refresh();
    // With no audio yet, the label reads -inf, the level in dB sits at its floor of -60, and the
    // meter reads 0.
    EXPECT_EQ (editor->leftLevelLabel.getText(), "-inf");
    EXPECT_EQ (editor->leftLevelDb, -60.0f);
    EXPECT_EQ (editor->leftMeter.getLevel(), 0);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 200; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), ch == 0 ? 1.0f : 0.1f, 512);
        processor->processBlock (buffer, midi);
    }
    editor->refresh();
    EXPECT_TRUE (editor->leftLevelLabel.getText().endsWith ("dB"));
    // The louder left channel must read higher, and the quieter right channel must still read
    // above zero.
    EXPECT_GT (editor->leftMeter.getLevel(), editor->rightMeter.getLevel());
    EXPECT_GT (editor->rightMeter.getLevel(), 0);
}

//==============================================================================
// What the refresh timer repaints, seen where it leaves the editor for the window.
using zelt::test::RepaintRecorder;

// Installs a recorder that captures the areas the editor hands to the window when repainting; the
// constructor settles parameter glides, starts the sequencer, and clears the record so each test
// starts empty.
struct EditorRepaints : EditorFixture
{
    EditorRepaints()
    {
        showOnDesktop();
        editor->setCachedComponentImage (recorder); // owned by the editor
        render (200);                               // the parameters' glides from their first values settle
        processor->setRunState (2);
        render (1);
        editor->refresh();
        pumpMessages (50);
        recorder->areas.clear();
    }

    quarn::SequencerComponent& view() { return editor->sequencerComponent; }

    /** Renders until the first row's lane moves on by one step. */
    void renderOneStep()
    {
        // Renders at most 100 single blocks until the step changes, then asserts that it advanced
        // by exactly one, wrapping at numSteps.
        auto& lane = view().getRow (0)->getParameterLane();
        const auto step = lane.getCurrentStep();
        for (int i = 0; i < 100 && lane.getCurrentStep() == step; ++i)
            render (1);
        ASSERT_EQ (lane.getCurrentStep(), (step + 1) % quarn::Lane::numSteps);
    }

    /** The number cells of steps first to last of a steps row, in the editor's coordinates. */
    juce::Rectangle<int> numberCells (quarn::StepsComponent& steps, int first, int last)
    {
        using namespace quarn::stepGrid;
        // The cells span from the smaller to the larger step: for steps 3 and 5, the span runs
        // from floor(3×columnPitch) to ceil(6×columnPitch), along the number strip at the bottom
        // of the row.
        const auto left = (int)std::floor ((float)juce::jmin (first, last) * columnPitch);
        const auto right = (int)std::ceil ((float)(juce::jmax (first, last) + 1) * columnPitch);
        const juce::Rectangle<int> cells (left, steps.getHeight() - numberStripHeight, right - left, numberStripHeight);
        // Converted to editor coordinates so they compare directly with the recorded areas.
        return editor->getLocalArea (&steps, cells);
    }

    RepaintRecorder* recorder = new RepaintRecorder (*editor);
};

TEST_F (EditorRepaints, ATickRepaintsNothingButThePlayPositionsThatMoved)
{
    // Nothing changed: neither a tick of the editor's own timer nor one more refresh repaints anything.
    pumpMessages (150);
    editor->refresh();
    EXPECT_TRUE (recorder->areas.isEmpty()) << recorder->areas.getBounds().toString();

    // One step on: each row repaints its old and its new number cell, nothing else.
    std::vector<int> before;
    for (int i = 0; i < view().getNumRows(); ++i)
        before.push_back (view().getRow (i)->getSteps().getPlayStep());
    renderOneStep();
    editor->refresh();

    // For each row, repaints may fall anywhere from the old to the new number cell; a wrap from
    // the last step to 0 allows the whole strip.
    juce::RectangleList<int> allowed;
    for (int i = 0; i < view().getNumRows(); ++i)
    {
        auto& steps = view().getRow (i)->getSteps();
        ASSERT_GE (before[(size_t)i], 0) << i;
        ASSERT_NE (steps.getPlayStep(), before[(size_t)i]) << i;
        allowed.add (numberCells (steps, before[(size_t)i], steps.getPlayStep()));
        // The new step's cell must actually have been repainted in every row.
        EXPECT_TRUE (
            recorder->areas.intersectsRectangle (numberCells (steps, steps.getPlayStep(), steps.getPlayStep())))
            << "row " << i << " does not show its new step";
    }
    // No recorded area may fall outside the allowed cells.
    for (const auto& area : recorder->areas)
        EXPECT_TRUE (allowed.containsRectangle (area)) << area.toString();
}

TEST_F (EditorRepaints, RowsOutOfSightFollowThePlayPositionWithoutRepainting)
{
    auto& row = *view().getRow (1);
    auto& detailed = view().getDetailedSteps();

    // Under the detailed steps of a selected row, the rows take their step unseen.
    view().setSelectedLane (&row);
    editor->refresh();
    pumpMessages (50);
    recorder->areas.clear();
    const auto was = detailed.getPlayStep();
    renderOneStep();
    editor->refresh();
    EXPECT_EQ (row.getSteps().getPlayStep(), detailed.getPlayStep());
    EXPECT_EQ (view().getRow (0)->getSteps().getPlayStep(), detailed.getPlayStep());
    for (const auto& area : recorder->areas)
        EXPECT_TRUE (numberCells (detailed, was, detailed.getPlayStep()).contains (area)) << area.toString();

    // The narrow window leaves the sequencer out; showing it again brings every row up to date.
    processor->setSequencerVisible (false);
    // The pump lets the narrow resize finish before the record is cleared.
    pumpMessages (50);
    recorder->areas.clear();
    renderOneStep();
    editor->refresh();
    // With the sequencer hidden, a step advance repaints nothing.
    EXPECT_TRUE (recorder->areas.isEmpty()) << recorder->areas.getBounds().toString();
    processor->setSequencerVisible (true);
    // After the sequencer is shown again, the detailed view already has the lane's current step.
    EXPECT_EQ (detailed.getPlayStep(), row.getParameterLane().getCurrentStep());
}

//==============================================================================
// Snapshots of the editor, written under the build folder to be looked at.
using EditorSnapshots = EditorFixture;

// Asserts the size, requires every pixel to be fully opaque (so the whole area was painted), then
// writes the image as a PNG.
void checkAndSave (const juce::Image& image, int width, int height, const juce::String& name)
{
    ASSERT_EQ (image.getWidth(), width) << name;
    ASSERT_EQ (image.getHeight(), height) << name;
    int unpainted = 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            unpainted += pixels.getPixelColour (x, y).getAlpha() != 255 ? 1 : 0;
    EXPECT_EQ (unpainted, 0) << name;

    const auto folder = juce::File (ZELT_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // Deleted first because a FileOutputStream on an existing file appends to the end.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

TEST_F (EditorSnapshots, AtEveryScaleAndWithTheSequencerHidden)
{
    processor->setMacroLabel (0, "CUTOFF");
    for (const auto& item : QuarnAudioProcessorEditor::scaleItems)
    {
        editor->setGuiScale (item.scale);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, item.scale);
        // Snapshot sizes follow the scale: at 2.0 the wide editor is 1826 by 692 pixels.
        checkAndSave (image, juce::roundToInt (913 * item.scale), juce::roundToInt (346 * item.scale),
                      juce::String ("editor-") + juce::String (juce::roundToInt (item.scale * 100)));
    }

    editor->effectsPanel.setVisible (true);
    for (const float scale : { 1.0f, 2.0f })
    {
        editor->setGuiScale (scale);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        checkAndSave (image, juce::roundToInt (913 * scale), juce::roundToInt (346 * scale),
                      "effects-" + juce::String (juce::roundToInt (scale * 100)));
    }
    editor->effectsPanel.setVisible (false);

    editor->creditsOverlay.setVisible (true);
    for (const float scale : { 1.0f, 2.0f })
    {
        editor->setGuiScale (scale);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        checkAndSave (image, juce::roundToInt (913 * scale), juce::roundToInt (346 * scale),
                      "credits-" + juce::String (juce::roundToInt (scale * 100)));
    }
    editor->creditsOverlay.setVisible (false);

    processor->setSequencerVisible (false);
    for (const float scale : { 1.0f, 2.0f })
    {
        editor->setGuiScale (scale);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        // The narrow window is 346 by 346 at 100 %.
        checkAndSave (image, juce::roundToInt (346 * scale), juce::roundToInt (346 * scale),
                      "editor-narrow-" + juce::String (juce::roundToInt (scale * 100)));
    }
}

TEST_F (EditorSnapshots, LaneMenuOverTheEditor)
{
    showOnDesktop();
    auto& menuButton = editor->sequencerComponent.getRow (0)->getTitleLabel().menuButton;
    for (const float scale : { 1.0f, 2.0f })
    {
        editor->setGuiScale (scale);
        window.childBoundsChanged (editor.get());
        pumpMessages (20);
        click (menuButton);
        // The open popup menu is the modal component, which lets it be snapshotted.
        auto* menu = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (menu, nullptr);
        ASSERT_FLOAT_EQ (zelt::test::openMenuScale(), scale);

        // The menu drawn where it lies over the editor, both at the screen's pixels, on a picture large
        // enough for both.
        const auto editorOnScreen = editor->getScreenBounds();
        const auto menuOnScreen = menu->localAreaToGlobal (menu->getLocalBounds());
        const auto area = editorOnScreen.getUnion (menuOnScreen);
        // The picture covers the union of the editor's and the menu's screen rectangles.
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (image);
            // Filled black first so that parts of the union covered by neither component are still
            // opaque, as checkAndSave requires.
            g.fillAll (juce::Colours::black);
            // Converts a screen rectangle into its offset within the union picture.
            const auto at = [&] (juce::Rectangle<int> r) { return r.getPosition() - area.getPosition(); };
            g.drawImageAt (editor->createComponentSnapshot (editor->getLocalBounds(), true, scale),
                           at (editorOnScreen).x, at (editorOnScreen).y);
            g.drawImageAt (menu->createComponentSnapshot (menu->getLocalBounds(), true, scale), at (menuOnScreen).x,
                           at (menuOnScreen).y);
        }
        checkAndSave (image, area.getWidth(), area.getHeight(),
                      "lane-menu-" + juce::String (juce::roundToInt (scale * 100)));
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
    }
}

} // namespace
