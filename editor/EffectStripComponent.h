#pragma once

#include "editor/EffectKnobComponent.h"
#include "editor/ParameterLabel.h"
#include "effects/MasterEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

namespace quarn
{

class QuarnAudioProcessorEditor;

/** One effect slot's strip: the effect menu, and a knob with its label for
    each of the slot's three parameters and its mix. */
class EffectStripComponent : public juce::Component, private MasterEffect::Listener
{
public:
    EffectStripComponent (QuarnAudioProcessorEditor& editor, MasterEffect& slot, const juce::String& n);
    ~EffectStripComponent() override;

    static constexpr int numKnobs = 4;

    /** Fills a menu with the effect types in menu order; item ID = type + 1. */
    static void addEffectItems (juce::ComboBox& box);

    /** Enters the four knobs in the editor's control -> parameter map. */
    void registerParameterIds (std::unordered_map<juce::Component*, std::string>& controlParameterIds,
                               const std::string& n);
    /** Binds the 200 % knob strips, or the 100 % ones. */
    void loadImages (bool use200);

    void resized() override;

    MasterEffect& slot;
    juce::ComboBox effectBox;
    std::array<std::unique_ptr<EffectKnobComponent>, numKnobs> knobs;
    std::array<std::unique_ptr<ParameterLabel>, numKnobs> labels;

private:
    void effectTypeChanged (int type) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectStripComponent)
};

} // namespace quarn
