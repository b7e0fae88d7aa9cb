/*
 * Builds the plug-in window, binds its skinned controls to the processor's parameters through
 * attachments, and mirrors the processor, preset registry and sequencer through their listener
 * callbacks. A timer calls refresh every tick to update the level meters, move followed controls
 * to their modulated values and advance the sequencer's play position. The window's scale is the
 * host's display scale times the user's GUI scale, and both go to the base editor through
 * applyScale. paint watches the physical pixel scale and swaps between the 100 % and 200 % image
 * sets when it crosses 1.5. Menus open asynchronously, and their callbacks reach the editor only
 * through a SafePointer.
 */
#include "editor/QuarnAudioProcessorEditor.h"

#include "BinaryData.h"
#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"
#include "editor/ControlValueTexts.h"
#include "editor/PopupMenuOptions.h"

#include <cmath>

namespace quarn
{

// Each item pairs the menu text, a 1-based combo box ID and the scale. The onChange handler maps
// an ID to its scale, and setGuiScale maps a scale back to its ID through sameScale.
const std::array<QuarnAudioProcessorEditor::ScaleItem, 9> QuarnAudioProcessorEditor::scaleItems{ {
    { "50%", 1, 0.5f },
    { "75%", 2, 0.75f },
    { "90%", 3, 0.9f },
    { "100%", 4, 1.0f },
    { "110%", 5, 1.1f },
    { "125%", 6, 1.25f },
    { "150%", 7, 1.5f },
    { "175%", 8, 1.75f },
    { "200%", 9, 2.0f },
} };

namespace
{
// Packed ARGB colour for the macro name labels, passed to juce::Colour.
constexpr juce::uint32 macroLabelColour = 0xB3CCCCCC;
// Must match the six slots of macroLabels and the six macroKnobs entries that the followed table
// indexes directly.
constexpr int numMacroKnobs = 6;

// A relative tolerance of 2^-23 of the larger value, plus an absolute floor at the smallest normal
// float. A stored 1.1f therefore matches the 1.1f item even after small rounding, while 1.1 and
// 1.25 stay distinct.
bool sameScale (float a, float b)
{
    const auto difference = std::abs (a - b);
    return difference <= juce::jmax (a, b) * std::ldexp (1.0f, -23) || difference < std::numeric_limits<float>::min();
}

/** The host's display scale, from outside: 1 when it is no positive number. */
float sanitisedHostScale (float scale)
{
    // Examples: NaN, infinity, 0 or -1 give 1. A value of 10 gives 8, and 0.1 gives 0.25.
    return (std::isfinite (scale) && scale > 0.0f) ? juce::jlimit (0.25f, 8.0f, scale) : 1.0f;
}

// Takes the data and size as two arguments, so that one ZELT_IMAGE expansion fills both.
template <typename Control>
void setImage (Control& control, const void* data, int size)
{
    control.setImageData (data, size);
}
} // namespace

// The constructor pulls every control's starting state from the processor directly, because the
// listeners registered here only report later changes.
QuarnAudioProcessorEditor::QuarnAudioProcessorEditor (QuarnAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), sequencerComponent (*this, p.getSequencer()),
      sequencerMutes (*this, p.getSequencer()), presetsOverlay (p.getPresetRegistry()),
      effectsPanel (*this, { &p.getEffect (0), &p.getEffect (1), &p.getEffect (2), &p.getEffect (3), &p.getEffect (4),
                             &p.getEffect (5) }),
      creditsOverlay (p)
{
    auto& state = processor.getValueTreeState();
    auto& sequencer = processor.getSequencer();

    // The knobs come first because the ID map, attachments, labels and follower table below all
    // index macroKnobs.
    for (int n = 1; n <= numMacroKnobs; ++n)
        macroKnobs.push_back (std::make_unique<MacroKnob> (*this, *processor.getMacro ("knob" + juce::String (n))));

    setOpaque (true);
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    // Listening to every nested child lets this editor's mouse handlers see drags, double-clicks
    // and clicks on any control. The value tooltip and the sequencer preset label depend on this.
    addMouseListener (this, true);

    // All three registrations are undone in the destructor.
    processor.addProcessorListener (this);
    processor.getPresetRegistry().addListener (this);
    sequencer.addListener (this);

    // Maps controls to parameter IDs for the tooltip text and for typed values. The effects panel
    // is handed the same map.
    controlParameterIds[&gainInKnob] = "gain-in";
    controlParameterIds[&gainOutKnob] = "gain-out";
    for (int n = 1; n <= numMacroKnobs; ++n)
        controlParameterIds[macroKnobs[(size_t)n - 1].get()] = "knob" + std::to_string (n);
    controlParameterIds[&masterMixFader] = "dry-wet";
    effectsPanel.bind (controlParameterIds);

    // Sequencer controls.
    addAndMakeVisible (guiScaleBox);
    for (const auto& item : scaleItems)
        guiScaleBox.addItem (item.text, item.id);
    // setGuiScale re-selects the box with dontSendNotification, so this handler does not fire
    // again.
    guiScaleBox.onChange = [this]
    {
        for (const auto& item : scaleItems)
            if (item.id == guiScaleBox.getSelectedId())
                setGuiScale (item.scale);
    };

    // The tooltip's editor reports the typed number together with the slider and the display range
    // it was shown with.
    tooltip.onValueEntered = [this] (float typed, juce::Slider* target, const juce::NormalisableRange<float>& range)
    { applyTypedValue (typed, target, range); };

    addAndMakeVisible (sequencerComponent);

    addAndMakeVisible (runToggle);
    // The toggle writes 2 when on and 1 when off. runStateChanged mirrors only those two values
    // back.
    runToggle.onClick = [this] { processor.setRunState (runToggle.getToggleState() ? 2 : 1); };
    runStateChanged (processor.getRunState());

    addAndMakeVisible (sequencerMutes);

    // Item IDs are the division index plus 1, because ID 0 means no selection. The silent
    // setSelectedId below uses the same offset.
    for (int i = 0; i < noteDivisionNames().size(); ++i)
        rateBox.addItem (noteDivisionNames()[i], i + 1);
    rateAttachment = std::make_unique<ComboBoxAttachment> (state, "sequencer-rate", rateBox);
    addAndMakeVisible (rateBox);
    rateBox.setSelectedId (juce::roundToInt (processor.sequencerRate->getIndex()) + 1, juce::dontSendNotification);

    swingAttachment = std::make_unique<SliderAttachment> (state, "sequencer-swing", swingBox);
    addAndMakeVisible (swingBox);
    swingBox.suffix = "%";
    // Called directly because setting the suffix changes no value and so triggers no valueChanged.
    swingBox.valueChanged();

    variationAttachment =
        std::make_unique<SliderAttachment> (state, processor.sequencerVariation->paramID, variationBox);
    addAndMakeVisible (variationBox);

    bpmAttachment = std::make_unique<SliderAttachment> (state, "bpm", bpmBox);
    // The drag distance in pixels that spans the full BPM range, which makes dragging
    // fine-grained.
    bpmBox.setMouseDragSensitivity (1000);
    addAndMakeVisible (bpmBox);
    bpmChanged (sequencer.getBpm());

    syncAttachment = std::make_unique<ButtonAttachment> (state, "sync-to-host", syncToggle);
    addAndMakeVisible (syncToggle);
    // Starts the BPM box disabled when the host tempo is followed.
    bpmSyncChanged (processor.syncToHost->get());

    addAndMakeVisible (randomizeButton);
    randomizeButton.setTooltip ("Randomize all lanes");
    // Unlocks the sequencer before randomizing. The lock toggle is updated through
    // sequencerLockChanged when the sequencer reports the change.
    randomizeButton.onClick = [this]
    {
        auto& s = processor.getSequencer();
        s.setSequencerLocked (false);
        s.randomizeAllLanes();
    };

    addAndMakeVisible (lockToggle);
    lockToggle.setToggleState (sequencer.isSequencerLocked(), juce::dontSendNotification);
    lockToggle.onClick = [this] { processor.getSequencer().setSequencerLocked (lockToggle.getToggleState()); };

    addAndMakeVisible (resetButton);
    resetButton.onClick = [this] { confirmSequencerReset(); };

    addAndMakeVisible (previousSequencerPresetButton);
    previousSequencerPresetButton.setTooltip ("Previous sequencer preset");
    previousSequencerPresetButton.onClick = [this] { processor.getSequencer().loadPreviousSequencerPreset(); };
    addAndMakeVisible (nextSequencerPresetButton);
    nextSequencerPresetButton.setTooltip ("Next sequencer preset");
    nextSequencerPresetButton.onClick = [this] { processor.getSequencer().loadNextSequencerPreset(); };

    sequencerPresetLabel.setJustificationType (juce::Justification::centred);
    sequencerPresetLabel.setFont (bookFont().withHeight (10.0f));
    sequencerPresetLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Goes through the listener handler so an empty name shows as "Default".
    sequencerPresetChanged (sequencer.getCurrentSequencerPresetName(), false);
    addAndMakeVisible (sequencerPresetLabel);

    addAndMakeVisible (sequencerTabButton);
    // Only changes the processor's state. The window resizes when sequencerVisibilityChanged is
    // notified.
    sequencerTabButton.onClick = [this] { processor.setSequencerVisible (!processor.isSequencerVisible()); };

    // Gains, macros and the master mix.
    gainInAttachment = std::make_unique<SliderAttachment> (state, "gain-in", gainInKnob);
    addAndMakeVisible (gainInKnob);
    gainOutAttachment = std::make_unique<SliderAttachment> (state, "gain-out", gainOutKnob);
    addAndMakeVisible (gainOutKnob);
    // The IDs "knob1" to "knob6" must match those in controlParameterIds and the followed table.
    for (int n = 1; n <= numMacroKnobs; ++n)
    {
        auto& knob = *macroKnobs[(size_t)n - 1];
        macroAttachments.push_back (std::make_unique<SliderAttachment> (state, "knob" + juce::String (n), knob));
        addAndMakeVisible (knob);
    }

    for (int i = 0; i < numMacroKnobs; ++i)
    {
        auto label = std::make_unique<juce::Label>();
        label->setColour (juce::Label::textColourId, juce::Colour (macroLabelColour));
        label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
        label->setFont (bookFont().withHeight (11.0f));
        label->setText (processor.getMacroLabel (i), juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        // Edits open on a single click, not on a double-click, and are kept when focus is lost.
        label->setEditable (true, false, false);
        // The processor may then notify macroLabelChanged, which re-reads the stored label. This
        // puts back any text the processor altered.
        label->onTextChange = [this, i] { processor.setMacroLabel (i, macroLabels[(size_t)i]->getText()); };
        label->onEditorShow = [this, i]
        {
            if (auto* editor = macroLabels[(size_t)i]->getCurrentTextEditor())
            {
                editor->setJustification (juce::Justification::centred);
                editor->setColour (juce::TextEditor::highlightColourId, juce::Colours::transparentBlack);
                editor->setInputRestrictions (QuarnAudioProcessor::maxMacroLabelLength);
            }
        };
        addAndMakeVisible (*label);
        // The lambdas above read macroLabels[i], which is filled here before any edit can start.
        macroLabels[(size_t)i] = std::move (label);
    }

    masterMixAttachment = std::make_unique<SliderAttachment> (state, "dry-wet", masterMixFader);
    addAndMakeVisible (masterMixFader);

    addAndMakeVisible (powerToggle);
    powerToggle.setToggleState (!processor.isBypassed(), juce::dontSendNotification);
    powerToggle.onClick = [this] { processor.setBypass (!powerToggle.getToggleState()); };

    addChildComponent (effectsPanel);

    addAndMakeVisible (optionsButton);
    optionsButton.onClick = [this] { showEffectsPanel (!effectsPanel.isVisible()); };

    addAndMakeVisible (leftMeter);
    addAndMakeVisible (rightMeter);
    // The labels let clicks pass through to whatever lies beneath them.
    for (auto* label : { &leftLevelLabel, &rightLevelLabel })
    {
        label->setFont (bookFont().withHeight (11.0f));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    auto& registry = processor.getPresetRegistry();
    addAndMakeVisible (previousPresetButton);
    previousPresetButton.onClick = [this] { processor.getPresetRegistry().selectPreviousPreset(); };
    addAndMakeVisible (nextPresetButton);
    nextPresetButton.onClick = [this] { processor.getPresetRegistry().selectNextPreset(); };
    addAndMakeVisible (presetButton);
    // The overlay is sized to the full window, so the sequencer is made visible to give it the
    // wide area.
    presetButton.onClick = [this]
    {
        presetsOverlay.show();
        processor.setSequencerVisible (true);
    };
    presetSelected (registry.getCurrentBankName(), registry.getCurrentPresetName());
    presetLabel.setJustificationType (juce::Justification::centred);
    presetLabel.setFont (bookFont().withHeight (11.0f));
    presetLabel.setInterceptsMouseClicks (false, false); // the preset button under it takes the clicks
    addAndMakeVisible (presetLabel);

    // These are added hidden and after the controls they cover, so they stack above them. The
    // credits button is added later still, which is why its handler brings the overlay to the
    // front.
    addChildComponent (tooltip);
    addChildComponent (presetsOverlay);
    addChildComponent (creditsOverlay);

    addAndMakeVisible (creditsButton);
    creditsButton.onClick = [this]
    {
        creditsOverlay.setVisible (true);
        creditsOverlay.toFront (false);
        processor.setSequencerVisible (true);
    };

    // Only controls whose parameter has a modulation parameter become followers. applyTypedValue's
    // async callback stores a follower index, so followers must not change size after this.
    const std::pair<const char*, juce::Slider*> followed[] = {
        { "knob1", macroKnobs[0].get() }, { "knob2", macroKnobs[1].get() }, { "knob3", macroKnobs[2].get() },
        { "knob4", macroKnobs[3].get() }, { "knob5", macroKnobs[4].get() }, { "knob6", macroKnobs[5].get() },
        { "gain-in", &gainInKnob },       { "gain-out", &gainOutKnob },     { "dry-wet", &masterMixFader },
    };
    for (const auto& [id, control] : followed)
        if (const auto* parameter = processor.findModulationParameter (id))
            followers.push_back ({ parameter, control });

    // Fills the meters before the first timer tick.
    updateMeter (0, leftMeter, leftLevelLabel, leftLevelDb);
    updateMeter (1, rightMeter, rightLevelLabel, rightLevelDb);

    startTimer (timerIntervalMs);
    // Starts wide, and sequencerVisibilityChanged then narrows the window if the sequencer is
    // hidden.
    setSize (wideWidth, editorHeight);
    sequencerVisibilityChanged (processor.isSequencerVisible());
    setGuiScale (UserSettings::getGuiScale());
    // pixelScale is still 1 here, so the 100 % set loads until the first paint reports a denser
    // display.
    loadImages (pixelScale > 1.5f);
}

// The order matters. The timer is stopped so refresh cannot run during teardown, and the look and
// feel is released before the lookAndFeel member is destroyed.
QuarnAudioProcessorEditor::~QuarnAudioProcessorEditor()
{
    // A menu left open would call back into a window that is gone.
    juce::PopupMenu::dismissAllActiveMenus();
    stopTimer();
    setLookAndFeel (nullptr);
    processor.removeProcessorListener (this);
    processor.getPresetRegistry().removeListener (this);
    processor.getSequencer().removeListener (this);
}

//==============================================================================
void QuarnAudioProcessorEditor::setGuiScale (float scale)
{
    // The sanitised value is both applied and saved. The box selection changes only when the value
    // matches an item. For example, 1.1 selects ID 5, while 1.3 leaves the previous selection
    // shown.
    guiScale = UserSettings::sanitisedGuiScale (scale);
    applyScale();
    UserSettings::setGuiScale (guiScale);

    for (const auto& item : scaleItems)
        if (sameScale (item.scale, guiScale))
            guiScaleBox.setSelectedId (item.id, juce::dontSendNotification);
}

void QuarnAudioProcessorEditor::setScaleFactor (float newScale)
{
    // Kept apart from guiScale so that a later GUI scale change keeps the host's factor.
    hostScale = sanitisedHostScale (newScale);
    applyScale();
}

// Example: a host scale of 2 and a GUI scale of 1.25 send 2.5 to the base editor.
void QuarnAudioProcessorEditor::applyScale() { juce::AudioProcessorEditor::setScaleFactor (hostScale * guiScale); }

//==============================================================================
void QuarnAudioProcessorEditor::loadImages (bool use200)
{
// Expands to two arguments, the resource data and its size, taken from the _200_ or _100_ resource
// of that name.
#define ZELT_IMAGE(name)                                                                                               \
    (use200 ? BinaryData::name##_200_png : BinaryData::name##_100_png),                                                \
        (use200 ? BinaryData::name##_200_pngSize : BinaryData::name##_100_pngSize)

    setImage (runToggle, ZELT_IMAGE (Switch));
    setImage (syncToggle, ZELT_IMAGE (Switch));
    setImage (randomizeButton, ZELT_IMAGE (SEQ_Dice));
    setImage (lockToggle, ZELT_IMAGE (SEQ_Lock));
    setImage (resetButton, ZELT_IMAGE (Switch));
    setImage (previousSequencerPresetButton, ZELT_IMAGE (Preset_Prev));
    setImage (nextSequencerPresetButton, ZELT_IMAGE (Preset_Next));
    setImage (sequencerTabButton, ZELT_IMAGE (SEQ_Open));

    setImage (gainInKnob, ZELT_IMAGE (Knob_S));
    setImage (gainOutKnob, ZELT_IMAGE (Knob_S));

    // The fader takes a decoded image rather than raw data, so this goes through ImageCache.
    masterMixFader.setThumbImage (juce::ImageCache::getFromMemory (ZELT_IMAGE (Fader)));

    setImage (powerToggle, ZELT_IMAGE (Switch));
    setImage (optionsButton, ZELT_IMAGE (Options));
    setImage (previousPresetButton, ZELT_IMAGE (Preset_Prev));
    setImage (nextPresetButton, ZELT_IMAGE (Preset_Next));

    for (auto& knob : macroKnobs)
        setImage (*knob, ZELT_IMAGE (Knob_L));

    backgroundWithoutSequencer = juce::ImageCache::getFromMemory (ZELT_IMAGE (ZELT_BG2));
    backgroundWithSequencer = juce::ImageCache::getFromMemory (ZELT_IMAGE (ZELT_BG1));

    // The effects panel swaps its own images with the same choice.
    effectsPanel.loadImages (use200);
#undef ZELT_IMAGE
    repaint();
}

//==============================================================================
void QuarnAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Images reload only when the scale crosses 1.5, so repaints at the same density do no work.
    // For example, moving from a 1x to a 2x display gives s = 2 with pixelScale = 1, which loads
    // the 200 % set.
    const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (s > 1.5f && pixelScale <= 1.5f)
        loadImages (true);
    else if (s <= 1.5f && pixelScale > 1.5f)
        loadImages (false);
    pixelScale = s;

    const auto wide = processor.isSequencerVisible();
    const auto& background = wide ? backgroundWithSequencer : backgroundWithoutSequencer;
    // The width comes from the sequencer visibility and not from getWidth, so the background
    // follows the layout mode.
    const juce::Rectangle<float> area (0.0f, 0.0f, (float)(wide ? wideWidth : narrowWidth + 1), (float)editorHeight);

    // Plain fill when the background image failed to decode.
    if (background.isNull())
        g.fillAll (juce::Colour (LookAndFeel::panelBackground));
    else
        g.drawImage (background, area, juce::RectanglePlacement::stretchToFit);
}

// All positions are fixed pixels of the 100 % layout. Controls past narrowWidth fall outside the
// window while the sequencer is hidden.
void QuarnAudioProcessorEditor::resized()
{
    gainInKnob.setBounds (28, 16, gainKnobSize, gainKnobSize);
    gainOutKnob.setBounds (286, 16, gainKnobSize, gainKnobSize);
    leftMeter.setBounds (112, 18, 121, 14);
    rightMeter.setBounds (112, 42, 121, 14);
    leftLevelLabel.setBounds (leftMeter.getRight(), 18, 36, 14);
    rightLevelLabel.setBounds (rightMeter.getRight(), 42, 36, 14);
    powerToggle.setBounds (91, 71, 30, 30);
    previousPresetButton.setBounds (118, 78, 14, 14);
    presetButton.setBounds (132, 78, 97, 13);
    presetLabel.setBounds (presetButton.getBounds());
    nextPresetButton.setBounds (228, 78, 14, 14);
    effectsPanel.setBounds (18, 104, 316, 192);

    const int macroX[] = { 57, 152, 248 };
    const int macroY[] = { 122, 196 };
    for (int i = 0; i < numMacroKnobs; ++i)
    {
        auto& knob = *macroKnobs[(size_t)i];
        // The column is i % 3 and the row is i / 3. For example, i = 4 gives x 152 and y 196.
        knob.setBounds (macroX[i % 3], macroY[i / 3], macroKnobSize, macroKnobSize);
        // An 85-pixel label starting 20 pixels left of a 45-pixel knob is centred under it, since
        // (85 - 45) / 2 = 20.
        macroLabels[(size_t)i]->setBounds (knob.getX() - 20, knob.getBottom() + 4, 85, 12);
    }

    masterMixFader.setBounds (66, 266, 217, 28);
    optionsButton.setBounds (220, 304, 54, 24);
    creditsButton.setBounds (140, 305, 68, 22);
    sequencerTabButton.setBounds (310, 150, 20, 100);
    resetButton.setBounds (330, 21, 30, 30);
    previousSequencerPresetButton.setBounds (354, 29, 14, 14);
    sequencerPresetLabel.setBounds (377, 29, 97, 13);
    nextSequencerPresetButton.setBounds (484, 29, 14, 14);
    randomizeButton.setBounds (357, 68, 10, 10);
    lockToggle.setBounds (372, 68, 10, 10);
    sequencerMutes.setBounds (407, 67, 477, 12);
    sequencerComponent.setBounds (344, 89, 541, 239);
    bpmBox.setBounds (533, 24, 35, 13);
    runToggle.setBounds (583, 16, 30, 30);
    syncToggle.setBounds (617, 16, 30, 30);
    guiScaleBox.setBounds (660, 24, 34, 13);
    rateBox.setBounds (743, 29, 35, 13);
    swingBox.setBounds (793, 29, 35, 13);
    variationBox.setBounds (840, 29, 35, 13);
    presetsOverlay.setBounds (getLocalBounds());
    creditsOverlay.setBounds (getLocalBounds());
    // Only the size is set here. showControlTooltip positions it each time it is shown.
    tooltip.setSize (56, 25);

    for (auto* arrow :
         { &previousSequencerPresetButton, &nextSequencerPresetButton, &previousPresetButton, &nextPresetButton })
        arrow->setImageInsets (arrowInsets);
}

//==============================================================================
void QuarnAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // The label has no click handler of its own. This fires through the editor's listening to its
    // children.
    if (e.eventComponent == &sequencerPresetLabel)
        showSequencerPresetMenu();
}

void QuarnAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    // Tested first so number boxes get no value tooltip, while every other slider being dragged
    // does.
    if (dynamic_cast<NumberBox*> (e.eventComponent) != nullptr)
        return;
    if (auto* slider = dynamic_cast<juce::Slider*> (e.eventComponent))
        showControlTooltip (*slider);
}

// Any button release, on any child, hides the value tooltip.
void QuarnAudioProcessorEditor::mouseUp (const juce::MouseEvent&) { tooltip.setVisible (false); }

void QuarnAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (dynamic_cast<NumberBox*> (e.eventComponent) != nullptr)
        return;
    if (auto* slider = dynamic_cast<juce::Slider*> (e.eventComponent))
    {
        showControlTooltip (*slider);
        // showControlTooltip leaves the tooltip hidden when the control has no value text, so the
        // editor only opens over a shown value.
        if (tooltip.isVisible())
            tooltip.showValueEditor();
    }
}

void QuarnAudioProcessorEditor::showControlTooltip (juce::Slider& control)
{
    if (auto content = controlValueText (processor, controlParameterId (control), (float)control.getValue()))
        tooltip.show (content->title, content->text, &control, content->displayRange);

    // Placed in the editor's own (100 %) coordinates: centred under the control's bottom edge.
    const auto offset = control.getScreenPosition() - getScreenPosition();
    const auto scale = guiScale * hostScale;
    tooltip.setCentrePosition ((int)((float)offset.x / scale) + control.getWidth() / 2,
                               (int)((float)offset.y / scale) + control.getHeight());
}

juce::String QuarnAudioProcessorEditor::controlParameterId (juce::Component& control) const
{
    const auto found = controlParameterIds.find (&control);
    // Controls missing from the map give an empty ID.
    return found != controlParameterIds.end() ? juce::String (found->second) : juce::String();
}

void QuarnAudioProcessorEditor::applyTypedValue (float typed, juce::Slider* target,
                                                 const juce::NormalisableRange<float>& displayRange)
{
    if (target == nullptr)
        return;
    // The gains, and a macro knob that drives one, are typed in dB; everything
    // else in the units of its display range.
    const auto content = controlValueText (processor, controlParameterId (*target), (float)target->getValue());
    // The gain knobs are always treated as gains. A macro counts as one when its value text
    // reports decibels.
    const auto isGain = target == &gainInKnob || target == &gainOutKnob || (content && content->decibels);
    // Asynchronously: the attachment writes the parameter on the message thread's next turn.
    const auto value = typedControlValue (typed, displayRange, isGain);
    // An empty result means the typed number produced no control value, and nothing is changed.
    if (!value)
        return;
    target->setValue (*value, juce::sendNotificationAsync);

    // A control that follows its modulation keeps the typed value until the attachment has written it:
    // the call posted here runs after the slider's own notification.
    for (size_t i = 0; i < followers.size(); ++i)
        if (followers[i].control == target)
        {
            // Stops followModulation from moving this control back until the attachment has
            // written the value. The SafePointer keeps the callback from touching a deleted
            // editor.
            followers[i].typedValuePending = true;
            juce::MessageManager::callAsync (
                [safe = SafePointer<QuarnAudioProcessorEditor> (this), i]
                {
                    if (auto* editor = safe.getComponent())
                        editor->followers[i].typedValuePending = false;
                });
        }
}

void QuarnAudioProcessorEditor::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&)
{
    for (auto& knob : macroKnobs)
    {
        // Each macro knob is flagged and repainted for the drag. The effects panel is hidden
        // because it covers the knobs.
        knob->setDragInProgress (true);
        knob->repaint();
    }
    showEffectsPanel (false);
}

