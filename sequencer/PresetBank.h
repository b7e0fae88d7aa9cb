#pragma once

#include "core/ListenerSet.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace quarn
{

class PresetRegistry;

/** One bank folder of plug-in preset files. Banks are created and owned by the
    PresetRegistry; every rescan rebuilds the entries, so a pointer to an entry
    is valid only until the bank's next rescan (listeners hear presetsChanged).
    The folder is first listed when the bank's presets are first asked for, so
    that a registry of many banks lists only those that are looked into.
    Edited on the message thread; a state restore may list it first, and look
    up a preset, on another thread (the registry guards the entries). */
class PresetBank
{
public:
    /** One preset file of the bank. */
    class Entry
    {
    public:
        Entry (PresetBank& ownerBank, juce::File presetFile, std::string presetName)
            : bank (&ownerBank), file (std::move (presetFile)), name (std::move (presetName))
        {
        }

        PresetBank* getBank() const noexcept { return bank; }
        const juce::File& getFile() const noexcept { return file; }
        /** The preset name: the file's base name, trimmed. */
        const std::string& getName() const noexcept { return name; }

    private:
        PresetBank* bank;
        juce::File file;
        std::string name;
    };

    /** Told on the message thread (the bank is relisted only there), as its ListenerSet says. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetsChanged() {}
    };

    PresetBank (PresetRegistry& owner, juce::File folder, bool writable);

    /** The base name of the bank folder. */
    const std::string& getName() const noexcept { return name; }
    const juce::File& getFolder() const noexcept { return folder; }
    bool isWritable() const noexcept { return writable; }

    int getNumPresets() const;
    /** The entry at index in list order, nullptr when there is none. */
    const Entry* getEntry (int index) const;

    void addListener (Listener* l, ToldOn toldOn = ToldOn::messageThread) { listeners.add (l, toldOn); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** The direction of the natural order; takes effect at the next rescan. */
    void setSortForwards (bool forwards) noexcept { sortForwards = forwards; }
    bool isSortForwards() const noexcept { return sortForwards; }

    /** Relists the folder's files: only those that lead to regular files (hidden files,
        subfolders, pipes, devices, dangling links and loops of links left out). */
    void rescan (bool notify);
    /** How many times the folder has been listed since the bank was built (0
        until its presets are first asked for). */
    int getScanCount() const noexcept { return scanCount.load(); }

    /** The index of the first entry named as the registry's current preset,
        when this bank is the current bank; -1 otherwise. */
    int getCurrentPresetIndex() const;

    /** Saves the processor's state as a new preset file of this bank (never
        replacing a file) and makes it current. Returns false when the bank is
        read-only or the file could not be written whole; the sound and the
        selection then stay as they were. */
    bool addPreset (const std::string& presetName);

    /** Renames the entry's file to a new name that does not exist yet (always
        ending in ".xml"). Renaming the current preset keeps the sound and makes
        the new name current. Returns false when the bank is read-only, the
        entry is not one of its own or the file could not be moved. */
    bool renamePreset (const Entry& entry, const std::string& newName);

    /** Deletes the entry's file; when it was current, the neighbouring preset
        is loaded (or the default state, when the bank is left empty). Returns
        false when the bank is read-only, the entry is not one of its own or
        the file could not be deleted. */
    bool deletePreset (const Entry& entry);

    /** Copies a preset file, byte for byte, into this bank as a new file named
        after the source's preset name (made unique here). The selection and the
        sound stay as they are. Returns false when the bank is read-only, the
        source is no readable preset file or the copy could not be written
        whole. */
    bool addCopyOf (const juce::File& source);

    /** Loads the first entry of that name and makes it current; an empty name
        clears the selection. Throws std::runtime_error when no entry has the
        name. */
    void selectPresetByName (const std::string& presetName);

private:
    /** The entries, listing the folder first when it has not been listed yet. */
    const std::vector<std::unique_ptr<Entry>>& listedEntries() const;
    bool isCurrent (const std::string& presetName) const;
    const Entry* findEntry (const std::string& presetName) const;
    bool ownsEntry (const Entry& entry) const noexcept;
    /** Loads the named entry if there is one; never throws. */
    bool loadByName (const std::string& presetName);

    PresetRegistry& owner;
    juce::File folder;
    ListenerSet<Listener> listeners;
    bool writable;
    bool sortForwards = true;
    std::atomic<int> scanCount{ 0 };
    bool listed = false;
    std::string name;
    std::vector<std::unique_ptr<Entry>> entries;

    JUCE_DECLARE_NON_COPYABLE (PresetBank)
};

} // namespace quarn
