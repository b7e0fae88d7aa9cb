/*
 * Maps an effect slot's three normalised parameters to names, display texts and ranges for each
 * effect type, and holds the tempo tables for synced delays. Each lookup switches on
 * toEffectType() and returns a generic name or "-" for combinations it does not handle. Texts are
 * built from the parameter value limited to 0 to 1 and formatted with decimalText() and
 * wholeText(). The filter curves share the exponent functions, so text and range agree. Nothing is
 * cached except the three exponents, which are computed once.
 */
#include "effects/EffectParameters.h"

#include "core/Constants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace quarn
{
namespace
{
// A note division: its label and its length as a fraction of a whole note.
struct Division
{
    const char* name;
    float fraction;
};

// Twelve entries, indices 0 to 11.
const std::array<Division, 12> shortDivisions{ { { "1/16", 1.0f / 16.0f },
                                                 { "1/12", 1.0f / 12.0f },
                                                 { "1/8", 1.0f / 8.0f },
                                                 { "1/6", 1.0f / 6.0f },
                                                 { "3/16", 3.0f / 16.0f },
                                                 { "1/4", 1.0f / 4.0f },
                                                 { "1/3", 1.0f / 3.0f },
                                                 { "3/8", 3.0f / 8.0f },
                                                 { "1/2", 1.0f / 2.0f },
                                                 { "3/4", 3.0f / 4.0f },
                                                 { "1", 1.0f },
                                                 { "2", 2.0f } } };

// Eighteen entries, indices 0 to 17.
const std::array<Division, 18> longDivisions{ { { "1/128", 1.0f / 128.0f },
                                                { "1/96", 1.0f / 96.0f },
                                                { "1/64", 1.0f / 64.0f },
                                                { "1/48", 1.0f / 48.0f },
                                                { "1/32", 1.0f / 32.0f },
                                                { "1/24", 1.0f / 24.0f },
                                                { "1/16", 1.0f / 16.0f },
                                                { "1/12", 1.0f / 12.0f },
                                                { "1/8", 1.0f / 8.0f },
                                                { "1/6", 1.0f / 6.0f },
                                                { "3/16", 3.0f / 16.0f },
                                                { "1/4", 1.0f / 4.0f },
                                                { "1/3", 1.0f / 3.0f },
                                                { "3/8", 3.0f / 8.0f },
                                                { "1/2", 1.0f / 2.0f },
                                                { "3/4", 3.0f / 4.0f },
                                                { "1", 1.0f },
                                                { "2", 2.0f } } };

// The order follows the type numbers of Distortion::shape().
const std::array<const char*, 7> distortionTypes{ "EXPONENTIAL",   "SOFT CLIP",   "HARD CLIP", "TRIANGLE CLIP",
                                                  "TRIANGLE FOLD", "SINGLE FOLD", "MULTI FOLD" };

template <size_t N>
const Division& lookup (const std::array<Division, N>& table, int index, int fallback) noexcept
{
    // An index outside 0 to N - 1 falls back to the given entry; the callers pass fallbacks inside
    // the tables.
    return table[(size_t)(index >= 0 && index < (int)N ? index : fallback)];
}

/** int() of a parameter mapping: truncation towards zero, safe for any float. */
int truncated (float v) noexcept
{
    // The negated test also catches NaN, so NaN, infinities and values beyond the int range give 0
    // rather than an undefined conversion.
    if (!(v > -2.0e9f && v < 2.0e9f))
        return 0;
    return (int)v;
}

/** Nearest integer, halves away from zero. */
double nearest (double v) noexcept { return std::round (v); }

// The unit follows the number with no space, as in "100Hz".
juce::String withUnit (const juce::String& number, const char* unit) { return number + unit; }
} // namespace

//==============================================================================
std::string shortDivisionName (int index) { return lookup (shortDivisions, index, 8).name; }
// Fallback index 8 is "1/2"; the long table falls back to index 6, "1/16".
float shortDivisionFraction (int index) noexcept { return lookup (shortDivisions, index, 8).fraction; }
std::string longDivisionName (int index) { return lookup (longDivisions, index, 6).name; }
float longDivisionFraction (int index) noexcept { return lookup (longDivisions, index, 6).fraction; }

float safeTempo (float bpm) noexcept
{
    // The negated comparison also rejects NaN; zero, negatives and infinities give 120.
    if (!std::isfinite (bpm) || !(bpm > 0.0f))
        return 120.0f;
    return std::clamp (bpm, 20.0f, 999.0f);
}

float longDivisionSeconds (int index, float bpm) noexcept
{
    // A whole note is 240 / bpm seconds: a 1/4 at 120 bpm gives 0.25 x 240 / 120 = 0.5 s.
    return (longDivisionFraction (index) * 240.0f) / safeTempo (bpm);
}

float shortDivisionSeconds (int index, float bpm) noexcept
{
    return (shortDivisionFraction (index) * 240.0f) / safeTempo (bpm);
}

std::string distortionTypeName (int index)
{
    return index >= 0 && index < (int)distortionTypes.size() ? distortionTypes[(size_t)index] : "";
}

//==============================================================================
juce::String decimalText (double value, int decimals)
{
    // At most nine decimals, so the scale stays within 10^9.
    decimals = std::clamp (decimals, 0, 9);

    if (!std::isfinite (value))
        value = 0.0;

    // Rounding the scaled value first makes halves go away from zero; the rounding of %.*f on its
    // own can differ on exact halves. For example, 2.5 with no decimals gives 3.
    const double scale = std::pow (10.0, decimals);
    double scaled = std::round (value * scale); // halves away from zero
    // -0.0 compares equal to 0.0, so this replaces a negative zero, such as from rounding -0.0004
    // to three decimals, with a positive one.
    if (scaled == 0.0)
        scaled = 0.0; // no "-0.000"

    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, scaled / scale);
    return text;
}

