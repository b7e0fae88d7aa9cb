#pragma once

#include "sequencer/PresetRegistry.h"
#include "views/PresetsComponent.h"

namespace quarn
{

/** Covers the editor while the presets panel is shown; a click outside the
    panel closes it. It paints nothing of its own. */
class PresetsComponentOverlay : public juce::Component
{
public:
    explicit PresetsComponentOverlay (PresetRegistry& presets);

    /** Rescans the banks, closes the new-preset form, shows the current
        selection and makes the overlay visible. */
    void show();

    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    PresetsComponent& getPanel() noexcept { return panel; }

private:
    PresetRegistry& registry;
    PresetsComponent panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComponentOverlay)
};

} // namespace quarn
