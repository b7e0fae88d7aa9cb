/*
 * Builds one sequencer lane row: a title that reveals dice, menu, clear and shape buttons on
 * hover, a rate box, three small toggles and a steps view, all bound to a Lane it listens to. Step
 * edits read the steps with getAllStepValues, let laneEdits compute new values and write them back
 * with setAllStepValues. The row keeps a set of attached steps views that it refreshes per step
 * and unbinds on rebind or destruction. Modifier presses become commands in mouseDown.
 */
#include "views/LaneComponent.h"

#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "editor/LookAndFeel.h"
#include "editor/PopupMenuOptions.h"
#include "editor/WholePixelCache.h"
#include "views/LaneEdits.h"

#include <BinaryData.h>

#include <random>

namespace quarn
{

namespace
{
// Built once from the look-and-feel's constants and shared by every lane row in this file.
const juce::Colour accentColour (LookAndFeel::accent);
const juce::Colour laneBlue (LookAndFeel::laneBlue);

// Overloads, so one setStrip call loads a film strip image into either button type.
void setStrip (FilmStripToggle& toggle, const char* data, int size) { toggle.setImageData (data, size); }
void setStrip (FilmStripButton& button, const char* data, int size) { button.setImageData (data, size); }
} // namespace

//==============================================================================
LaneComponent::Label::Label (LaneComponent& o, const juce::Colour&, bool f) : owner (o), flag (f)
{
    // The title ignores clicks, so moves and presses reach the Label itself, whose mouseMove swaps
    // the title for the buttons.
    titleText.setInterceptsMouseClicks (false, false);
    titleText.setJustificationType (juce::Justification::centred);
    titleText.setFont (bookFont().withHeight (8.0f));
    titleText.setColour (juce::Label::textColourId, accentColour);
    addAndMakeVisible (titleText);

    setStrip (diceButton, BinaryData::SEQ_Dice_200_png, BinaryData::SEQ_Dice_200_pngSize);
    setStrip (clearButton, BinaryData::SEQ_Erase_200_png, BinaryData::SEQ_Erase_200_pngSize);
    setStrip (menuButton, BinaryData::SEQ_Dots_200_png, BinaryData::SEQ_Dots_200_pngSize);
    setStrip (shapesButton, BinaryData::SEQ_Lines_200_png, BinaryData::SEQ_Lines_200_pngSize);

    // The buttons start hidden, and the Label also listens to their mouse events, so moves over a
    // button reach mouseMove and mouseExit here.
    for (auto* b : { &diceButton, &clearButton, &menuButton, &shapesButton })
    {
        addChildComponent (b);
        b->addMouseListener (this, false);
    }

    // The dice acts at once, while clear, menu and shapes go through buttonClicked, where clear
    // asks for confirmation first.
    diceButton.onClick = [this] { owner.randomizeAndSelect(); };
    clearButton.addListener (this);
    menuButton.addListener (this);
    shapesButton.addListener (this);
}

LaneComponent::Label::~Label()
{
    for (auto* b : { &diceButton, &clearButton, &menuButton, &shapesButton })
        b->removeMouseListener (this);

    clearButton.removeListener (this);
    menuButton.removeListener (this);
    shapesButton.removeListener (this);
}

void LaneComponent::Label::setText (const juce::String& text) { titleText.setText (text, juce::dontSendNotification); }

void LaneComponent::Label::setSelected (bool selected)
{
    if (selected == selectedMark)
        return;

    selectedMark = selected;
    repaint();
}

void LaneComponent::Label::showTitle()
{
    titleText.setVisible (true);
    for (auto* b : { &diceButton, &clearButton, &menuButton, &shapesButton })
        b->setVisible (false);
}

void LaneComponent::Label::resized()
{
    titleText.setBounds (1, 2, getWidth() - 2, getHeight() - 2);
    diceButton.setBounds (1, 1, 10, 10);
    menuButton.setBounds (14, 1, 10, 10);
    clearButton.setBounds (25, 1, 10, 10);
    shapesButton.setBounds (37, 1, 10, 10);
}

// The first move over a shown title swaps it for the four buttons; later moves return at once.
void LaneComponent::Label::mouseMove (const juce::MouseEvent&)
{
    if (!titleText.isVisible())
        return;

    titleText.setVisible (false);
    for (auto* b : { &diceButton, &clearButton, &menuButton, &shapesButton })
        b->setVisible (true);
}

// Events from the buttons arrive here too, so the position is converted to this label's space
// before the bounds check.
void LaneComponent::Label::mouseExit (const juce::MouseEvent& e)
{
    // Moving between the title and its buttons is no exit from the title.
    if (!getLocalBounds().toFloat().contains (e.getEventRelativeTo (this).position))
        showTitle();
}

// Only the CLEAR item (id 1) clears the lane; CANCEL or a dismissed menu (result 0) does nothing.
void LaneComponent::Label::showClearMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addItem (1, "CLEAR");
    menu.addSeparator();
    menu.addItem (2, "CANCEL");

