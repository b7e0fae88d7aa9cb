/*
 * Checks the effect parameter helpers against tables: the value text, name and range each type
 * gives its three parameters, the note-division lookups with their tempo guard, and the number
 * formats the texts are built from. Every table row holds its own expected result, and a failing
 * row reports its type, parameter and value. A value text comes from mapping 0 to 1 onto the
 * parameter's range, so the range and text cases agree: type 7 parameter 1 runs from 0.025 to 0.1
 * in both, which puts 0.5 at 0.0625.
 */
#include "effects/EffectParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace quarn;

// Type 0, type 31 and type -1 show "-" for any parameter, as do the unused third parameters of
// several types, and NaN reads as 0. The other rows check each range's ends and a point between:
// type 19 parameter 3 runs from 0 to 12 dB, so 0.09375 gives 1.125, written 1.13 because a half
// rounds away from zero.
TEST (EffectParameters, ValueTextsOfEveryType)
{
    // One row per call: the raw 0-to-1 value and the exact text effectParameterText must return
    // for that type and parameter.
    struct Case
    {
        int type, parameter;
        float value;
        const char* text;
    };

    // clang-format off
    const Case cases[] = {
        { 0, 1, 0.5f, "-" }, { 0, 2, 0.5f, "-" }, { 0, 3, 0.5f, "-" },
        { 31, 1, 0.5f, "-" }, { -1, 2, 0.5f, "-" },
        { 1, 1, 0.0f, "1/128" }, { 1, 1, 0.5f, "1/8" }, { 1, 1, 1.0f, "2" }, { 1, 2, 0.5f, "1/8" }, { 1, 3, 0.5f, "50%" },
        { 2, 1, 0.35f, "1/24" }, { 2, 2, 0.4f, "1/16" },
        { 3, 2, 1.0f, "2" }, { 3, 3, 0.333f, "33%" },
        { 4, 1, 0.4f, "1/16" }, { 4, 2, 0.25f, "25%" }, { 4, 3, 1.0f, "100%" },
        { 5, 1, 0.75f, "1/2" }, { 5, 1, 1.0f, "2" }, { 5, 3, 0.0f, "1" }, { 5, 3, 1.0f, "16" },
        { 6, 1, 0.0f, "1/16" }, { 6, 2, 0.5f, "50%" }, { 6, 3, 0.5f, "8" },
        { 7, 1, 0.5f, "0.063s" }, // 0.0625: a half rounds away from zero
        { 7, 1, 0.0f, "0.025s" }, { 7, 1, 1.0f, "0.100s" }, { 7, 2, 0.5f, "50%" }, { 7, 3, 0.5f, "-" },
        { 8, 1, 0.333f, "33%" }, { 8, 2, 0.5f, "-" }, { 8, 3, 0.5f, "-" },
        { 9, 1, 0.25f, "0.063s" }, { 9, 3, 0.499f, "0%" }, { 9, 3, 0.0f, "-100%" },
        { 10, 2, 0.5f, "50%" }, { 10, 3, 1.0f, "100%" },
        { 11, 1, 1.0f, "0.250s" },
        { 12, 1, 0.5f, "3" }, { 12, 1, 1.0f, "6" }, { 12, 2, 0.5f, "2.525Hz" }, { 12, 3, 0.5f, "50%" },
        { 13, 1, 0.5f, "50%" }, { 13, 2, 0.0f, "0.050Hz" }, { 13, 2, 1.0f, "5.000Hz" }, { 13, 3, 0.25f, "-50%" },
        { 14, 1, 1.0f, "100%" }, { 14, 3, 0.5f, "50%" },
        { 15, 2, 0.1f, "0.545Hz" },
        { 16, 3, 0.0f, "0%" },
        { 17, 1, 0.5f, "50%" },
        { 18, 1, 0.5f, "0.000Hz" }, { 18, 1, 0.0f, "-5.000Hz" }, { 18, 2, 0.5f, "50%" }, { 18, 3, 0.5f, "-" },
        { 19, 1, 0.0f, "0.001s" }, { 19, 1, 1.0f, "0.250s" }, { 19, 2, 0.5f, "-24.00dB" }, { 19, 3, 1.0f, "12.00dB" },
        { 19, 3, 0.09375f, "1.13dB" }, // 1.125 exactly
        { 20, 1, 0.0f, "100Hz" }, { 20, 1, 0.5f, "11050Hz" }, { 20, 1, 1.0f, "22000Hz" }, { 20, 2, 0.5f, "6" },
        { 20, 2, 1.0f, "12" }, { 20, 3, 0.5f, "-" },
        { 21, 1, 0.5f, "50%" }, { 21, 2, 0.0f, "EXPONENTIAL" }, { 21, 2, 0.99f, "SINGLE FOLD" },
        { 21, 2, 1.0f, "MULTI FOLD" }, { 21, 3, 0.5f, "-" },
        { 22, 1, 0.0f, "0.005s" }, { 22, 1, 1.0f, "2.000s" }, { 22, 2, 0.25f, "0.504s" }, { 22, 3, 0.5f, "50%" },
        { 23, 1, 0.0f, "20Hz" }, { 23, 1, 0.5f, "1000Hz" }, { 23, 1, 1.0f, "22000Hz" }, { 23, 2, 0.5f, "0.500" },
        { 23, 2, 1.0f, "20.000" }, { 23, 3, 0.49f, "12dB" }, { 23, 3, 0.5f, "24dB" }, { 23, 3, 0.99f, "24dB" },
        { 23, 3, 1.0f, "48dB" },
        { 24, 3, 0.0f, "12dB" }, { 24, 1, 0.5f, "1000Hz" },
        { 25, 2, 0.0f, "0.100" }, { 25, 3, 1.0f, "48dB" },
        { 26, 3, 0.5f, "0.000dB" }, { 26, 3, 0.0f, "-20.000dB" },
        { 27, 1, 0.5f, "1000Hz" }, { 27, 3, 1.0f, "20.000dB" },
        { 28, 3, 0.75f, "10.000dB" }, { 28, 2, 0.5f, "0.500" },
        { 29, 1, 0.0f, "-24.000" }, { 29, 1, 0.5f, "0.000" }, { 29, 1, 1.0f, "24.000" }, { 29, 2, 0.5f, "50%" },
        { 29, 3, 0.5f, "-" },
        { 30, 1, 0.0f, "1.000Hz" }, { 30, 1, 1.0f, "10000.000Hz" }, { 30, 2, 0.5f, "-" }, { 30, 3, 0.5f, "-" },
        // Values outside 0 to 1 are read at the nearest end.
        { 8, 1, 7.0f, "100%" }, { 8, 1, -3.0f, "0%" }, { 8, 1, std::numeric_limits<float>::quiet_NaN(), "0%" },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (effectParameterText (c.type, c.parameter, c.value), juce::String (c.text))
            << "type " << c.type << ", parameter " << c.parameter << ", value " << c.value;
}

TEST (EffectParameters, NamesOfEveryType)
{
    // The row index is the type number and the columns are parameters 1 to 3. A parameter that a
    // type does not use keeps the placeholder name param1, param2 or param3.
    const char* names[][3] = {
        { "param1", "param2", "param3" },               // 0
        { "Delay Time L", "Delay Time R", "Feedback" }, // 1
        { "Delay Time L", "Delay Time R", "Feedback" }, // 2
        { "Delay Time L", "Delay Time R", "Feedback" }, // 3
        { "Delay Time", "Feedback", "Modulation" },     // 4
        { "Delay Time", "Feedback", "Bounces" },        // 5
        { "Delay Time", "Feedback", "Bounces" },        // 6
        { "Delay Time", "Feedback", "param3" },         // 7
        { "Width", "param2", "param3" },                // 8
        { "Pre-delay Time", "Decay", "Damping" },       // 9
        { "Pre-delay Time", "Decay", "Damping" },       // 10
        { "Pre-delay Time", "Decay", "Damping" },       // 11
        { "Voices", "Frequency", "Depth" },             // 12
        { "Range", "Frequency", "Feedback" },           // 13
        { "Depth", "Frequency", "Feedback" },           // 14
        { "Depth", "Frequency", "Feedback" },           // 15
        { "Depth", "Frequency", "Feedback" },           // 16
        { "Depth", "Frequency", "Feedback" },           // 17
        { "Frequency", "Feedback", "param3" },          // 18
        { "Attack", "Threshold", "Makeup" },            // 19
        { "Sample Rate", "Bit Depth", "param3" },       // 20
        { "Amount", "Type", "param3" },                 // 21
        { "Delay Time L", "Delay Time R", "Feedback" }, // 22
        { "Cutoff", "Q", "Slope" },                     // 23
        { "Cutoff", "Q", "Slope" },                     // 24
        { "Cutoff", "Q", "Slope" },                     // 25
        { "Cutoff", "Q", "Gain" },                      // 26
        { "Cutoff", "Q", "Gain" },                      // 27
        { "Cutoff", "Q", "Gain" },                      // 28
        { "Shift", "Feedback", "param3" },              // 29
        { "Frequency", "param2", "param3" },            // 30
    };

    // Parameters are numbered from 1, so parameter p is read from column p - 1.
    for (int type = 0; type <= 30; ++type)
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ (effectParameterName (type, p), names[type][p - 1]) << "type " << type << ", parameter " << p;

    // Types outside the table, below it or past it, fall back to the placeholder names.
    for (int type : { -1, 31, 1000 })
        EXPECT_EQ (effectParameterName (type, 2), "param2");
}

// The curve checks compare a range against the formulas the text uses, so the knob's position and
// its shown value match. Cutoff may be off by a thousandth of its linear value; Q may be off by a
// fixed 0.002.
TEST (EffectParameters, RangesFollowTheTextCurves)
{
    // The filter ranges' skews put the text's curve on the knob: the middle is 1000 Hz and Q 0.5.
    const auto cutoff = effectParameterRange (23, 1);
    const auto q = effectParameterRange (27, 2);
    for (float x : { 0.0f, 0.1f, 0.5f, 0.9f, 1.0f })
    {
        // At x = 0 this gives 20 Hz and at x = 1 it gives 22000 Hz, whatever the exponent; the
        // text table puts 0.5 at 1000 Hz, so the range must also give 1000 Hz there.
        EXPECT_NEAR (cutoff.convertFrom0to1 (x), 20.0 + 21980.0 * std::pow (x, filterCutoffExponent()),
                     1.0e-3 * (20.0 + 21980.0 * x))
            << x;
        EXPECT_NEAR (q.convertFrom0to1 (x), 0.1 + 19.9 * std::pow (x, filterQTextExponent()), 2.0e-3) << x;
    }

    struct Case
    {
        int type, parameter;
        float start, end;
    };
    // Each listed type and parameter maps straight from start to end, with no step (interval 0)
    // and no skew (1). Types 0 and 31 fall back to 0 to 1.
    const Case cases[] = { { 0, 1, 0, 1 },         { 31, 3, 0, 1 },      { 1, 1, 0, 100 },   { 5, 3, 1, 16 },
                           { 7, 1, 0.025f, 0.1f }, { 9, 3, -100, 100 },  { 12, 1, 1, 6 },    { 13, 2, 0.05f, 5 },
                           { 18, 1, -5, 5 },       { 19, 2, -48, 0 },    { 19, 3, 0, 12 },   { 20, 1, 100, 22000 },
                           { 21, 2, 0, 6 },        { 22, 2, 0.005f, 2 }, { 26, 3, -20, 20 }, { 29, 1, -24, 24 },
                           { 30, 1, 1, 10000 },    { 8, 2, 0, 100 } };
    for (const auto& c : cases)
    {
        const auto r = effectParameterRange (c.type, c.parameter);
        EXPECT_EQ (r.start, c.start) << c.type << "/" << c.parameter;
        EXPECT_EQ (r.end, c.end) << c.type << "/" << c.parameter;
        EXPECT_EQ (r.interval, 0.0f);
        EXPECT_EQ (r.skew, 1.0f);
    }
}

TEST (EffectParameters, NoteDivisionsAndSeconds)
{
    // A division is a fraction of a whole note, which lasts 240 / tempo seconds, or 2 s at 120. So
    // long index 6 is a sixteenth (0.125 s), index 17 is two whole notes (4 s) and index 0 is
    // 1/128 (0.015625 s).
    EXPECT_EQ (longDivisionSeconds (6, 120.0f), 0.125f);
    EXPECT_EQ (longDivisionSeconds (17, 120.0f), 4.0f);
    EXPECT_EQ (longDivisionSeconds (0, 120.0f), 0.015625f);
    EXPECT_EQ (shortDivisionSeconds (11, 120.0f), 4.0f);
    EXPECT_FLOAT_EQ (longDivisionSeconds (12, 90.0f), (1.0f / 3.0f) * 240.0f / 90.0f);

    // Out-of-table indices take the stated defaults.
    EXPECT_EQ (longDivisionName (18), "1/16");
    // Names and seconds fall back separately. An unknown long index reads as 1/16, which is 0.125
    // s at 120; an unknown short index reads as 1/2, which is 1 s at 120.
    EXPECT_EQ (longDivisionName (-1), "1/16");
    EXPECT_EQ (longDivisionSeconds (99, 120.0f), 0.125f);
    EXPECT_EQ (shortDivisionName (12), "1/2");
    EXPECT_EQ (shortDivisionSeconds (-3, 120.0f), 1.0f);
    // Short index 1 is a twelfth of a whole note.
    EXPECT_EQ (shortDivisionFraction (1), 1.0f / 12.0f);
    EXPECT_EQ (distortionTypeName (7), "");

    // Tempo guard: unusable tempos count as 120, others are held to 20-999.
    for (float bad : { 0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        EXPECT_EQ (longDivisionSeconds (6, bad), 0.125f) << bad;
    // Tempos below 20 or above 999 are clamped, so 5 and 5000 give the same seconds as 20 and 999.
    EXPECT_EQ (longDivisionSeconds (6, 5.0f), longDivisionSeconds (6, 20.0f));
    EXPECT_EQ (longDivisionSeconds (6, 5000.0f), longDivisionSeconds (6, 999.0f));
}

TEST (EffectParameters, NumberFormats)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    // Halves round away from zero in both directions: 0.0625 becomes 0.063 and -2.5 becomes -3. A
    // negative value that rounds to zero prints without a minus sign.
    const Case cases[] = { { 0.0625, 3, "0.063" }, { -0.0625, 3, "-0.063" }, { 2.5, 0, "3" },
                           { -2.5, 0, "-3" },      { 1.125, 2, "1.13" },     { -0.0001, 3, "0.000" },
                           { 12.0, 2, "12.00" },   { 0.0624, 3, "0.062" } };
    for (const auto& c : cases)
        EXPECT_EQ (decimalText (c.value, c.decimals), juce::String (c.text)) << c.value;

    // Whole-number text drops the fraction toward zero instead of rounding: 33.9 gives 33, -60.2
    // gives -60 and -0.4 gives 0 with no sign. That is why 0.499 on a -100 to 100 percent range,
    // which is -0.2, shows as 0%.
    EXPECT_EQ (wholeText (33.9), "33");
    EXPECT_EQ (wholeText (-0.4), "0");
    EXPECT_EQ (wholeText (-60.2), "-60");
}
