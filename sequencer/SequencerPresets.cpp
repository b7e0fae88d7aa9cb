// The sequencer-preset operations of Sequencer: the listed preset files, the
// default sequence and the desktop file.

#include "sequencer/Sequencer.h"

#include "core/Constants.h"
#include "core/SafeFileWriter.h"
#include "core/XmlInput.h"
#include "sequencer/PresetNames.h"

#include <algorithm>

namespace quarn
{

// Rebuilds the list from scratch. It keeps only regular .xml files that sit directly in the folder
// and sorts them in natural name order, which is the order next and previous step through.
void Sequencer::scanSequencerPresets()
{
    presetFiles.clear();

    // Listed by hand: a wildcard would match ".xml" only in that case on some systems.
    for (const auto& file : sequencerPresetsFolder().findChildFiles (juce::File::findFiles, false, "*"))
        if (file.hasFileExtension (".xml") && XmlInput::isRegularFile (file))
            presetFiles.push_back (file);

    std::sort (presetFiles.begin(), presetFiles.end(), compareFileNamesNaturally);
}

std::vector<std::string> Sequencer::getSequencerPresetNames()
{
    // Drops files that were deleted since the last scan, so the returned names and the list that
    // next and previous index stay the same.
    presetFiles.erase (
        std::remove_if (presetFiles.begin(), presetFiles.end(), [] (const juce::File& f) { return !f.existsAsFile(); }),
        presetFiles.end());

    std::vector<std::string> names;
    names.reserve (presetFiles.size());

    for (const auto& file : presetFiles)
        names.push_back (file.getFileNameWithoutExtension().toStdString());

    return names;
}

std::string Sequencer::getCurrentSequencerPresetName() const
{
    const std::lock_guard<std::mutex> guard (presetLock);
    // An empty string means no listed preset is current, as after the default is loaded.
    return currentPreset != nullptr ? currentPreset->getFileNameWithoutExtension().toStdString() : std::string();
}

bool Sequencer::loadSequencerPresetFile (const juce::File& file, bool unlockFirst)
{
    const auto document = XmlInput::parseFile (file, maxPresetFileBytes);

    // A file that fails to parse or is over maxPresetFileBytes returns here, before any unlocking,
    // so the sequencer is left as it was.
    if (document == nullptr)
        return false;

    if (unlockFirst)
        setSequencerLocked (false);

    loadFromXml (*document);
    return true;
}

void Sequencer::loadListedPreset (const juce::File& file)
{
    {
        const std::lock_guard<std::mutex> guard (presetLock);
        // The current file is set under presetLock before listeners hear of it, so the name they
        // get is the new one.
        currentPreset = std::make_unique<juce::File> (file);
    }
    notify ([name = getCurrentSequencerPresetName()] (Listener& l) { l.sequencerPresetChanged (name, false); });
}

std::optional<juce::File> Sequencer::getCurrentSequencerPresetFile() const
{
    const std::lock_guard<std::mutex> guard (presetLock);
    return currentPreset != nullptr ? std::optional<juce::File> (*currentPreset) : std::nullopt;
}

void Sequencer::loadNextSequencerPreset()
{
    size_t start = 0;
    const auto current = getCurrentSequencerPresetFile();

    if (current.has_value())
    {
        // Example: with the list [A, B, C] and B current, start is 2 and only C is tried. With no
        // current preset, start is 0 and A is tried first.
        const auto it = std::find (presetFiles.begin(), presetFiles.end(), *current);

        // A current preset dropped from the list has no successor: start over.
        if (it != presetFiles.end())
            start = (size_t)std::distance (presetFiles.begin(), it) + 1;
    }

    for (auto i = start; i < presetFiles.size(); ++i)
    {
        const auto file = presetFiles[i];

        // An unreadable file is skipped and the next one is tried.
        if (loadSequencerPresetFile (file, true))
            return loadListedPreset (file);
    }

    // Past the last preset comes the default; from the default with nothing
    // readable in the list, nothing changes.
    if (current.has_value())
        loadDefaultSequencerPreset (false);
}

void Sequencer::loadPreviousSequencerPreset()
{
    // Example: with [A, B, C] and B current, end is 1, so only A is tried. With no current preset,
    // or one that is no longer listed, C is tried first.
    auto end = presetFiles.size(); // one past the first candidate, counting down
    const auto current = getCurrentSequencerPresetFile();

    if (current.has_value())
    {
        const auto it = std::find (presetFiles.begin(), presetFiles.end(), *current);

        if (it != presetFiles.end())
            end = (size_t)std::distance (presetFiles.begin(), it);
    }

    for (auto i = end; i > 0; --i)
    {
        const auto file = presetFiles[i - 1];

        if (loadSequencerPresetFile (file, true))
            return loadListedPreset (file);
    }

    if (current.has_value())
        loadDefaultSequencerPreset (false);
}

bool Sequencer::loadSequencerPreset (const std::string& name)
{
    const auto it = findSequencerPresetByName (presetFiles, name);

    if (it == presetFiles.end())
    {
        // An unknown name falls back to the default and still reports failure. An unreadable file
        // instead changes nothing.
        loadDefaultSequencerPreset (false);
        return false;
    }

    const auto file = *it;

    if (!loadSequencerPresetFile (file))
        return false;

    loadListedPreset (file);
    return true;
}

void Sequencer::loadDefaultSequencerPreset (bool fromProcessorReset)
{
    // The lanes stay, but no other load may replace them halfway through.
    const StructuralChange change (*this);
    setSequencerLocked (false);
    {
        const std::lock_guard<std::mutex> guard (presetLock);
        // With no current preset, next starts from the first file and previous from the last.
        currentPreset.reset();
    }

    for (int step = 0; step < numSteps; ++step)
        setStepMute (step, false);

    setOffset (0);
    setLength (numSteps);

    for (auto& lane : getLaneList())
        lane->applyDefaultShape();

    for (int index : { 0, 1, 8 })
        if (auto* lane = getParameterLane (index))
            lane->setEnabled (false);

    // The empty name tells listeners the default is loaded, and the flag passes on whether a
    // processor reset caused it.
    notify ([fromProcessorReset] (Listener& l) { l.sequencerPresetChanged ({}, fromProcessorReset); });
}

juce::File Sequencer::getDesktopPresetFile() { return desktopFolder().getChildFile ("sequencer-preset.xml"); }

bool Sequencer::saveSequencerPresetToDesktop() const
{
    const auto file = getDesktopPresetFile();

    // If the desktop folder cannot be created, nothing is written.
    if (!file.getParentDirectory().createDirectory())
        return false;

    // Each save overwrites the previous desktop preset file.
    return SafeFileWriter::writeXml (file, *createXml(), SafeFileWriter::Mode::replaceExisting);
}

// Unlike the listed presets, this load leaves the current preset and the listeners untouched.
bool Sequencer::loadSequencerPresetFromDesktop() { return loadSequencerPresetFile (getDesktopPresetFile()); }

} // namespace quarn
