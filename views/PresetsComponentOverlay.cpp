/*
 * Hosts the presets panel inset from its edges, refreshes it from a freshly rescanned registry on
 * each show, and hides on a press outside it.
 */
#include "views/PresetsComponentOverlay.h"

namespace quarn
{

PresetsComponentOverlay::PresetsComponentOverlay (PresetRegistry& presets) : registry (presets), panel (presets, *this)
{
    addAndMakeVisible (panel);
}

void PresetsComponentOverlay::show()
{
    registry.rescan();
    panel.hideNewPresetForm();
    panel.showMessage ({});
    panel.refreshSelection();
    setVisible (true);
    toFront (false);
}

void PresetsComponentOverlay::resized()
{
    panel.setBounds (40, 20, juce::jmax (0, getWidth() - 80), juce::jmax (0, getHeight() - 40));
}

void PresetsComponentOverlay::mouseDown (const juce::MouseEvent& e)
{
    // Only a press on the uncovered margin, not one inside the panel, closes the overlay.
    if (e.eventComponent == this)
        setVisible (false);
}

} // namespace quarn
