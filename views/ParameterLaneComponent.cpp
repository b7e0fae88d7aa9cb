/*
 * Shows one parameter lane as a row and forwards every edit (step values, copy and paste, presets,
 * enable, lock, destination) to the lane it points at. Changes come back the other way through two
 * listeners: the lane reports destination, step, enable and lock changes, and the processor
 * reports macro label changes. Together these keep the title equal to the destination's macro
 * label or parameter name. bindLane moves the lane listener to another lane without rebuilding the
 * row, while the processor listener stays for the row's whole life. Copy and paste share the rate
 * and polarity kept on the sequencer.
 */
#include "views/ParameterLaneComponent.h"

#include "core/ModulationParameter.h"
#include "core/QuarnAudioProcessor.h"
#include "editor/LookAndFeel.h"
#include "sequencer/Sequencer.h"

#include <memory>

namespace quarn
{

ParameterLaneComponent::ParameterLaneComponent (LaneRowOwner& view, ParameterLane& l)
    : LaneComponent (view, l, juce::Colour (LookAndFeel::laneBlue), true), parameterLane (&l)
{
    // The lane listener is added here and removed in bindLane and the destructor, so the row
    // listens to exactly one lane at a time.
    parameterLane->addListener (static_cast<ParameterLane::Listener*> (this));
    getProcessor().addProcessorListener (this);

    // Without a destination the title stays as LaneComponent set it.
    if (auto* d = parameterLane->getDestination())
        setTitle (destinationTitle (*d));

    attachSteps (steps);
    // The disable toggle shows the inverse of the enabled flag; dontSendNotification keeps this
    // sync from reaching the toggle's listeners.
    disableToggle.setToggleState (!parameterLane->isEnabled(), juce::dontSendNotification);
    lockToggle.setToggleState (parameterLane->isLocked(), juce::dontSendNotification);
}

void ParameterLaneComponent::bindLane (ParameterLane& l)
{
    // Rebinding the same lane would remove and re-add the same listener for nothing.
    if (&l == parameterLane)
        return;

    // The listener comes off the old lane before the pointer moves; otherwise the old lane would
    // keep calling into a row that now shows another lane.
    parameterLane->removeListener (static_cast<ParameterLane::Listener*> (this));
    parameterLane = &l;
    rebindLane (l);
    parameterLane->addListener (static_cast<ParameterLane::Listener*> (this));

    refreshTitle();
    title.showTitle();
    disableToggle.setToggleState (!parameterLane->isEnabled(), juce::dontSendNotification);
    lockToggle.setToggleState (parameterLane->isLocked(), juce::dontSendNotification);
}

ParameterLaneComponent::~ParameterLaneComponent()
{
    // Undoes both registrations made in the constructor and detaches the steps attached there.
    getProcessor().removeProcessorListener (this);
    parameterLane->removeListener (static_cast<ParameterLane::Listener*> (this));
    detachSteps (steps);
}

// Compares the destination's parameter by address against each macro knob; a destination on
// knobs[2] is titled getMacroLabel (2), anything else by its parameter name.
juce::String ParameterLaneComponent::destinationTitle (const ModulationParameter& destination) const
{
    auto& processor = getProcessor();
    for (size_t i = 0; i < processor.knobs.size(); ++i)
        if (&destination.getParameter() == processor.knobs[i])
            return processor.getMacroLabel ((int)i);

    return destination.getParameterName();
}

void ParameterLaneComponent::refreshTitle()
{
    auto* d = parameterLane->getDestination();
    // With no destination the title becomes empty.
    setTitle (d != nullptr ? destinationTitle (*d) : juce::String());
}

void ParameterLaneComponent::macroLabelChanged (int index, juce::String)
{
    // Whichever lane a preset put on the knob, its row takes the new label.
    auto* d = parameterLane->getDestination();
    // The index is checked against the knob count before indexing. Only the knob that is this
    // lane's destination triggers a refresh, and refreshTitle reads the label afresh, so the
    // passed label is not needed.
    if (d != nullptr && juce::isPositiveAndBelow (index, (int)getProcessor().knobs.size()) &&
        &d->getParameter() == getProcessor().knobs[(size_t)index])
        refreshTitle();
}

//==============================================================================
void ParameterLaneComponent::setStepValue (int step, float value) { parameterLane->setStepValue (step, value); }

// Typed numbers are percents: an entry of 50 stores 0.5.
void ParameterLaneComponent::setStepValueFromEntry (int step, float number) { setStepValue (step, number / 100.0f); }

juce::String ParameterLaneComponent::copyLane()
{
    auto& sequencer = parameterLane->getSequencer();
    // The rate and polarity go on the sequencer rather than into the text, so a paste into any
    // lane of that sequencer can take them; each copy replaces the previous ones.
    sequencer.copiedLaneRate = std::make_unique<int> (parameterLane->getRate());
    sequencer.copiedLaneIsBipolar = std::make_unique<bool> (parameterLane->isBipolar());
    return parameterLane->toClipboardText();
}

void ParameterLaneComponent::copyToClipboard() { juce::SystemClipboard::copyTextToClipboard (copyLane()); }

void ParameterLaneComponent::pasteFromClipboardText (const juce::String& text)
{
    auto& sequencer = parameterLane->getSequencer();

    // The rate and polarity only change once a copy has been made, and the rate is clamped into 0
    // to numRates - 1. Both are set before the step text is parsed.
    if (sequencer.copiedLaneRate != nullptr)
        parameterLane->setRate (juce::jlimit (0, Lane::numRates - 1, *sequencer.copiedLaneRate));
    if (sequencer.copiedLaneIsBipolar != nullptr)
        parameterLane->bipolar = *sequencer.copiedLaneIsBipolar;

    parameterLane->fromClipboardText (text.toStdString());
}

int ParameterLaneComponent::getLastSelectedLanePreset() { return parameterLane->lastSelectedLanePreset; }

bool ParameterLaneComponent::getLanePresetIsBipolar() { return parameterLane->lanePresetIsBipolar; }

bool ParameterLaneComponent::isBipolar() { return parameterLane->isBipolar(); }

float ParameterLaneComponent::getStepValue (int step) { return parameterLane->getStepValue (step); }

void ParameterLaneComponent::writeStepValue (int step, float value) { parameterLane->setStepValue (step, value); }

juce::Colour ParameterLaneComponent::getLaneColour() { return juce::Colour (LookAndFeel::laneBlue); }

std::string ParameterLaneComponent::getStepValueText (float value)
{
    float percent = value * 100.0f;
    // -0.0f compares equal to 0.0f, so this assignment turns negative zero into positive zero.
    if (percent == 0.0f)
        percent = 0.0f; // no "-0.0%"
    // Only positive values get a sign: 0.256 gives "+25.6%", -0.5 gives "-50.0%" and 0 gives
    // "0.0%".
    return ((value > 0.0f ? "+" : "") + juce::String (percent, 1) + "%").toStdString();
}

void ParameterLaneComponent::rememberLanePreset (int index)
{
    parameterLane->lastSelectedLanePreset = index;
    // The polarity is stored as it is when the preset is picked, alongside its index.
    parameterLane->lanePresetIsBipolar = parameterLane->isBipolar();
}

void ParameterLaneComponent::clearDestination()
{
    // The cast gives the null pointer the ModulationParameter* type that setDestination is called
    // with.
    parameterLane->setDestination (static_cast<ModulationParameter*> (nullptr));
}

void ParameterLaneComponent::clearLane() { clearStepsAndMutes(); }

void ParameterLaneComponent::showLaneMenu() { showLaneMenuAsync(); }

void ParameterLaneComponent::randomize() { parameterLane->randomize(); }

void ParameterLaneComponent::setLaneEnabled (bool enabled) { parameterLane->setEnabled (enabled); }

void ParameterLaneComponent::setLaneLocked (bool locked) { parameterLane->setLocked (locked); }

//==============================================================================
// A change made on another thread arrives coalesced: the title follows the lane's destination as it is now.
void ParameterLaneComponent::laneDestinationAssigned (ParameterLane&, ModulationParameter*)
{
    refreshTitle();
    // The whole step area is redrawn, not single steps.
    steps.repaint();
}

void ParameterLaneComponent::laneDestinationRemoved (ParameterLane&, ModulationParameter*)
{
    refreshTitle();
    // Unlike assignment, a removal also calls showTitle on the title.
    title.showTitle();
    steps.repaint();
}

void ParameterLaneComponent::laneStepValueChanged (ParameterLane&, int step, float) { repaintStep (step); }

void ParameterLaneComponent::laneEnabledChanged (bool enabled)
{
    disableToggle.setToggleState (!enabled, juce::dontSendNotification);
}

void ParameterLaneComponent::laneLockedChanged (bool locked)
{
    lockToggle.setToggleState (locked, juce::dontSendNotification);
}

} // namespace quarn