void QuarnAudioProcessorEditor::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    for (auto& knob : macroKnobs)
    {
        knob->setDragInProgress (false);
        knob->repaint();
    }
    // The panel is shown again after every drag, whether or not it was open before.
    showEffectsPanel (true);
}

//==============================================================================
juce::PopupMenu QuarnAudioProcessorEditor::createResetMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    // Dismissing the menu gives 0, and only ID 1 has any effect.
    menu.addItem (1, "RESET");
    menu.addSeparator();
    menu.addItem (2, "CANCEL");
    return menu;
}

void QuarnAudioProcessorEditor::handleResetMenuResult (int result)
{
    if (result == 1)
        processor.getSequencer().loadDefaultSequencerPreset (false);
}

void QuarnAudioProcessorEditor::confirmSequencerReset()
{
    // Opens at the button's screen area shifted 10 pixels up.
    const auto area = resetButton.getScreenBounds().translated (0, -10);
    // The callback may run after the editor is gone, hence the SafePointer.
    createResetMenu().showMenuAsync (menuOptionsFor (resetButton, area),
                                     [safe = SafePointer<QuarnAudioProcessorEditor> (this)] (int result)
                                     {
                                         if (auto* editor = safe.getComponent())
                                             editor->handleResetMenuResult (result);
                                     });
}

