/*
 * Keeps the preset banks found in the common and user folders, and the selected bank and preset
 * names. rescan builds a fresh list outside the lock and swaps it in, between banksAboutToChange
 * and banksChanged; lookups and the selection read banks under dataLock. A load goes through the
 * model first and records the names only when it succeeds. The next and previous steppers chain
 * loadPreset across the banks and fall back to clearSelection.
 */
#include "sequencer/PresetRegistry.h"

#include "sequencer/PresetNames.h"

#include <algorithm>

namespace quarn
{

PresetRegistry::PresetRegistry (PresetModel& m, juce::File common, juce::File user)
    : model (m), commonFolder (std::move (common)), userFolder (std::move (user))
{
    // The common folder may not be writable: not being able to create it is no error.
    if (commonFolder.getFullPathName().isNotEmpty())
        commonFolder.createDirectory();

    if (userFolder.getFullPathName().isNotEmpty())
        userFolder.createDirectory();
}

PresetRegistry::~PresetRegistry() = default;

void PresetRegistry::scanFolder (const juce::File& folder, bool writable,
                                 std::vector<std::unique_ptr<PresetBank>>& into)
{
    if (!folder.isDirectory())
        return;

    for (const auto& child :
         folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false, "*"))
        into.push_back (std::make_unique<PresetBank> (*this, child, writable));

    // Sorts everything in into by plain byte order; rescan passes an empty vector for each folder.
    std::sort (into.begin(), into.end(),
               [] (const auto& a, const auto& b) { return compareBankNames (a->getName(), b->getName()); });
}

void PresetRegistry::rescan()
{
    listeners.call ([] (Listener& l) { l.banksAboutToChange(); });

    std::vector<std::unique_ptr<PresetBank>> found;
    scanFolder (commonFolder, false, found);

    // Only the common banks are in found at this point, so a user bank named "Best of" is not
    // moved. rotate keeps the remaining banks in their sorted order.
    const auto bestOf =
        std::find_if (found.begin(), found.end(), [] (const auto& b) { return b->getName() == "Best of"; });

    if (bestOf != found.end())
        std::rotate (found.begin(), bestOf, std::next (bestOf));

    std::vector<std::unique_ptr<PresetBank>> userBanks;
    scanFolder (userFolder, true, userBanks);
    std::move (userBanks.begin(), userBanks.end(), std::back_inserter (found));

    {
        const std::lock_guard<std::recursive_mutex> guard (dataLock);
        // Only the swap happens under the lock, so a reader on another thread sees either the old
        // list or the new one.
        std::swap (banks, found);
    }
    // The old banks are destroyed after the lock is released, and after banksAboutToChange has
    // told listeners to drop their pointers.
    found.clear(); // the old banks

    listeners.call ([] (Listener& l) { l.banksChanged(); });
}

std::string PresetRegistry::createUserBank (const std::string& bankName)
{
    const auto safeName = makeSafeFileName (juce::String::fromUTF8 (bankName.c_str()), NameKind::bank);

    if (safeName.isEmpty() || userFolder.getFullPathName().isEmpty())
        return {};

    const auto folder = userFolder.getChildFile (safeName);

    // A name that does not resolve to a direct child of the user folder is refused before any
    // folder is created.
    if (!isDirectChildOf (folder, userFolder))
        return {};

    userFolder.createDirectory();
    folder.createDirectory();
    // If the folder already existed, it is simply listed again and its name is still returned.
    rescan();

    return folder.isDirectory() ? folder.getFileNameWithoutExtension().toStdString() : std::string();
}

std::string PresetRegistry::getCurrentBankName() const
{
    const std::lock_guard<std::recursive_mutex> guard (dataLock);
    return currentBank;
}

std::string PresetRegistry::getCurrentPresetName() const
{
    const std::lock_guard<std::recursive_mutex> guard (dataLock);
    return currentPreset;
}

PresetBank* PresetRegistry::getBankAt (int index) const noexcept
{
    const std::lock_guard<std::recursive_mutex> guard (dataLock);
    return index >= 0 && index < getNumBanks() ? banks[(size_t)index].get() : nullptr;
}

PresetBank* PresetRegistry::getBank (const std::string& bankName) const noexcept
{
    const std::lock_guard<std::recursive_mutex> guard (dataLock);
    for (const auto& bank : banks)
        if (bank->getName() == bankName)
            return bank.get();

    return nullptr;
}

PresetBank* PresetRegistry::getWritableBank (const juce::File& folder) const noexcept
{
    const std::lock_guard<std::recursive_mutex> guard (dataLock);
    for (const auto& bank : banks)
        if (bank->isWritable() && bank->getFolder() == folder)
            return bank.get();

    return nullptr;
}

int PresetRegistry::getCurrentBankIndex() const noexcept
{
    const std::lock_guard<std::recursive_mutex> guard (dataLock);
    // A common bank and a user bank may share a name; the first one in list order counts.
    for (size_t i = 0; i < banks.size(); ++i)
        if (banks[i]->getName() == currentBank)
            return (int)i;

    return -1;
}