    // The row is held by SafePointer because the menu is asynchronous and the row may be gone when
    // it returns.
    menu.showMenuAsync (menuOptionsFor (owner, clearButton.getScreenBounds()),
                        [row = juce::Component::SafePointer<LaneComponent> (&owner)] (int result)
                        {
                            if (auto* r = row.getComponent(); r != nullptr && result == 1)
                                r->clearLane();
                        });
}

void LaneComponent::Label::buttonClicked (juce::Button* button)
{
    if (button == &clearButton)
    {
        showClearMenu();
    }
    else if (button == &menuButton)
    {
        // The Label is a member of the row, so if showLaneMenu ends with the row deleted, this
        // Label is gone too; the title is restored only if the row still exists.
        juce::Component::SafePointer<LaneComponent> row (&owner);
        owner.showLaneMenu();
        if (row != nullptr)
            showTitle();
    }
    else if (button == &shapesButton)
    {
        juce::Component::SafePointer<LaneComponent> row (&owner);
        // The same guard as for the menu, in case toggling the presets panel removes this row.
        owner.sequencerView.toggleLanePresets (&owner);
        if (row != nullptr)
            showTitle();
    }
}

//==============================================================================
LaneComponent::LaneComponent (LaneRowOwner& view, Lane& l, const juce::Colour& titleColour, bool flag)
    : sequencerView (view), lane (&l), colour (laneBlue), steps (l.getSequencer().getProcessor(), false),
      title (*this, titleColour, flag)
{
    // The row also hears presses on the title, so commandFor can treat modifier clicks there as
    // commands.
    title.addMouseListener (this, false);
    addAndMakeVisible (title);

    // Rate ids are the index plus one because a ComboBox id of 0 means no selection;
    // comboBoxChanged and laneRateChanged undo the offset.
    for (int i = 0; i < Lane::numRates; ++i)
        rateBox.addItem (juce::String (noteDivisionNamesDescending()[(size_t)i]) + " X", i + 1);
    rateBox.setColour (juce::ComboBox::textColourId, laneBlue);
    rateBox.addListener (this);
    rateBox.addMouseListener (this, true);
    // dontSendNotification keeps this initial sync from calling comboBoxChanged and writing the
    // rate back to the lane.
    rateBox.setSelectedId (lane->getRate() + 1, juce::dontSendNotification);
    addAndMakeVisible (rateBox);

    setStrip (disableToggle, BinaryData::SEQ_Stop_200_png, BinaryData::SEQ_Stop_200_pngSize);
    setStrip (lockToggle, BinaryData::SEQ_Lock_200_png, BinaryData::SEQ_Lock_200_pngSize);
    setStrip (selectToggle, BinaryData::SEQ_Zoom_200_png, BinaryData::SEQ_Zoom_200_pngSize);

    for (auto* t : { &disableToggle, &lockToggle, &selectToggle })
    {
        t->addMouseListener (this, true);
        t->addListener (this);
        addAndMakeVisible (t);
    }

    // Repainting the lane list (a scroll, a restore) copies these instead of drawing their text and
    // strips again.
    for (auto* c :
         std::initializer_list<juce::Component*>{ &title, &rateBox, &disableToggle, &lockToggle, &selectToggle })
        c->setCachedComponentImage (new WholePixelCache (*c));

    steps.updatePlayPosition();
    addAndMakeVisible (steps);

    lane->addListener (this);
}