juce::PopupMenu QuarnAudioProcessorEditor::createSequencerPresetMenu()
{
    auto& sequencer = processor.getSequencer();
    // The names are copied into a member so that a result maps onto the list that was shown. The
    // cap keeps item IDs 1 to 9999 below the fixed IDs starting at 10000.
    menuSequencerPresetNames = sequencer.getSequencerPresetNames();
    if (menuSequencerPresetNames.size() > (size_t)maxListedSequencerPresets)
        menuSequencerPresetNames.resize ((size_t)maxListedSequencerPresets);
    const auto current = sequencer.getCurrentSequencerPresetName();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    // DEFAULT is ticked when the current name is empty.
    menu.addItem (defaultSequencerPresetId, "DEFAULT", true, current.empty());
    menu.addSeparator();
    for (size_t i = 0; i < menuSequencerPresetNames.size(); ++i)
        menu.addItem ((int)i + 1, juce::String (menuSequencerPresetNames[i]), true,
                      menuSequencerPresetNames[i] == current);
    menu.addSeparator();
    menu.addItem (saveSequencerPresetId, "SAVE PRESET");
    // LOAD PRESET is enabled only while the desktop preset file exists.
    menu.addItem (loadSequencerPresetId, "LOAD PRESET", Sequencer::getDesktopPresetFile().existsAsFile());
    menu.addSeparator();
    return menu;
}

