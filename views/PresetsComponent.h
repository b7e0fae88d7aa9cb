#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

class PresetRegistry;
class PresetsComponentOverlay;

/** The presets panel: banks, presets and the new-preset form. For now an
    empty panel. */
class PresetsComponent : public juce::Component
{
public:
    PresetsComponent (PresetRegistry& presets, PresetsComponentOverlay& owner) : registry (presets), overlay (owner)
    {
        setInterceptsMouseClicks (false, false);
    }

private:
    [[maybe_unused]] PresetRegistry& registry;
    [[maybe_unused]] PresetsComponentOverlay& overlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComponent)
};

} // namespace quarn