juce::String wholeText (double value)
{
    // Non-finite values and values beyond the int range print as 0; the cast then truncates
    // towards zero.
    if (!(value > -2.0e9 && value < 2.0e9))
        value = 0.0;
    return juce::String ((int)value);
}

//==============================================================================
double filterCutoffExponent() noexcept
{
    // 0.5^k1 = 0.04458..., and 20 + 21980 x 0.04458... = 1000, which puts the cutoff at 1000 Hz at
    // the middle. The static is computed once, on the first call.
    static const double k1 = std::log (0.044585987261146494) / std::log (0.5);
    return k1;
}

double filterQTextExponent() noexcept
{
    // 0.5^k3 = 0.0201..., and 0.1 + 19.9 x 0.0201... = 0.5, the Q text at the middle of the range.
    static const double k3 = std::log (0.020100503197396882) / std::log (0.5);
    return k3;
}

double filterQExponent() noexcept
{
    // 0.5^k2 = 0.0404..., and 0.1 + 9.9 x 0.0404... = 0.5, so the running Q also sits at 0.5 at
    // the middle.
    static const double k2 = std::log (0.040404042562968034) / std::log (0.5);
    return k2;
}

//==============================================================================
std::string effectParameterName (int type, int parameter)
{
    // The switches below match on the converted type; a type they list under break falls to the
    // generic name.
    const auto t = toEffectType (type);

    if (parameter == 1)
    {
        switch (t)
        {
            case stereoDelay:
            case pingPongLR:
            case pingPongRL:
            case freeDelay:
                return "Delay Time L";
            case modDelay:
            case ballDown:
            case ballUp:
            case rainDrop:
                return "Delay Time";
            case stereoWidth:
                return "Width";
            case revSmall:
            case revMedium:
            case revLarge:
                return "Pre-delay Time";
            case chorus:
                return "Voices";
            case flanger:
                return "Range";
            case phaser4:
            case phaser6:
            case phaser8:
            case phaser12:
                return "Depth";
            case barberPole:
            case ringMod:
                return "Frequency";
            case compressor:
                return "Attack";
            case decimator:
                return "Sample Rate";
            case distortion:
                return "Amount";
            case lowPass:
            case bandPass:
            case highPass:
            case lowShelf:
            case bellPeak:
            case highShelf:
                return "Cutoff";
            case pitchShifter:
                return "Shift";
            case off:
                break;
        }
        // Types with no first parameter, and any unmatched value, get the generic label.
        return "param1";
    }

    if (parameter == 2)
    {
        switch (t)
        {
            case stereoDelay:
            case pingPongLR:
            case pingPongRL:
            case freeDelay:
                return "Delay Time R";
            case modDelay:
            case ballDown:
            case ballUp:
            case rainDrop:
            case barberPole:
            case pitchShifter:
                return "Feedback";
            case revSmall:
            case revMedium:
            case revLarge:
                return "Decay";
            case chorus:
            case flanger:
            case phaser4:
            case phaser6:
            case phaser8:
            case phaser12:
                return "Frequency";
            case compressor:
                return "Threshold";
            case decimator:
                return "Bit Depth";
            case distortion:
                return "Type";
            case lowPass:
            case bandPass:
            case highPass:
            case lowShelf:
            case bellPeak:
            case highShelf:
                return "Q";
            case off:
            case stereoWidth:
            case ringMod:
                break;
        }
        return "param2";
    }

    // Any parameter other than 1 or 2, including 0 and 4, is named as the third.
    switch (t)
    {
        case stereoDelay:
        case pingPongLR:
        case pingPongRL:
        case freeDelay:
        case flanger:
        case phaser4:
        case phaser6:
        case phaser8:
        case phaser12:
            return "Feedback";
        case modDelay:
            return "Modulation";
        case ballDown:
        case ballUp:
            return "Bounces";
        case revSmall:
        case revMedium:
        case revLarge:
            return "Damping";
        case chorus:
            return "Depth";
        case compressor:
            return "Makeup";
        case lowPass:
        case bandPass:
        case highPass:
            return "Slope";
        case lowShelf:
        case bellPeak:
        case highShelf:
            return "Gain";
        case off:
        case rainDrop:
        case stereoWidth:
        case barberPole:
        case decimator:
        case distortion:
        case pitchShifter:
        case ringMod:
            break;
    }
    return "param3";
}

