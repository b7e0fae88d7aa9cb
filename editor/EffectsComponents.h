#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <string>
#include <unordered_map>

namespace quarn
{

class MasterEffect;
class QuarnAudioProcessorEditor;

/** The panel of the six effect strips, shown over the macro knobs. For now an
    empty panel. */
class EffectsComponents : public juce::Component
{
public:
    EffectsComponents (QuarnAudioProcessorEditor& owner, std::array<MasterEffect*, 6> effectSlots)
        : editor (owner), slots (effectSlots)
    {
        setInterceptsMouseClicks (false, true);
    }

    /** Binds the strips to their slot numbers and enters their knobs in the
        editor's control map. */
    void bind (std::unordered_map<juce::Component*, std::string>&) {}
    /** Chooses the 100 % or the 200 % knob strips. */
    void loadImages (bool /*use200*/) {}

private:
    [[maybe_unused]] QuarnAudioProcessorEditor& editor;
    [[maybe_unused]] std::array<MasterEffect*, 6> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsComponents)
};

} // namespace quarn
