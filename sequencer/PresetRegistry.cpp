#include "sequencer/PresetRegistry.h"

namespace quarn
{

PresetRegistry::PresetRegistry (PresetModel& m, juce::File common, juce::File user)
    : model (m), commonFolder (std::move (common)), userFolder (std::move (user))
{
}

void PresetRegistry::rescan() {}

void PresetRegistry::selectPreset (const std::string& bankName, const std::string& presetName)
{
    currentBank = bankName;
    currentPreset = presetName;
}

void PresetRegistry::clearSelection()
{
    currentBank.clear();
    currentPreset.clear();
    model.resetToDefault();
}

void PresetRegistry::forgetSelection()
{
    currentBank.clear();
    currentPreset.clear();

    for (auto* l : listeners)
        l->presetSelected ({}, {});
}

void PresetRegistry::notifyPresetSelected (const std::string& bankName, const std::string& presetName)
{
    currentBank = bankName;
    currentPreset = presetName;

    for (auto* l : listeners)
        l->presetSelected (bankName, presetName);
}

} // namespace quarn