void QuarnAudioProcessorEditor::handleSequencerPresetMenuResult (int result)
{
    auto& sequencer = processor.getSequencer();
    // 0 is a dismissed menu.
    if (result == 0)
        return;
    if (result == defaultSequencerPresetId)
        sequencer.loadDefaultSequencerPreset (false);
    else if (result == saveSequencerPresetId)
        sequencer.saveSequencerPresetToDesktop();
    else if (result == loadSequencerPresetId)
        sequencer.loadSequencerPresetFromDesktop();
    else if (result > 0 && (size_t)result <= menuSequencerPresetNames.size())
        sequencer.loadSequencerPreset (menuSequencerPresetNames[(size_t)result - 1]);
}

void QuarnAudioProcessorEditor::showSequencerPresetMenu()
{
    createSequencerPresetMenu().showMenuAsync (menuOptionsFor (sequencerPresetLabel),
                                               [safe = SafePointer<QuarnAudioProcessorEditor> (this)] (int result)
                                               {
                                                   if (auto* editor = safe.getComponent())
                                                       editor->handleSequencerPresetMenuResult (result);
                                               });
}

//==============================================================================
void QuarnAudioProcessorEditor::refresh()
{
    updateMeter (0, leftMeter, leftLevelLabel, leftLevelDb);
    updateMeter (1, rightMeter, rightLevelLabel, rightLevelDb);

    // Following runs only while the processor's option for it is on.
    if (processor.getUpdateMacrosWithStepValues())
        followModulation();

    // The narrow window leaves the sequencer out; it catches up when shown.
    if (processor.isSequencerVisible())
        sequencerComponent.updatePlayPosition();
}

