#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace quarn
{

// What an effect slot's three parameters mean for each effect type: their names, the texts of their
// values, their ranges in the units of those texts, and the note-division tables with which the
// tempo-synced delays turn a parameter into a time.

//==============================================================================
/** Short note divisions, 12 entries from "1/16" to "2"; any other index gives "1/2". */
std::string shortDivisionName (int index);
/** The whole-note fraction of a short division (1/2 for any other index). */
float shortDivisionFraction (int index) noexcept;

/** Long note divisions, 18 entries from "1/128" to "2"; any other index gives "1/16". */
std::string longDivisionName (int index);
/** The whole-note fraction of a long division (1/16 for any other index). */
float longDivisionFraction (int index) noexcept;

/** A tempo fit for delay times: 120 when it is not finite or not positive, else limited to 20-999. */
float safeTempo (float bpm) noexcept;

/** A long division's length in seconds, (fraction x 240) / bpm (a whole note is four beats), with the
    tempo made safe first. */
float longDivisionSeconds (int index, float bpm) noexcept;
/** The same for a short division. */
float shortDivisionSeconds (int index, float bpm) noexcept;

/** "EXPONENTIAL", "SOFT CLIP", "HARD CLIP", "TRIANGLE CLIP", "TRIANGLE FOLD", "SINGLE FOLD",
    "MULTI FOLD" for 0 to 6; the empty text otherwise. */
std::string distortionTypeName (int index);

//==============================================================================
/** Fixed-point text with the given number of decimals, halves rounded away from zero (0.0625 with three
    decimals is "0.063"). A value that rounds to zero has no minus sign. */
juce::String decimalText (double value, int decimals);

/** A value truncated towards zero, as a decimal integer (33.9 gives "33", -0.4 gives "0"). */
juce::String wholeText (double value);

//==============================================================================
/** The name of parameter 1, 2 or 3 of an effect type ("param1" .. "param3" for OFF and for any type
    outside 1 to 30). */
std::string effectParameterName (int type, int parameter);

/** The text of a parameter value 0 to 1 (values outside are limited to it) for an effect type ("-" for
    a parameter the type does not use). */
juce::String effectParameterText (int type, int parameter, float value);

/** The range of a parameter in the units of its text. */
juce::NormalisableRange<float> effectParameterRange (int type, int parameter);

/** Exponents of the filter types' curves: cutoff = 20 + 21980 x^cutoffExponent Hz (0.5 gives 1000 Hz);
    the "Q" text shows 0.1 + 19.9 x^qTextExponent, the filters run at 0.1 + 9.9 x^qExponent (both 0.5 at
    the middle). */
double filterCutoffExponent() noexcept;
double filterQTextExponent() noexcept;
double filterQExponent() noexcept;

} // namespace quarn
