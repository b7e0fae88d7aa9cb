#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace quarn
{

/** What the preset code needs of the processor: naming, loading, saving and resetting. */
class PresetModel
{
public:
    virtual ~PresetModel() = default;

    /** The preset name of a file: its name without the extension, trimmed. */
    virtual std::string getPresetName (const juce::File& file) = 0;
    /** Loads a preset file; returns false, changing nothing, when the file
        cannot be read or is not a preset. */
    virtual bool loadPreset (const juce::File& file) = 0;
    virtual bool savePreset (const juce::File& file) = 0;
    virtual std::string getDefaultPresetName() = 0;
    virtual void resetToDefault() = 0;
};

} // namespace quarn
