#pragma once

#include "core/Macro.h"
#include "core/ProcessorListener.h"
#include "sequencer/Sequencer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

class ModulationParameter;
class QuarnAudioProcessor;
class QuarnAudioProcessorEditor;

/** The small label under an effect knob: shows the parameter's short name and
    is dragged onto a macro knob to make the parameter follow that macro. */
class ParameterLabel : public juce::Component,
                       private Sequencer::Listener,
                       private Macro::Listener,
                       private ProcessorListener
{
public:
    ParameterLabel();
    ~ParameterLabel() override;

    /** Binds the label to an effect parameter; throws the processor's lookup
        error for an ID without a modulation buffer. */
    void attachToParameter (const juce::String& parameterId, QuarnAudioProcessorEditor& editor);

    const juce::String& getParameterId() const noexcept { return parameterId; }
    const juce::String& getParameterName() const noexcept { return parameterName; }
    const juce::String& getShortName() const noexcept { return shortName; }
    // Kept up to date for the views to come; nothing is drawn from them yet.
    bool isModulatedByLane() const noexcept { return modulatedByLane; }
    bool isAssignedToMacro() const noexcept { return assignedToMacro; }

    /** The picture dragged with the mouse: the parameter's full name, rendered
        for the given physical pixel scale. */
    juce::ScaledImage createDragImage (float scale) const;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseDrag (const juce::MouseEvent&) override;

private:
    void unbind();

    void parameterModulated (ModulationParameter*) override;
    void parameterUnmodulated (ModulationParameter*) override;
    void macroDestinationAdded (Macro&, const juce::String&) override;
    void macroDestinationRemoved (Macro&, const juce::String&) override;
    void refreshModulation();
    /** Assigned while a macro other than leaving holds the parameter. */
    void refreshMacroAssignment (const Macro* leaving);

    QuarnAudioProcessorEditor* editor = nullptr;
    QuarnAudioProcessor* processor = nullptr;
    Sequencer* sequencer = nullptr;
    const ModulationParameter* parameter = nullptr;
    juce::String parameterId, parameterName, shortName;
    bool modulatedByLane = false;
    bool assignedToMacro = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterLabel)
};

} // namespace quarn
