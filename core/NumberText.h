#pragma once

#include <string>
#include <vector>

namespace quarn
{

/** Numbers in texts that leave or enter the plug-in (XML, clipboard) are always
    written and read in the classic "C" locale, whatever the host's locale is. */

/** A float as a standard stream writes it by default: general notation, six
    significant digits ("0.5", "0.333333", "1", "1e-05"). */
std::string floatToText (float value);

/** Splits a text at any white space into its words. */
std::vector<std::string> splitWords (const std::string& text);

/** Reads a whole word as a float; a word that is not a finite number in its
    entirety gives the fallback. */
float wordToFloat (const std::string& word, float fallback = 0.0f) noexcept;

} // namespace quarn