void LaneComponent::rebindLane (Lane& newLane)
{
    // Rebinding to the current lane does nothing, which also avoids removing and re-adding the
    // same listener.
    if (&newLane == lane)
        return;

    lane->removeListener (this);
    lane = &newLane;
    lane->addListener (this);
    rateBox.setSelectedId (lane->getRate() + 1, juce::dontSendNotification);

    // Iterates a copy, so the loop is unaffected if laneRebound changes attachedSteps.
    const auto attached = attachedSteps;
    for (auto* s : attached)
        s->laneRebound();
}

LaneComponent::~LaneComponent()
{
    // No steps row stays bound to a row that is gone.
    const auto attached = attachedSteps;
    // detachSteps erases from attachedSteps, so the loop runs over a copy taken beforehand.
    for (auto* s : attached)
        detachSteps (*s);

    lane->removeListener (this);

    for (auto* t : { &disableToggle, &lockToggle, &selectToggle })
    {
        t->removeListener (this);
        t->removeMouseListener (this);
    }

    rateBox.removeListener (this);
    rateBox.removeMouseListener (this);
    title.removeMouseListener (this);
}

QuarnAudioProcessor& LaneComponent::getProcessor() const noexcept { return lane->getSequencer().getProcessor(); }

//==============================================================================
void LaneComponent::setAllStepValues (const float* values)
{
    // values must hold at least numSteps floats; each one goes through setStepValue.
    for (int step = 0; step < numSteps; ++step)
        setStepValue (step, values[step]);
}

void LaneComponent::pasteFromClipboard() { pasteFromClipboardText (juce::SystemClipboard::getTextFromClipboard()); }

std::array<float, LaneComponent::numSteps> LaneComponent::getAllStepValues()
{
    std::array<float, numSteps> values{};
    for (int step = 0; step < numSteps; ++step)
        values[(size_t)step] = getStepValue (step);
    return values;
}

// Zeros and unmutes every step; the lane is reselected only when some lane is already selected, so
// this never starts a selection.
void LaneComponent::clearStepsAndMutes()
{
    const std::array<float, numSteps> zeros{};
    setAllStepValues (zeros.data());

    for (int step = 0; step < numSteps; ++step)
        lane->setStepMute (step, false);

    if (sequencerView.hasSelectedLane())
        sequencerView.setSelectedLane (this);
}

void LaneComponent::randomizeAndSelect()
{
    randomize();

    if (sequencerView.hasSelectedLane())
        sequencerView.setSelectedLane (this);
}

// Out-of-range indices are clamped: with numLaneShapes 8, 10 becomes 7 and -1 becomes 0. The shape
// also depends on whether the lane is bipolar.
void LaneComponent::applyLanePreset (int n)
{
    n = juce::jlimit (0, numLaneShapes - 1, n);
    const auto shape = sequencerView.getLaneShape (n, isBipolar());
    setAllStepValues (shape.data());
    // Remembered so that the shift-click nextShape command continues from this shape.
    rememberLanePreset (n);
}

//==============================================================================
void LaneComponent::attachSteps (StepsComponent& s)
{
    // A steps view belongs to at most one row, so attaching it here first detaches it from any
    // other row.
    if (auto* previous = s.getLane(); previous != nullptr && previous != this)
        previous->detachSteps (s);

    s.setLane (this);
    attachedSteps.insert (&s);
}

void LaneComponent::detachSteps (StepsComponent& s)
{
    // Unbinds the view only if it still points at this row, so a view that has moved to another
    // row keeps that binding.
    if (s.getLane() == this)
        s.setLane (nullptr);

    attachedSteps.erase (&s);
}

void LaneComponent::repaintStep (int step)
{
    // Works on a copy and rechecks membership, so a view detached during an earlier refreshStep in
    // the same loop is skipped.
    const auto attached = attachedSteps;
    for (auto* s : attached)
        if (attachedSteps.count (s) != 0)
            s->refreshStep (step);
}

void LaneComponent::updatePlayPosition() { steps.updatePlayPosition(); }

void LaneComponent::setTitle (const juce::String& text) { title.setText (text); }

void LaneComponent::selectionChanged (LaneComponent* selected)
{
    selectToggle.setToggleState (selected == this, juce::dontSendNotification);
    title.setSelected (selected == this);
}

//==============================================================================
void LaneComponent::fillLaneMenu (juce::PopupMenu& menu)
{
    fillLaneMenu (menu, juce::SystemClipboard::getTextFromClipboard());
}

