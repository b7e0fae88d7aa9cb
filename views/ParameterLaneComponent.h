#pragma once

#include "core/ProcessorListener.h"
#include "sequencer/ParameterLane.h"
#include "views/LaneComponent.h"

namespace quarn
{

class ModulationParameter;

/** The row of one parameter lane: its title names the lane's destination, its
    disable and lock toggles follow the lane's flags, and its menu button opens
    the lane menu. Every value is read from and written to the lane. */
class ParameterLaneComponent : public LaneComponent, public ParameterLane::Listener, private ProcessorListener
{
public:
    ParameterLaneComponent (LaneRowOwner& sequencerView, ParameterLane& lane);
    ~ParameterLaneComponent() override;

    ParameterLane& getParameterLane() const noexcept { return *parameterLane; }
    /** Shows another lane: its title, toggles, rate and steps. */
    void bindLane (ParameterLane& lane);

    /** The name a destination is shown by: the label of its macro when it is a
        macro knob, else its host parameter's name. */
    juce::String destinationTitle (const ModulationParameter& destination) const;
    /** Sets the title from the lane's destination again. Done by the row itself
        when the label of the macro whose knob is its destination changes. */
    void refreshTitle();

    /** Copies the lane for pasting: keeps its rate and polarity in the
        sequencer and gives its clipboard text. */
    juce::String copyLane();

    //==============================================================================
    void setStepValue (int step, float value) override;
    void setStepValueFromEntry (int step, float number) override;
    void copyToClipboard() override;
    void pasteFromClipboardText (const juce::String& text) override;
    int getLastSelectedLanePreset() override;
    bool getLanePresetIsBipolar() override;
    bool isBipolar() override;
    float getStepValue (int step) override;
    void writeStepValue (int step, float value) override;
    juce::Colour getLaneColour() override;
    std::string getStepValueText (float value) override;
    void rememberLanePreset (int index) override;
    void clearDestination() override;
    void clearLane() override;
    void showLaneMenu() override;
    void randomize() override;
    void setLaneEnabled (bool enabled) override;
    void setLaneLocked (bool locked) override;

    //==============================================================================
    void laneDestinationAssigned (ParameterLane&, ModulationParameter*) override;
    void laneDestinationRemoved (ParameterLane&, ModulationParameter*) override;
    void laneStepValueChanged (ParameterLane&, int step, float value) override;
    void laneEnabledChanged (bool enabled) override;
    void laneLockedChanged (bool locked) override;

private:
    void macroLabelChanged (int index, juce::String label) override;

    ParameterLane* parameterLane; // never null

    JUCE_DECLARE_NON_COPYABLE (ParameterLaneComponent)
};

} // namespace quarn