juce::String effectParameterText (int type, int parameter, float value)
{
    // NaN and infinities become 0; other values are limited to 0 to 1 before any mapping.
    const float x = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
    const double xd = x;
    const auto t = toEffectType (type);

    // wholeText() truncates, so 0.999 shows "99%" and only 1 shows "100%".
    const auto percent = [x] { return withUnit (wholeText (100.0f * x), "%"); };
    // x = 0.5 gives 1000Hz and x = 1 gives 22000Hz; the value is rounded and then printed as a
    // whole number.
    const auto cutoff = [xd]
    { return withUnit (wholeText (nearest (20.0 + 21980.0 * std::pow (xd, filterCutoffExponent()))), "Hz"); };

    if (parameter == 1)
    {
        switch (t)
        {
            case stereoDelay:
            case pingPongLR:
            case pingPongRL:
            case modDelay:
                // truncated (17 x) spans indices 0 to 17: x = 0.5 gives 8, "1/8", and only x = 1
                // reaches "2".
                return longDivisionName (truncated (17.0f * x));
            case ballDown:
            case ballUp:
                // truncated (11 x) spans the twelve short divisions, with "2" only at x = 1.
                return shortDivisionName (truncated (11.0f * x));
            case rainDrop:
                // 0.025 to 0.1 s, matching the rain drop's range.
                return withUnit (decimalText (0.075f * x + 0.025f, 3), "s");
            case stereoWidth:
            case flanger:
            case phaser4:
            case phaser6:
            case phaser8:
            case phaser12:
            case distortion:
                return percent();
            case revSmall:
            case revMedium:
            case revLarge:
                return withUnit (decimalText (0.25f * x, 3), "s");
            case chorus:
                // Truncated, so 1 to 5 voices share most of the range and 6 appears only at x = 1;
                // x = 0.5 gives 3.5, shown as 3.
                return wholeText (5.0f * x + 1.0f);
            case barberPole:
                // Bipolar: the middle of the range shows 0.000Hz.
                return withUnit (decimalText (10.0f * x - 5.0f, 3), "Hz");
            case compressor:
                return withUnit (decimalText (0.249f * x + 0.001f, 3), "s");
            case decimator:
                // Rounded to the nearest hertz, unlike the truncating texts around it: x = 0.5
                // gives 11050Hz.
                return withUnit (wholeText (nearest (21900.0f * x + 100.0f)), "Hz");
            case freeDelay:
                return withUnit (decimalText (1.995f * x + 0.005f, 3), "s");
            case lowPass:
            case bandPass:
            case highPass:
            case lowShelf:
            case bellPeak:
            case highShelf:
                return cutoff();
            case pitchShifter:
                // No unit is appended; the range is -24 to 24, with 0 at the middle.
                return decimalText (48.0f * x - 24.0f, 3);
            case ringMod:
                return withUnit (decimalText (9999.0f * x + 1.0f, 3), "Hz");
            case off:
                break;
        }
        // OFF and any unmatched type show "-".
        return "-";
    }

    if (parameter == 2)
    {
        switch (t)
        {
            case stereoDelay:
            case pingPongLR:
            case pingPongRL:
                // The right delay time uses the same mapping as the left one.
                return longDivisionName (truncated (17.0f * x));
            case modDelay:
            case ballDown:
            case ballUp:
            case rainDrop:
            case revSmall:
            case revMedium:
            case revLarge:
            case barberPole:
            case pitchShifter:
                return percent();
            case chorus:
            case flanger:
            case phaser4:
            case phaser6:
            case phaser8:
            case phaser12:
                // 0.05 to 5 Hz, matching lfoRate in effectParameterRange().
                return withUnit (decimalText (4.95f * x + 0.05f, 3), "Hz");
            case compressor:
                // -48 to 0 dB with two decimals, the compressor's threshold range.
                return withUnit (decimalText (48.0f * x - 48.0f, 2), "dB");
            case decimator:
                // Truncated: 1 to 12 bits, with 12 only at x = 1.
                return wholeText (11.0f * x + 1.0f);
            case distortion:
                // truncated (6 x) yields 0 to 6, so all seven names are reachable, but MULTI FOLD
                // only at x = 1.
                return distortionTypeName (truncated (6.0f * x));
            case freeDelay:
                return withUnit (decimalText (1.995f * x + 0.005f, 3), "s");
            case lowPass:
            case bandPass:
            case highPass:
            case lowShelf:
            case bellPeak:
            case highShelf:
                return decimalText (0.1 + 19.9 * std::pow (xd, filterQTextExponent()), 3);
            case off:
            case stereoWidth:
            case ringMod:
                break;
        }
        return "-";
    }

    if (parameter == 3)
    {
        switch (t)
        {
            case stereoDelay:
            case pingPongLR:
            case pingPongRL:
            case modDelay:
            case chorus:
            case phaser4:
            case phaser6:
            case phaser8:
            case phaser12:
            case freeDelay:
                return percent();
            case ballDown:
            case ballUp:
                // Truncated: 1 to 16 bounces, with 16 only at x = 1.
                return wholeText (15.0f * x + 1.0f);
            case revSmall:
            case revMedium:
            case revLarge:
            case flanger:
                // A bipolar percentage from -100% to 100%; x = 0.5 gives 0%.
                return withUnit (wholeText (200.0f * x - 100.0f), "%");
            case compressor:
                return withUnit (decimalText (12.0f * x, 2), "dB");
            case lowPass:
            case bandPass:
            case highPass:
                // Below 0.5 gives 12dB, from 0.5 to just below 1 gives 24dB, and only x = 1 gives
                // 48dB.
                switch (truncated (2.0f * x))
                {
                    case 0:
                        return "12dB";
                    case 1:
                        return "24dB";
                    case 2:
                        return "48dB";
                    default:
                        return {};
                }
            case lowShelf:
            case bellPeak:
            case highShelf:
                // -20 to 20 dB, with 0.000dB at the middle.
                return withUnit (decimalText (40.0f * x - 20.0f, 3), "dB");
            case off:
            case rainDrop:
            case stereoWidth:
            case barberPole:
            case decimator:
            case distortion:
            case pitchShifter:
            case ringMod:
                break;
        }
        return "-";
    }

    // A parameter number outside 1 to 3 has no text.
    return "-";
}