// The clipboard text is a parameter, so the menu can be built from any given text; PASTE is
// enabled only when isLaneClipboardText accepts it.
void LaneComponent::fillLaneMenu (juce::PopupMenu& menu, const juce::String& clipboardText)
{
    using namespace laneEdits;

    menu.addItem (copyId, "COPY");
    menu.addItem (pasteId, "PASTE", isLaneClipboardText (clipboardText));
    menu.addSeparator();
    menu.addItem (randomizeId, "RANDOMIZE");
    menu.addItem (flipHorizontallyId, "FLIP HORIZONTALLY");
    menu.addItem (flipVerticallyId, "FLIP VERTICALLY");

    juce::PopupMenu shift, increase, decrease, arps, scales;
    // Shift item i is labelled with 1 << i, left blank for i = 0: FORWARD, FORWARD X2 and FORWARD
    // X4 for i = 0, 1 and 2.
    for (int i = 0; i < numShifts; ++i)
    {
        const auto times = i == 0 ? juce::String() : " X" + juce::String (1 << i);
        shift.addItem (shiftForwardId + i, "FORWARD" + times);
    }
    for (int i = 0; i < numShifts; ++i)
    {
        const auto times = i == 0 ? juce::String() : " X" + juce::String (1 << i);
        shift.addItem (shiftBackwardId + i, "BACKWARD" + times);
    }
    // Offset item i reads (i + 1) * 10 percent, so 10%, 20% and 30% for i = 0, 1 and 2, with the
    // same labels under INCREASE and DECREASE.
    for (int i = 0; i < numOffsets; ++i)
    {
        increase.addItem (increaseId + i, juce::String ((i + 1) * 10) + "%");
        decrease.addItem (decreaseId + i, juce::String ((i + 1) * 10) + "%");
    }
    for (int i = 0; i < numArpeggios; ++i)
        arps.addItem (arpeggioId + i, arpeggioNames()[i]);
    for (int i = 0; i < numScales; ++i)
        scales.addItem (scaleId + i, scaleNames()[i]);

    menu.addSubMenu ("SHIFT", shift);
    menu.addSubMenu ("INCREASE", increase);
    menu.addSubMenu ("DECREASE", decrease);
    menu.addSubMenu ("ARPS", arps);
    menu.addSubMenu ("SCALES", scales);
    menu.addSeparator();
    menu.addItem (clearStepsId, "CLEAR STEPS");
}

void LaneComponent::showLaneMenuAsync()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    fillLaneMenu (menu);

    // A state restore may delete the row while its menu is open.
    menu.showMenuAsync (menuOptionsFor (*this, title.menuButton.getScreenBounds()),
                        [row = juce::Component::SafePointer<LaneComponent> (this)] (int id)
                        {
                            if (auto* r = row.getComponent())
                                r->performLaneMenuCommand (id);
                        });
}

void LaneComponent::performLaneMenuCommand (int id)
{
    // Four commands act directly; any other id goes to laneEdits::applyMenuEdit, and the steps
    // change only when it returns values.
    switch (id)
    {
        case laneEdits::copyId:
            copyToClipboard();
            return;
        case laneEdits::pasteId:
            pasteFromClipboard();
            return;
        case laneEdits::randomizeId:
            randomizeAndSelect();
            return;
        case laneEdits::clearStepsId:
            clearStepsAndMutes();
            return;
        default:
            break;
    }

    if (const auto values = laneEdits::applyMenuEdit (id, getAllStepValues(), isBipolar()))
        setAllStepValues (values->data());
}

void LaneComponent::applyScale (int k)
{
    if (k >= 0 && k < laneEdits::numScales)
        setAllStepValues (laneEdits::scale (k).data());
}

void LaneComponent::applyArpeggio (int k)
{
    if (k >= 0 && k < laneEdits::numArpeggios)
        setAllStepValues (laneEdits::arpeggio (k).data());
}

// Shifting and offsetting all read the steps, let laneEdits compute a new array and write it back
// in full.
void LaneComponent::shiftStepsForward (int n)
{
    setAllStepValues (laneEdits::shiftedForward (getAllStepValues(), n).data());
}

void LaneComponent::shiftStepsBackward (int n)
{
    setAllStepValues (laneEdits::shiftedBackward (getAllStepValues(), n).data());
}

