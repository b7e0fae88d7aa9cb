#pragma once

#include <juce_core/juce_core.h>

#include <functional>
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
    /** Saves the state into the file, replacing it as a whole when it exists: for a file that the
        user chose to overwrite. */
    virtual bool savePreset (const juce::File& file) = 0;
    /** Saves the state as a new preset file, never replacing one: nextFreeFile names a file that
        does not exist yet, and is asked again when another writer (another instance, another
        process) takes that name first. Returns the file written, or an empty File. */
    virtual juce::File saveNewPreset (const std::function<juce::File()>& nextFreeFile) = 0;
    virtual std::string getDefaultPresetName() = 0;
    virtual void resetToDefault() = 0;
};

} // namespace quarn
