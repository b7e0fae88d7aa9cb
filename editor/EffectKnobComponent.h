#pragma once

#include "core/Macro.h"
#include "editor/MenuKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <set>
#include <vector>

namespace quarn
{

class QuarnAudioProcessorEditor;

/** A knob of an effect strip, bound to one effect-slot parameter. Coloured dots
    show which macros drive it; its right-button menu attaches it to macros and
    detaches it from them. */
class EffectKnobComponent : public MenuKnob, private Macro::Listener
{
public:
    EffectKnobComponent (QuarnAudioProcessorEditor& owner, const juce::String& parameterId);
    ~EffectKnobComponent() override;

    const juce::String& getParameterId() const noexcept { return parameterId; }
    /** The numbers (1 to 6) of the macros that hold the parameter, ascending. */
    const std::set<int>& getAttachedMacros() const noexcept { return attachedMacros; }

    static constexpr int detachAllId = 1, firstAttachId = 10, firstDetachId = 20;

    /** "ATTACH TO" macros 1 to 6, "DETACH FROM" the attached ones, "DETACH ALL". */
    juce::PopupMenu createMenu() const;
    /** Acts on the parameter the knob had when its menu was built. */
    void handleMenuResult (int result, const juce::String& menuParameterId);

    /** Where the dots go: one centre per attached macro, in ascending order. */
    static std::vector<juce::Point<int>> dotCentres (size_t numAttached, int width, int height);

    void paintOverChildren (juce::Graphics&) override;

private:
    void showMenu() override;
    void macroDestinationAdded (Macro&, const juce::String&) override;
    void macroDestinationRemoved (Macro&, const juce::String&) override;
    /** The macros other than leaving that hold the parameter. */
    void refreshAttachedMacros (const Macro* leaving);

    QuarnAudioProcessorEditor& editor;
    juce::String parameterId;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    std::set<int> attachedMacros;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectKnobComponent)
};

} // namespace quarn
