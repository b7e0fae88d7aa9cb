/*
 * Turns a parameter ID and its normalised value into the tooltip's title, value text and typing
 * range, and turns a typed number back into a control value. controlValueText checks for a macro
 * first, which reads as its one destination, then an effect slot's parameter, then the fixed gain
 * and mix IDs; typedControlValue reverses whichever range and gain flag were chosen there.
 */
#include "editor/ControlValueTexts.h"

#include "core/Macro.h"
#include "core/QuarnAudioProcessor.h"
#include "effects/MasterEffect.h"

#include <cmath>

namespace quarn
{
namespace
{
const juce::NormalisableRange<float> percentRange (0.0f, 100.0f);
const juce::NormalisableRange<float> gainRange (-100.0f, 6.0f);
const juce::NormalisableRange<float> macroGainRange (-100.0f, 0.0f);

// Two decimals, unlike percentText: 0.505 gives "50.50%".
juce::String twoDecimalPercent (float v) { return juce::String ((double)v * 100.0, 2) + "%"; }

/** A slot's parameter or mix, by the ID's suffix. */
std::optional<ControlValueText> slotText (const MasterEffect& slot, const juce::String& id, float v)
{
    // Matched by substring in this order, so the first suffix found decides.
    if (id.contains ("param1"))
        return ControlValueText{ slot.getParam1Name(), slot.getParam1Text (v), slot.getParam1Range() };
    if (id.contains ("param2"))
        return ControlValueText{ slot.getParam2Name(), slot.getParam2Text (v), slot.getParam2Range() };
    if (id.contains ("param3"))
        return ControlValueText{ slot.getParam3Name(), slot.getParam3Text (v), slot.getParam3Range() };
    if (id.contains ("dry-wet"))
        return ControlValueText{ "MIX", percentText (v), percentRange };
    return std::nullopt;
}
} // namespace

juce::String percentText (float x)
{
    const auto percent = (double)x * 100.0;
    // The clamp keeps the int cast defined for huge values, NaN or infinity read "0%", and the
    // cast truncates toward zero: -0.009 gives "0%".
    return juce::String (std::isfinite (percent) ? (int)juce::jlimit (-1.0e9, 1.0e9, percent) : 0) + "%";
}

juce::String gainText (float gain)
{
    auto db = -100.0;
    // Zero or a negative factor keeps the -100 floor; 0.5 gives 20 × log10 0.5 ≈ -6.02.
    if (gain > 0.0f)
        db = juce::jmax (20.0 * std::log10 ((double)gain), -100.0);
    if (!std::isfinite (db) || db <= -100.0)
        return "-INF dB";
    // Only non-negative dB get a "+": a factor of 1 gives "+0.00 dB".
    return (db >= 0.0 ? "+" : "") + juce::String (db, 2) + " dB";
}

std::optional<ControlValueText> controlValueText (QuarnAudioProcessor& processor, const juce::String& id, float v)
{
    if (id.isEmpty())
        return std::nullopt;

    if (auto* macro = processor.getMacro (id))
    {
        const auto& destinations = macro->getDestinations();
        const auto text = twoDecimalPercent (v);

        // With no destination or several there is no one range to borrow, so the macro shows its
        // own two-decimal percentage.
        if (destinations.empty())
            return ControlValueText{ "UNUSED", text, percentRange };
        if (destinations.size() > 1)
            return ControlValueText{ "MULTI FX", text, percentRange };

        const auto& destination = destinations.front().parameterID;
        if (auto* slot = processor.getEffectForParameter (destination))
            return slotText (*slot, destination, v);
        if (destination == "dry-wet")
            return ControlValueText{ "MIX", percentText (v), percentRange };
        // The knob's value is copied into the gain as its factor (0 to 1).
        return ControlValueText{ "GAIN", gainText (v), macroGainRange, true };
    }

    if (auto* slot = processor.getEffectForParameter (id))
        return slotText (*slot, id, v);
    if (id == "gain-in" || id == "gain-out")
        return ControlValueText{ "GAIN", gainText (v), gainRange, true };
    if (id == "dry-wet")
        return ControlValueText{ "MASTER MIX", twoDecimalPercent (v), percentRange };
    return std::nullopt;
}

std::optional<float> typedControlValue (float typed, const juce::NormalisableRange<float>& range, bool isGain)
{
    if (!std::isfinite (typed))
        return std::nullopt;

    // Lower bound first, then the upper; jmax keeps the upper bound from falling below the lower.
    // With the gain range -100 to 6, typed 12 clamps to 6, giving a factor of 10^(6/20) ≈ 2.0.
    const auto v = typed < range.start ? range.start : juce::jmin (typed, juce::jmax (range.end, range.start));
    if (isGain)
        return std::pow (10.0f, v / 20.0f);
    // With the percent range, typed 50 gives 0.5.
    return range.convertTo0to1 (v);
}

} // namespace quarn
