#pragma once

#include "core/PresetModel.h"

#include <juce_core/juce_core.h>

#include <set>
#include <string>

namespace quarn
{

/** The plug-in preset banks of the common and the user presets folders, and
    the current selection. */
class PresetRegistry
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetSelected (const std::string& /*bankName*/, const std::string& /*presetName*/) {}
    };

    PresetRegistry (PresetModel& model, juce::File commonPresetsFolder, juce::File userPresetsFolder);

    void rescan();

    std::string getCurrentBankName() const { return currentBank; }
    std::string getCurrentPresetName() const { return currentPreset; }

    /** Records a selection without loading anything. */
    void selectPreset (const std::string& bankName, const std::string& presetName);
    void clearSelection();
    /** Forgets the selection without touching the processor's state, and tells
        the listeners presetSelected with two empty names (a restored host state
        that came from no preset). */
    void forgetSelection();

    void notifyPresetSelected (const std::string& bankName, const std::string& presetName);

    void addListener (Listener* l) { listeners.insert (l); }
    void removeListener (Listener* l) { listeners.erase (l); }

private:
    PresetModel& model;
    juce::File commonFolder, userFolder;
    std::string currentBank, currentPreset;
    std::set<Listener*> listeners;
};

} // namespace quarn
