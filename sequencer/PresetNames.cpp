/*
 * Turns user and file texts into file and folder names, and orders preset and bank names. The
 * natural order compares two names that both start with a digit by their leading numbers, and any
 * other pair by bytes with ASCII letters lower-cased. makeSafeFileName runs a text through the
 * framework's legal-name rule, strips control characters and leading dots and tildes, cuts it to a
 * byte budget and prefixes Windows device names. findFreePresetFile uses it, and isDirectChildOf,
 * to pick an unused .xml file inside one folder.
 */
#include "sequencer/PresetNames.h"

#include <algorithm>
#include <cstdint>

namespace quarn
{

namespace
{
bool isAsciiDigit (unsigned char c) noexcept { return c >= '0' && c <= '9'; }

unsigned char toLowerAscii (unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : c;
}

/** The leading run of digits as a number, saturating at the largest int32. */
std::int32_t leadingNumber (std::string_view text) noexcept
{
    // Saturation happens digit by digit: once value reaches the limit, value * 10 + 9 still fits
    // in 64 bits and min pulls it back, so "99999999999" gives 2147483647 instead of wrapping.
    constexpr std::int64_t limit = 2147483647;
    std::int64_t value = 0;

    for (char ch : text)
    {
        const auto c = (unsigned char)ch;

        if (!isAsciiDigit (c))
            break;

        value = std::min (limit, value * 10 + (c - '0'));
    }

    return (std::int32_t)value;
}

bool isControlCharacter (juce::juce_wchar c) noexcept { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

/** Device names that Windows opens in any folder, with or without an extension. */
bool isWindowsDeviceName (const juce::String& name)
{
    auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
        return true;

    // Only four-character stems qualify: "com1.txt" has the stem "COM1" and counts, while "COM10"
    // has five characters and does not.
    if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")))
    {
        const auto last = stem.getLastCharacter();
        return (last >= '0' && last <= '9') || last == 0xb9 || last == 0xb2 || last == 0xb3; // also ¹ ² ³
    }

    return false;
}

juce::String limitUtf8Bytes (const juce::String& text, size_t maxBytes)
{
    size_t bytes = 0;
    int chars = 0;

    // Whole characters only: a character whose UTF-8 bytes would pass maxBytes ends the cut before
    // it. With 239 ASCII bytes and maxBytes 240, a following two-byte character is dropped, not
    // split.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (*p);

        if (bytes + size > maxBytes)
            break;

        bytes += size;
        ++chars;
    }

    return chars < text.length() ? text.substring (0, chars) : text;
}
} // namespace

//==============================================================================
bool naturalNameLess (std::string_view a, std::string_view b) noexcept
{
    // When both names start with a digit, the number alone decides, whatever follows it: "2 Pad"
    // sorts before "10 Bass", and neither of "01 Lead" and "1 Bass" sorts first.
    if (!a.empty() && !b.empty() && isAsciiDigit ((unsigned char)a.front()) && isAsciiDigit ((unsigned char)b.front()))
        return leadingNumber (a) < leadingNumber (b);

    const auto common = std::min (a.size(), b.size());

    for (size_t i = 0; i < common; ++i)
    {
        const auto ca = toLowerAscii ((unsigned char)a[i]);
        const auto cb = toLowerAscii ((unsigned char)b[i]);

        if (ca != cb)
            return ca < cb;
    }

    // When the names are equal up to the shorter length, the shorter one (a proper prefix) sorts
    // first; equal lengths give false.
    return a.size() < b.size();
}

bool compareFileNamesNaturally (const juce::File& a, const juce::File& b)
{
    return naturalNameLess (a.getFileName().toStdString(), b.getFileName().toStdString());
}

bool comparePresetNamesNaturally (const std::string& a, const std::string& b, bool forwards) noexcept
{
    return forwards ? naturalNameLess (a, b) : naturalNameLess (b, a);
}

bool compareBankNames (const std::string& a, const std::string& b) noexcept
{
    // std::string compares through char_traits<char>, which compares as unsigned char.
    return a < b;
}

std::vector<juce::File>::const_iterator findSequencerPresetByName (const std::vector<juce::File>& files,
                                                                   const std::string& name)
{
    // Each base name is compared byte for byte and case-sensitively; the first match in vector
    // order is returned.
    return std::find_if (files.begin(), files.end(),
                         [&name] (const juce::File& f)
                         { return f.getFileNameWithoutExtension().toStdString() == name; });
}

//==============================================================================
juce::String makeSafeFileName (const juce::String& text, NameKind kind)
{
    auto legal = juce::File::createLegalFileName (text);

    juce::String s;
    s.preallocateBytes (legal.getNumBytesAsUTF8());

    for (auto p = legal.getCharPointer(); !p.isEmpty(); ++p)
        if (!isControlCharacter (*p))
            s << juce::String::charToString (*p);

    // A leading "." hides the file or names the folder itself or its parent; a
    // leading "~" is read as a home folder.
    while (s.startsWithChar ('.') || s.startsWithChar ('~'))
        s = s.substring (1);

    // The cut comes after the leading characters are stripped, so their bytes do not count. For
    // banks, trailing blanks and dots are dropped after the cut, so a cut that ends on them still
    // loses them.
    s = limitUtf8Bytes (s, maxSafeNameBytes);

    if (kind == NameKind::bank)
    {
        // Windows drops trailing blanks and dots from a folder name.
        while (s.endsWithChar (' ') || s.endsWithChar ('.'))
            s = s.dropLastCharacters (1);

        // A bank name of only blanks gives an empty text, which callers refuse; a preset name
        // falls back to "Untitled" instead.
        if (s.trim().isEmpty())
            return {};
    }
    else if (s.trim().isEmpty())
    {
        return "Untitled";
    }

    if (isWindowsDeviceName (s))
        s = "_" + s;

    return s;
}

juce::String boundStoredName (const juce::String& text)
{
    // Whatever the file system, a name holds at most maxFileNameBytes code units, and so at most that many
    // characters.
    return text.substring (0, (int)maxFileNameBytes + 1);
}

bool isDirectChildOf (const juce::File& file, const juce::File& folder)
{
    const auto name = file.getFileName();

    // Refuses an empty folder path, an empty name, and "." or "..", which name the folder itself
    // or its parent rather than a child.
    return folder.getFullPathName().isNotEmpty() && name.isNotEmpty() && name != "." && name != ".." &&
           file.getParentDirectory() == folder;
}

juce::File findFreePresetFile (const juce::File& folder, const std::string& presetName)
{
    if (folder.getFullPathName().isEmpty())
        return {};

    const auto file = folder.getNonexistentChildFile (
        makeSafeFileName (juce::String::fromUTF8 (presetName.c_str()), NameKind::preset), ".xml", true);

    // The number suffix can lengthen the name, so the final name is checked against
    // maxFileNameBytes. A longer name, or a file outside folder, gives an empty juce::File.
    const auto fits = (size_t)file.getFileName().getNumBytesAsUTF8() <= maxFileNameBytes;
    return fits && isDirectChildOf (file, folder) ? file : juce::File();
}

} // namespace quarn