bool PresetRegistry::loadPreset (const PresetBank::Entry& entry)
{
    // Copies: the names stay whatever the load does.
    const auto bankName = entry.getBank()->getName();
    const auto presetName = entry.getName();

    // A file that cannot be read changes nothing: the sound and the selection stay as they were.
    if (!model.loadPreset (entry.getFile()))
        return false;

    makeCurrent (bankName, presetName);
    return true;
}

void PresetRegistry::selectPreset (const std::string& bankName, const std::string& presetName)
{
    if (bankName.empty() && presetName.empty())
        return makeCurrent ({}, {});

    // An unlisted name clears the selection and resets the model, whereas two empty names only
    // clear the names and leave the sound as it is.
    if (!isListed (bankName, presetName))
        return clearSelection();

    makeCurrent (bankName, presetName);
}

bool PresetRegistry::isListed (const std::string& bankName, const std::string& presetName) const
{
    const std::lock_guard<std::recursive_mutex> guard (dataLock);
    // getBank locks dataLock again, which the recursive mutex allows. Holding the lock across the
    // loop stops rescan from swapping the list out, and so from destroying this bank, while its
    // entries are read.
    const auto* bank = getBank (bankName);

    if (bank != nullptr)
        for (int i = 0; i < bank->getNumPresets(); ++i)
            if (bank->getEntry (i)->getName() == presetName)
                return true;

    return false;
}

void PresetRegistry::makeCurrent (const std::string& bankName, const std::string& presetName)
{
    {
        const std::lock_guard<std::recursive_mutex> guard (dataLock);
        currentBank = bankName;
        currentPreset = presetName;
    }
    notifyPresetSelected (bankName, presetName);
}

void PresetRegistry::clearSelection()
{
    {
        const std::lock_guard<std::recursive_mutex> guard (dataLock);
        currentBank.clear();
        currentPreset.clear();
    }
    // The model is reset before the empty names are announced, so listeners already see the
    // default state.
    model.resetToDefault();
    notifyPresetSelected ({}, {});
}

void PresetRegistry::selectNextPreset()
{
    if (banks.empty())
        return;

    // A current preset whose bank is no longer listed counts as no preset.
    const auto bankIndex = getCurrentPresetName().empty() ? -1 : getCurrentBankIndex();

    // The first entry after the current one that loads: a file that cannot be read is passed by.
    const auto loadFirstOf = [this] (const PresetBank& bank, int from)
    {
        // A negative from is clamped to the first entry.
        for (int i = std::max (0, from); i < bank.getNumPresets(); ++i)
            if (loadPreset (*bank.getEntry (i)))
                return true;
        return false;
    };

    // Starts at the entry after the current one. From past the last entry the loop does not run,
    // and the search moves on to the next bank.
    if (bankIndex >= 0 &&
        loadFirstOf (*banks[(size_t)bankIndex], banks[(size_t)bankIndex]->getCurrentPresetIndex() + 1))
        return;

    // With no current bank, bankIndex + 1 is 0 and the search starts at the first bank. Example:
    // with three banks and the last entry of bank 1 current, bank 2 is tried from its first entry;
    // if none of its files load, the selection is cleared.
    for (auto i = (size_t)(bankIndex + 1); i < banks.size(); ++i)
        if (loadFirstOf (*banks[i], 0))
            return;

    // Running past the end with a selection goes to the default state; with no selection and
    // nothing that loads, nothing changes.
    if (bankIndex >= 0)
        clearSelection();
}

void PresetRegistry::selectPreviousPreset()
{
    if (banks.empty())
        return;

    const auto bankIndex = getCurrentPresetName().empty() ? -1 : getCurrentBankIndex();
    // With no selection, start is the bank count, so the walk begins at the last bank's last
    // entry.
    const auto start = bankIndex >= 0 ? bankIndex : getNumBanks();

    // The last entry before the current one that loads.
    const auto loadLastOf = [this] (const PresetBank& bank, int from)
    {
        // from is clamped to the last entry; a from of -1 (the current preset was the bank's
        // first) skips the bank.
        for (int i = std::min (from, bank.getNumPresets() - 1); i >= 0; --i)
            if (loadPreset (*bank.getEntry (i)))
                return true;
        return false;
    };

    if (bankIndex >= 0 && loadLastOf (*banks[(size_t)bankIndex], banks[(size_t)bankIndex]->getCurrentPresetIndex() - 1))
        return;

    for (auto i = start - 1; i >= 0; --i)
        if (loadLastOf (*banks[(size_t)i], banks[(size_t)i]->getNumPresets() - 1))
            return;

    if (bankIndex >= 0)
        clearSelection();
}

void PresetRegistry::notifyPresetSelected (const std::string& bankName, const std::string& presetName)
{
    // Copies: a listener may change the selection that the names came from.
    listeners.call ([bank = bankName, preset = presetName] (Listener& l) { l.presetSelected (bank, preset); });
}

} // namespace quarn