void QuarnAudioProcessorEditor::updateMeter (int channel, LevelMeterBar& bar, juce::Label& label, float& lastDb)
{
    // The dB value is stored through lastDb into the editor's member for that channel.
    lastDb = LevelMeterBar::levelToDb (processor.getMeterLevel (channel));
    label.setText (LevelMeterBar::dbText (lastDb), juce::dontSendNotification);
    bar.setLevel (LevelMeterBar::litWidth (lastDb, bar.getWidth()));
}

void QuarnAudioProcessorEditor::followModulation()
{
    // While blocks run, a released control shows the value that the sound uses, even when that value
    // stays the same (a lane holding a knob still). While none runs, only a new value moves it, so a
    // value the user has just typed or dragged stays shown rather than being put back to the last
    // block's.
    const auto blocks = processor.getProcessedBlockCount();
    // Any change in the block count since the last tick counts as audio running.
    const bool audioRuns = blocks != blocksSeen;
    blocksSeen = blocks;

    // A control under the effect strips is left until they are hidden.
    const auto covered = effectsPanel.isVisible() ? effectsPanel.getBounds() : juce::Rectangle<int>();

    for (auto& [parameter, control, lastShown, typedValuePending] : followers)
    {
        // Nothing to show before the first block; a knob in the user's hand is left to the user.
        if (parameter->getBlockSize() == 0 || typedValuePending || control->isMouseButtonDown() ||
            covered.contains (control->getBounds()))
            continue;
        const auto value = (double)parameter->getDisplayValue();
        // lastShown starts as NaN, which equals nothing, so the first finite value is always
        // shown.
        if (!std::isfinite (value) || (value == lastShown && !audioRuns))
            continue;
        lastShown = value;
        if (value != control->getValue())
            control->setValue (value, juce::dontSendNotification);
    }
}

