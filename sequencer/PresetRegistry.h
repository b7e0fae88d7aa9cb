#pragma once

#include "core/PresetModel.h"
#include "sequencer/PresetBank.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quarn
{

/** The plug-in preset banks of the common (read-only) and the user presets
    folders, and the current selection: a bank name and a preset name. A bank
    or preset is found again by name whenever it is needed.

    The banks are rebuilt and edited on the message thread. A state restore
    may select a preset (and list a bank for the first time) on any thread:
    the selection, the list of banks and each bank's entries are guarded, and
    no lock is held while the model or a listener is called. */
class PresetRegistry
{
public:
    /** Told as its ListenerSet says: views on the message thread, the processor on the thread
        that makes the change. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Both names are empty when the selection was cleared. */
        virtual void presetSelected (const std::string& /*bankName*/, const std::string& /*presetName*/) {}
        /** The banks are about to be destroyed: drop every pointer to a bank or an entry. */
        virtual void banksAboutToChange() {}
        virtual void banksChanged() {}
    };

    /** Creates both folders when they are missing (failing to is not an error);
        does not scan. */
    PresetRegistry (PresetModel& model, juce::File commonPresetsFolder, juce::File userPresetsFolder);
    ~PresetRegistry();

    /** Rebuilds the banks: the common folder's first ("Best of" at the front),
        then the user folder's, each sorted by name. Keeps the selection names. */
    void rescan();

    /** Creates a user bank folder for the name (made safe) and rescans. Returns
        the name of the bank that holds the folder, or an empty text when the
        name was refused or the folder could not be made. */
    std::string createUserBank (const std::string& bankName);

    int getNumBanks() const noexcept { return (int)banks.size(); }
    /** The bank at index, nullptr when there is none. */
    PresetBank* getBankAt (int index) const noexcept;
    /** The first bank (list order) of that name, nullptr when there is none. */
    PresetBank* getBank (const std::string& bankName) const noexcept;
    /** The index of the first bank named as the current bank, -1 when none. */
    int getCurrentBankIndex() const noexcept;

    std::string getCurrentBankName() const;
    std::string getCurrentPresetName() const;

    /** Loads an entry of one of the banks and makes it current. A file that
        cannot be read changes nothing (neither the sound nor the selection,
        and nobody is told) and gives false. */
    bool loadPreset (const PresetBank::Entry& entry);

    /** Makes a bank's preset current without loading anything; a bank or
        preset that is not listed clears the selection (and resets the
        processor). Two empty names only clear the selection. */
    void selectPreset (const std::string& bankName, const std::string& presetName);

    /** Forgets the selection and resets the processor to its default state. */
    void clearSelection();

    /** Steps through every preset of every bank, then the default state;
        files that cannot be read are passed by. */
    void selectNextPreset();
    void selectPreviousPreset();

    void addListener (Listener* l, ToldOn toldOn = ToldOn::messageThread) { listeners.add (l, toldOn); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** Tells the listeners presetSelected; the selection is not changed. */
    void notifyPresetSelected (const std::string& bankName, const std::string& presetName);

    PresetModel& getModel() const noexcept { return model; }
    /** The folder that holds the writable banks. */
    const juce::File& getUserFolder() const noexcept { return userFolder; }

    /** The writable bank whose folder is folder, nullptr when none is listed. */
    PresetBank* getWritableBank (const juce::File& folder) const noexcept;

private:
    friend class PresetBank;

    /** Records the names as current and announces them, loading nothing. */
    void makeCurrent (const std::string& bankName, const std::string& presetName);
    void scanFolder (const juce::File& folder, bool writable, std::vector<std::unique_ptr<PresetBank>>& into);

    /** Whether the named preset is listed, with the banks and the bank's entries guarded meanwhile. */
    bool isListed (const std::string& bankName, const std::string& presetName) const;

    PresetModel& model;
    ListenerSet<Listener> listeners;
    /** Guards banks, currentBank and currentPreset, and every bank's entries. */
    mutable std::recursive_mutex dataLock;
    juce::File commonFolder, userFolder;
    std::vector<std::unique_ptr<PresetBank>> banks;
    std::string currentBank, currentPreset;

    JUCE_DECLARE_NON_COPYABLE (PresetRegistry)
};

} // namespace quarn