juce::NormalisableRange<float> effectParameterRange (int type, int parameter)
{
    // The start, end and skew of one parameter's NormalisableRange.
    struct Range
    {
        float start, end, skew;
    };

    // Each skew is the reciprocal of the matching exponent: 1 / 0.222853 ≈ 4.487 =
    // filterCutoffExponent() and 1 / 0.177411 ≈ 5.637 = filterQTextExponent(). NormalisableRange
    // maps a proportion p to start + (end - start) p^(1/skew), so 0.5 gives 1000 Hz and Q 0.5, as
    // the texts do.
    constexpr float cutoffSkew = 0.222853f, qSkew = 0.177411f;
    constexpr Range unit{ 0.0f, 1.0f, 1.0f }, percent{ 0.0f, 100.0f, 1.0f }, bipolarPercent{ -100.0f, 100.0f, 1.0f },
        lfoRate{ 0.05f, 5.0f, 1.0f }, freeDelayTime{ 0.005f, 2.0f, 1.0f }, cutoff{ 20.0f, 22000.0f, cutoffSkew },
        q{ 0.1f, 20.0f, qSkew };

    // Every parameter starts as 0 to 1, which OFF keeps.
    std::array<Range, 3> r{ unit, unit, unit };

    switch (toEffectType (type))
    {
        case off:
            break;
        case stereoDelay:
        case pingPongLR:
        case pingPongRL:
        case modDelay:
        case stereoWidth:
            r = { percent, percent, percent };
            break;
        case ballDown:
        case ballUp:
            r = { percent, percent, Range{ 1.0f, 16.0f, 1.0f } };
            break;
        case rainDrop:
            r = { Range{ 0.025f, 0.1f, 1.0f }, percent, percent };
            break;
        case revSmall:
        case revMedium:
        case revLarge:
            r = { Range{ 0.0f, 0.25f, 1.0f }, percent, bipolarPercent };
            break;
        case chorus:
            r = { Range{ 1.0f, 6.0f, 1.0f }, lfoRate, percent };
            break;
        case flanger:
            r = { percent, lfoRate, bipolarPercent };
            break;
        case phaser4:
        case phaser6:
        case phaser8:
        case phaser12:
            r = { percent, lfoRate, percent };
            break;
        case barberPole:
            r = { Range{ -5.0f, 5.0f, 1.0f }, percent, percent };
            break;
        case compressor:
            // Attack 0.001 to 0.25 s, threshold -48 to 0 dB and makeup 0 to 12 dB, the limits
            // Compressor::process() is documented for.
            r = { Range{ 0.001f, 0.25f, 1.0f }, Range{ -48.0f, 0.0f, 1.0f }, Range{ 0.0f, 12.0f, 1.0f } };
            break;
        case decimator:
            // Sample rate 100 to 22000 Hz and bit depth 1 to 12, the ranges Decimator::process()
            // is documented for.
            r = { Range{ 100.0f, 22000.0f, 1.0f }, Range{ 1.0f, 12.0f, 1.0f }, percent };
            break;
        case distortion:
            // The type is a continuous 0 to 6; the text truncates it to a name.
            r = { percent, Range{ 0.0f, 6.0f, 1.0f }, percent };
            break;
        case freeDelay:
            r = { freeDelayTime, freeDelayTime, percent };
            break;
        case lowPass:
        case bandPass:
        case highPass:
            r = { cutoff, q, percent };
            break;
        case lowShelf:
        case bellPeak:
        case highShelf:
            r = { cutoff, q, Range{ -20.0f, 20.0f, 1.0f } };
            break;
        case pitchShifter:
            r = { Range{ -24.0f, 24.0f, 1.0f }, percent, percent };
            break;
        case ringMod:
            r = { Range{ 1.0f, 10000.0f, 1.0f }, percent, percent };
            break;
    }

    // Parameter numbers outside 1 to 3 are clamped, so 0 reads the first range and 4 the third.
    const auto& chosen = r[(size_t)std::clamp (parameter - 1, 0, 2)];
    // An interval of 0 leaves the range continuous.
    return juce::NormalisableRange<float> (chosen.start, chosen.end, 0.0f, chosen.skew);
}

} // namespace quarn
