#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quarn
{

class QuarnAudioProcessor;

/** A value 0 to 1 as a whole percentage, truncated toward zero: 0.505 gives "50%". */
juce::String percentText (float x);

/** A gain factor in dB with two decimals and a sign: "+0.00 dB", "-6.02 dB";
    -100 dB and below (and silence) read "-INF dB". */
juce::String gainText (float gain);

/** What the value tooltip shows for a control: a title, the value text and
    the range, in the text's units, that a typed value is read in. */
struct ControlValueText
{
    juce::String title, text;
    juce::NormalisableRange<float> displayRange;
    /** The text is a gain in dB: a typed value is turned into a factor. */
    bool decibels = false;
};

/** The tooltip's content for the parameter with this ID at the normalised
    value v (a gain: its factor); nothing for an ID that names no control. A
    macro knob with one destination reads like that destination (one that
    drives a gain reads as the gain factor it gives, 0 dB at most). */
std::optional<ControlValueText> controlValueText (QuarnAudioProcessor& processor, const juce::String& parameterID,
                                                  float v);

/** The control value a typed number gives: clamped to the display range,
    then a gain in dB becomes its factor and anything else the range's
    normalised position. Not finite: nothing. */
std::optional<float> typedControlValue (float typed, const juce::NormalisableRange<float>& displayRange, bool isGain);

} // namespace quarn
