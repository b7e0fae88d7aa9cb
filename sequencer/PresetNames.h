#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

namespace quarn
{

/** Name rules shared by the sequencer presets, the preset banks and the preset
    registry. Stateless free functions, called on the message thread. */

/** The natural name order: true when a sorts before b. Texts that both start
    with a digit compare by their leading numbers only (saturating at
    2147483647); all others compare byte by byte as unsigned values after
    lower-casing the ASCII letters, a proper prefix first. A strict weak order
    that never throws. */
bool naturalNameLess (std::string_view a, std::string_view b) noexcept;

/** Natural order of two files' names, extensions included. */
bool compareFileNamesNaturally (const juce::File& a, const juce::File& b);

/** Natural order of two preset names, reversed when forwards is false. */
bool comparePresetNamesNaturally (const std::string& a, const std::string& b, bool forwards) noexcept;

/** Plain byte order of two bank names: unsigned bytes, case-sensitive. */
bool compareBankNames (const std::string& a, const std::string& b) noexcept;

/** The first file whose base name (the name without its extension) equals name
    exactly, or names.end(). */
std::vector<juce::File>::const_iterator findSequencerPresetByName (const std::vector<juce::File>& files,
                                                                   const std::string& name);

//==============================================================================
enum class NameKind
{
    preset, ///< empty after trimming becomes "Untitled"
    bank    ///< empty is refused; trailing blanks and dots are dropped
};

/** The longest file or folder name, in bytes, that the common file systems take. */
constexpr size_t maxFileNameBytes = 255;

/** The longest name makeSafeFileName gives, in bytes of UTF-8. It leaves room for what a preset's
    file name adds, a number suffix up to "(999999)" and ".xml"; the temporary file that a save
    writes first has a short name of its own. */
constexpr size_t maxSafeNameBytes = 240;
static_assert (maxSafeNameBytes + 8 + 4 <= maxFileNameBytes);

/** The one place where a user's or a file's text becomes a file or folder name.
    The result can only name a direct child of a folder: the framework's legal
    file-name rule, no control characters, no leading "." or "~", no device name
    of Windows, at most maxSafeNameBytes bytes of UTF-8. Returns an empty text
    when a bank name has nothing usable left. */
juce::String makeSafeFileName (const juce::String& text, NameKind kind);

/** A bank or preset name read from a stored state, cut to one character more
    than any file or folder name can hold: a name that a bank or preset on disk
    can have is kept whole, and a longer text, cut, still names none of them. */
juce::String boundStoredName (const juce::String& text);

/** True when file is a direct child of folder (and folder is a real path). */
bool isDirectChildOf (const juce::File& file, const juce::File& folder);

/** A file of folder that does not exist yet, named after the preset name with
    the suffix ".xml": "Pad.xml", else "Pad(2).xml" and so on. Returns an
    empty juce::File when no safe name can be made. */
juce::File findFreePresetFile (const juce::File& folder, const std::string& presetName);

} // namespace quarn
