#pragma once

#include "sequencer/PresetRegistry.h"
#include "views/PresetsComponent.h"

namespace quarn
{

/** Covers the editor while the presets panel is shown; a click outside the
    panel closes it. */
class PresetsComponentOverlay : public juce::Component
{
public:
    explicit PresetsComponentOverlay (PresetRegistry& presets) : registry (presets), panel (presets, *this)
    {
        addAndMakeVisible (panel);
    }

    /** Rescans the banks and shows the panel. */
    void show()
    {
        registry.rescan();
        setVisible (true);
        toFront (false);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.eventComponent == this)
            setVisible (false);
    }

private:
    PresetRegistry& registry;
    PresetsComponent panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComponentOverlay)
};

} // namespace quarn
