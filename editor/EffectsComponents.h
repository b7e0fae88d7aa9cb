#pragma once

#include "editor/EffectStripComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

namespace quarn
{

class MasterEffect;
class QuarnAudioProcessorEditor;

/** The panel of the six effect strips, shown over the macro knobs. */
class EffectsComponents : public juce::Component
{
public:
    static constexpr int numStrips = 6;

    EffectsComponents (QuarnAudioProcessorEditor& editor, std::array<MasterEffect*, numStrips> slots);
    ~EffectsComponents() override;

    /** Enters every strip's knobs in the editor's control map, strip k with the slot number k. */
    void registerParameterIds (std::unordered_map<juce::Component*, std::string>& controlParameterIds);
    void bind (std::unordered_map<juce::Component*, std::string>& controlParameterIds)
    {
        registerParameterIds (controlParameterIds);
    }
    /** Chooses the 100 % or the 200 % knob strips. */
    void loadImages (bool use200);

    EffectStripComponent& getStrip (int index) { return *strips[(size_t)index]; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::array<std::unique_ptr<EffectStripComponent>, numStrips> strips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsComponents)
};

} // namespace quarn