void QuarnAudioProcessorEditor::showEffectsPanel (bool show)
{
    effectsPanel.setVisible (show);
    // Hiding the strips immediately updates the controls they uncover, without waiting for the
    // next tick.
    if (!show && processor.getUpdateMacrosWithStepValues())
        followModulation();
}

//==============================================================================
// Every notification arrives on the message thread (the models post those made elsewhere); where the
// model holds the value, the control takes it from there, so that a notification delivered late never
// puts back an older value.
void QuarnAudioProcessorEditor::runStateChanged (int)
{
    const int state = processor.getRunState();
    // Values other than 1 and 2 leave the toggle as it is.
    if (state == 1 || state == 2)
        runToggle.setToggleState (state == 2, juce::dontSendNotification);
}

// The BPM can be typed only while the host tempo is not followed.
void QuarnAudioProcessorEditor::bpmSyncChanged (bool synced) { bpmBox.setEnabled (!synced); }

void QuarnAudioProcessorEditor::bpmChanged (double bpm)
{
    bpmBox.setValue (bpm, juce::dontSendNotification);
    // Called directly because a silent setValue skips the slider's own valueChanged.
    bpmBox.valueChanged();
}

void QuarnAudioProcessorEditor::macroLabelChanged (int index, juce::String)
{
    // Indices outside the six labels are ignored.
    if (juce::isPositiveAndBelow (index, numMacroKnobs))
        macroLabels[(size_t)index]->setText (processor.getMacroLabel (index), juce::dontSendNotification);
}