void LaneComponent::offsetStepValues (float delta)
{
    setAllStepValues (laneEdits::offsetBy (getAllStepValues(), delta, isBipolar()).data());
}

//==============================================================================
void LaneComponent::resized()
{
    // A fixed pixel layout: the controls fill the leftmost 63 pixels and the steps view takes the
    // rest of the width.
    steps.setBounds (63, 3, getWidth() - 63, getHeight());
    selectToggle.setBounds (52, 3, 10, 10);
    lockToggle.setBounds (52, 15, 10, 10);
    disableToggle.setBounds (40, 15, 10, 10);
    rateBox.setBounds (3, 17, 30, 10);
    title.setBounds (3, 3, 50, 12);
}

// Only left presses can be commands, and ctrl takes priority: ctrl on the select toggle picks a
// random shape and elsewhere randomizes, shift counts only on the select toggle (next shape), and
// alt clears.
LaneComponent::PressCommand LaneComponent::commandFor (const juce::MouseEvent& e) const
{
    if (!e.mods.isLeftButtonDown())
        return PressCommand::none;

    // The press may come from a child of the toggle, so parents are checked as well.
    const bool onSelectToggle = e.originalComponent == &selectToggle || selectToggle.isParentOf (e.originalComponent);

    if (e.mods.isCtrlDown())
        return onSelectToggle ? PressCommand::randomShape : PressCommand::randomize;
    if (e.mods.isShiftDown() && onSelectToggle)
        return PressCommand::nextShape;
    if (e.mods.isAltDown())
        return PressCommand::clear;
    return PressCommand::none;
}

void LaneComponent::mouseDown (const juce::MouseEvent& e)
{
    // Kept until mouseUp, so buttonClicked can tell that the click ending this press was a
    // command.
    lastPressCommand = commandFor (e);
    lastPressSource = e.originalComponent;

    switch (lastPressCommand)
    {
        case PressCommand::randomShape:
        {
            std::uniform_int_distribution<int> shapes (0, numLaneShapes - 1);
            applyLanePreset (shapes (getProcessor().getRandomGenerator()));
            break;
        }
        case PressCommand::nextShape:
        {
            // Wraps to shape 0 after the last one, and also when the stored index is negative.
            const int next = getLastSelectedLanePreset() + 1;
            applyLanePreset (next >= numLaneShapes || next < 0 ? 0 : next);
            break;
        }
        case PressCommand::randomize:
            randomizeAndSelect();
            break;
        case PressCommand::clear:
            clearStepsAndMutes();
            break;
        case PressCommand::none:
            break;
    }
}

void LaneComponent::mouseUp (const juce::MouseEvent&)
{
    // The click that a press may cause has been handled by now.
    lastPressCommand = PressCommand::none;
    lastPressSource = nullptr;
}

void LaneComponent::buttonClicked (juce::Button* button)
{
    if (button == &selectToggle)
    {
        // A press with modifier keys was a command: the toggle goes back.
        if (lastPressCommand != PressCommand::none && lastPressSource != nullptr &&
            (lastPressSource == &selectToggle || selectToggle.isParentOf (lastPressSource)))
        {
            selectToggle.setToggleState (!selectToggle.getToggleState(), juce::dontSendNotification);
            return;
        }

        // Turning the toggle on selects this row, and turning it off clears the selection.
        sequencerView.setSelectedLane (selectToggle.getToggleState() ? this : nullptr);
    }
    else if (button == &lockToggle)
    {
        setLaneLocked (lockToggle.getToggleState());
    }
    else if (button == &disableToggle)
    {
        // The toggle shows the disabled state, so its state is inverted for setLaneEnabled.
        setLaneEnabled (!disableToggle.getToggleState());
    }
}

void LaneComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &rateBox)
        return;

    const int id = rateBox.getSelectedId();
    // Ids outside 1..numRates, such as 0 for no selection, leave the rate unchanged; id 3 sets
    // rate 2.
    if (id >= 1 && id <= Lane::numRates)
        lane->setRate (id - 1);
}

void LaneComponent::laneRateChanged (Lane&, juce::uint16 rateIndex)
{
    // Follows rate changes made elsewhere, without notification, so the value is not written back
    // to the lane.
    rateBox.setSelectedId ((int)rateIndex + 1, juce::dontSendNotification);
}

} // namespace quarn
