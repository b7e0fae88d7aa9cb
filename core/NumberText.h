#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarn
{

/** Numbers in texts that leave or enter the plug-in (XML, clipboard) are always
    written and read in the classic "C" locale, whatever the host's locale is. */

/** A float as a standard stream writes it by default: general notation, six
    significant digits ("0.5", "0.333333", "1", "1e-05"). */
std::string floatToText (float value);

/** The longest word leadingWords keeps whole: longer than any number the
    readers accept, so a longer word, kept cut to one byte more, reads as no
    number. */
constexpr size_t maxWordLength = 64;

/** The first maxWords words of a text, split at white space. Reading stops
    there: the rest of the text is neither split nor copied, so a text of any
    length costs only the words kept, each cut to maxWordLength + 1 bytes. */
std::vector<std::string> leadingWords (std::string_view text, size_t maxWords);

/** The same for an element's whole text: the texts of the element and of its
    descendants in document order, joined as getAllSubText joins them, without
    building that text. */
std::vector<std::string> leadingWords (const juce::XmlElement& element, size_t maxWords);

/** Reads a whole word as a float; a word that is not a finite number in its
    entirety gives the fallback. */
float wordToFloat (const std::string& word, float fallback = 0.0f) noexcept;

/** Reads a whole word as a number kept within -bound..bound; a word that is
    not a finite number in its entirety gives 0. */
float wordToBoundedFloat (const std::string& word, float bound) noexcept;

} // namespace quarn