void QuarnAudioProcessorEditor::bypassChanged (bool)
{
    // The toggle shows power on, which is the inverse of bypass.
    powerToggle.setToggleState (!processor.isBypassed(), juce::dontSendNotification);
}

void QuarnAudioProcessorEditor::sequencerVisibilityChanged (bool)
{
    const bool visible = processor.isSequencerVisible();
    // The reset button and the sequencer panel straddle the narrow window's edge: half a button would
    // still open its menu there, and the panel's edge would cover the artwork's.
    resetButton.setVisible (visible);
    sequencerComponent.setVisible (visible);
    // resized then re-lays out the overlays to the new width.
    setSize (visible ? wideWidth : narrowWidth, editorHeight);
    // The ticks passed it by while it was hidden.
    if (visible)
        sequencerComponent.updatePlayPosition();
}

void QuarnAudioProcessorEditor::presetSelected (const std::string&, const std::string& preset)
{
    // An empty preset name shows as "Default".
    presetLabel.setText (preset.empty() ? juce::String ("Default") : juce::String (preset), juce::dontSendNotification);
}

void QuarnAudioProcessorEditor::sequencerPresetChanged (const std::string& name, bool)
{
    sequencerPresetLabel.setText (name.empty() ? juce::String ("Default") : juce::String (name),
                                  juce::dontSendNotification);
}

void QuarnAudioProcessorEditor::sequencerLockChanged (bool)
{
    // Reads the model rather than the argument, so a late notification cannot restore an older
    // state.
    lockToggle.setToggleState (processor.getSequencer().isSequencerLocked(), juce::dontSendNotification);
}

} // namespace quarn
