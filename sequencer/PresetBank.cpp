#include "sequencer/PresetBank.h"

#include "core/SafeFileWriter.h"
#include "core/XmlInput.h"
#include "sequencer/PresetNames.h"
#include "sequencer/PresetRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace quarn
{

PresetBank::PresetBank (PresetRegistry& registry, juce::File bankFolder, bool isWritableBank)
    : owner (registry), folder (std::move (bankFolder)), writable (isWritableBank),
      name (folder.getFileNameWithoutExtension().toStdString())
{
}

const std::vector<std::unique_ptr<PresetBank::Entry>>& PresetBank::listedEntries() const
{
    // The registry makes every bank as a mutable object, so the first listing
    // may be done from here: a rescan without notification, as nobody can be
    // listening to a bank whose presets nobody has asked for.
    const std::lock_guard<std::recursive_mutex> guard (owner.dataLock);
    if (!listed)
        const_cast<PresetBank*> (this)->rescan (false);

    return entries;
}

int PresetBank::getNumPresets() const
{
    const std::lock_guard<std::recursive_mutex> guard (owner.dataLock);
    return (int)listedEntries().size();
}

const PresetBank::Entry* PresetBank::getEntry (int index) const
{
    const std::lock_guard<std::recursive_mutex> guard (owner.dataLock);
    return index >= 0 && index < getNumPresets() ? entries[(size_t)index].get() : nullptr;
}

void PresetBank::rescan (bool notify)
{
    std::vector<std::unique_ptr<Entry>> found;

    if (folder.isDirectory())
        for (const auto& file :
             folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*"))
            if (!SafeFileWriter::isTemporaryFile (file) && XmlInput::isRegularFile (file))
                found.push_back (std::make_unique<Entry> (*this, file, owner.getModel().getPresetName (file)));

    {
        const std::lock_guard<std::recursive_mutex> guard (owner.dataLock);
        std::sort (found.begin(), found.end(),
                   [forwards = sortForwards] (const auto& a, const auto& b)
                   { return comparePresetNamesNaturally (a->getName(), b->getName(), forwards); });
        ++scanCount;
        listed = true;
        std::swap (entries, found);
    }

    if (notify)
        listeners.call ([] (Listener& l) { l.presetsChanged(); });
}

int PresetBank::getCurrentPresetIndex() const
{
    const std::lock_guard<std::recursive_mutex> guard (owner.dataLock);
    if (owner.currentPreset.empty() || owner.currentBank != name)
        return -1;

    const auto& list = listedEntries();

    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->getName() == owner.currentPreset)
            return (int)i;

    return -1;
}

bool PresetBank::isCurrent (const std::string& presetName) const
{
    const std::lock_guard<std::recursive_mutex> guard (owner.dataLock);
    return !owner.currentPreset.empty() && owner.currentBank == name && owner.currentPreset == presetName;
}

const PresetBank::Entry* PresetBank::findEntry (const std::string& presetName) const
{
    for (const auto& entry : listedEntries())
        if (entry->getName() == presetName)
            return entry.get();

    return nullptr;
}

bool PresetBank::ownsEntry (const Entry& entry) const noexcept
{
    const std::lock_guard<std::recursive_mutex> guard (owner.dataLock);
    // A bank not listed yet has handed out no entries.
    return listed &&
           std::any_of (entries.begin(), entries.end(), [&entry] (const auto& e) { return e.get() == &entry; });
}

bool PresetBank::loadByName (const std::string& presetName)
{
    if (const auto* entry = findEntry (presetName))
    {
        owner.loadPreset (*entry);
        return true;
    }

    return false;
}

bool PresetBank::addPreset (const std::string& presetName)
{
    if (!writable || !folder.isDirectory())
        return false;

    // The name is taken only when the file moves into place: another instance may be adding a
    // preset of the same name at the same moment.
    const auto file =
        owner.getModel().saveNewPreset ([this, &presetName] { return findFreePresetFile (folder, presetName); });

    if (file == juce::File())
        return false;

    rescan (true);

    // Load the new file itself: another file of the bank may bear the same
    // preset name (Pad.txt next to Pad.xml).
    for (const auto& entry : entries)
        if (entry->getFile() == file)
        {
            owner.loadPreset (*entry);
            return true;
        }

    loadByName (owner.getModel().getPresetName (file));
    return true;
}

bool PresetBank::renamePreset (const Entry& entry, const std::string& newName)
{
    if (!writable || !ownsEntry (entry))
        return false;

    const auto source = entry.getFile();
    const auto wasCurrent = isCurrent (entry.getName());
    const auto target =
        isDirectChildOf (source, folder)
            ? SafeFileWriter::moveToFreeName (source, [this, &newName] { return findFreePresetFile (folder, newName); })
            : juce::File();
    const auto moved = target != juce::File();

    rescan (true);

    // The sound stays as it is: only the name under which it is current changes.
    if (moved && wasCurrent)
        owner.makeCurrent (name, owner.getModel().getPresetName (target));

    return moved;
}

bool PresetBank::deletePreset (const Entry& entry)
{
    if (!writable || !ownsEntry (entry))
        return false;

    const auto file = entry.getFile();
    const auto oldIndex = getCurrentPresetIndex();
    const auto wasCurrent = isCurrent (entry.getName());
    const auto deleted = isDirectChildOf (file, folder) && file.existsAsFile() && file.deleteFile() && !file.exists();

    rescan (true);

    if (!deleted || !wasCurrent)
        return deleted;

    if (entries.empty())
        owner.clearSelection();
    else if (!owner.loadPreset (*entries[(size_t)(oldIndex <= 0 ? 0 : std::min (oldIndex - 1, getNumPresets() - 1))]))
        owner.makeCurrent ({}, {}); // the neighbour cannot be read: the sound stays, named by no preset

    return true;
}

bool PresetBank::addCopyOf (const juce::File& source)
{
    if (!writable || !folder.isDirectory())
        return false;

    // Only a regular file, read up to the size of a preset: a pipe or a device is never opened.
    const auto bytes = XmlInput::readFile (source);

    if (!bytes.has_value())
        return false;

    const auto presetName = owner.getModel().getPresetName (source);
    const auto target = SafeFileWriter::writeUnderFreeName (
        [this, &presetName] { return findFreePresetFile (folder, presetName); }, bytes->getData(), bytes->getSize());
    rescan (true);
    return target != juce::File();
}

void PresetBank::selectPresetByName (const std::string& presetName)
{
    if (presetName.empty())
        return owner.clearSelection();

    if (!loadByName (presetName))
        throw std::runtime_error ("Could not find a preset with name: " + presetName);
}

} // namespace quarn
