/*
 * Holds a lane of float step values that modulate one destination parameter, and keeps that
 * parameter's modulator link and the listeners in step with the lane. Edits store into atomics and
 * notify parameter listeners. The step triggers set up in the constructor run on the audio thread
 * and turn the entered step's value, varied by the sequencer's variation, into a modulation point
 * on the destination. Destination changes run under the processor's callback lock and hand the old
 * parameter to another lane that targets it. The lane round-trips through clipboard text and a
 * "parameter" XML element, both bounding what they read.
 */
#include "sequencer/ParameterLane.h"

#include "core/ModulationParameter.h"
#include "core/NumberText.h"
#include "core/QuarnAudioProcessor.h"
#include "core/XmlInput.h"
#include "sequencer/Sequencer.h"

#include <cmath>
#include <iostream>
#include <random>
#include <stdexcept>

namespace quarn
{

ParameterLane::ParameterLane (Sequencer& owner) : Lane (owner)
{
    for (auto& v : stepValues)
        v.store (0.0f);

    for (int i = 0; i < numSteps; ++i)
        stepTriggers[(size_t)i] = [this, i] { stepTrigger (i); };
}

ParameterLane::~ParameterLane() = default;

//==============================================================================
float ParameterLane::getStepValue (int step) const noexcept
{
    return isValidStep (step) ? stepValues[(size_t)step].load (std::memory_order_relaxed) : 0.0f;
}

void ParameterLane::setStepValue (int step, float value)
{
    // A locked lane ignores every value edit, including those made by randomize and loadFromXml.
    if (!isValidStep (step) || isLocked())
        return;

    if (!std::isfinite (value))
        value = 0.0f;

    // An unchanged value neither clears the preset choice nor notifies; a NaN has already become
    // 0, so it is compared as 0.
    if (value == getStepValue (step))
        return;

    lastSelectedLanePreset = -1;
    stepValues[(size_t)step].store (value, std::memory_order_relaxed);
    notifyParameterListeners (step, [this, step, value] (Listener& l) { l.laneStepValueChanged (*this, step, value); });
}

void ParameterLane::setLocked (bool shouldLock)
{
    locked.store (shouldLock, std::memory_order_relaxed);
    // Notifies even when the flag is unchanged.
    notifyParameterListeners ([shouldLock] (Listener& l) { l.laneLockedChanged (shouldLock); });
}

void ParameterLane::setEnabled (bool shouldEnable)
{
    enabled.store (shouldEnable, std::memory_order_relaxed);

    // The destination's modulation is switched only while this lane is its modulator; a parameter
    // that follows another lane keeps that lane's state.
    if (auto* d = getDestination(); d != nullptr && d->getModulator() == this)
        d->setModulationEnabled (shouldEnable);

    notifyParameterListeners ([shouldEnable] (Listener& l) { l.laneEnabledChanged (shouldEnable); });
}

//==============================================================================
juce::String ParameterLane::getDestinationID() const
{
    auto* d = getDestination();
    return d != nullptr ? d->getParameter().getParameterID() : juce::String();
}

void ParameterLane::setDestination (ModulationParameter* parameter)
{
    auto* old = getDestination();

    if (parameter == old)
        return;

    {
        // Every change of the destination and of the modulator links below happens under the
        // processor's callback lock.
        const juce::ScopedLock lock (sequencer.getProcessor().getCallbackLock());

        // A parameter must never follow a lane that the sequence no longer holds.
        if (parameter != nullptr && !inSequence.load())
            return;

        destination.store (parameter);

        if (parameter != nullptr)
            bipolar = parameter->isBipolar();

        // The old parameter follows another lane that still targets it, or its own value.
        if (old != nullptr && old->getModulator() == this)
        {
            // findLaneWithDestination is asked for a lane other than this one; that lane's enabled
            // state carries over to the parameter.
            if (auto* other = sequencer.findLaneWithDestination (old, this))
                old->setModulator (other, other->isEnabled());
            else
                old->clearModulator();
        }

        if (parameter != nullptr)
            parameter->setModulator (this, isEnabled());
    }

    // Listeners hear the removal before the assignment, and only after the lock has been released.
    if (old != nullptr)
        notifyParameterListeners ([this, old] (Listener& l) { l.laneDestinationRemoved (*this, old); });

    if (parameter != nullptr)
        notifyParameterListeners ([this, parameter] (Listener& l) { l.laneDestinationAssigned (*this, parameter); });
}

void ParameterLane::setDestination (const juce::String& parameterID)
{
    setDestination (sequencer.getProcessor().findModulationParameter (parameterID));
}

void ParameterLane::setDestinationByID (const std::string& parameterID)
{
    setDestination (&sequencer.getProcessor().getModulationParameter (juce::String (parameterID)));
}

bool ParameterLane::isBipolar() const noexcept
{
    auto* d = getDestination();
    return d != nullptr ? d->isBipolar() : bipolar.load();
}

//==============================================================================
void ParameterLane::applyDefaultShape()
{
    const bool ramp = sequencer.getProcessor().getDefaultParamLaneIsRamp();

    setLength (numSteps);
    setOffset (0);
    // Unlocked before the values are written, since setStepValue ignores a locked lane.
    setLocked (false);
    setEnabled (true);
    setRate (defaultRate);

    for (int step = 0; step < numSteps; ++step)
    {
        setStepMute (step, false);
        // The ramp runs from 0 at step 0 to 1 at step 31: step 8 gets 8 / 31, about 0.258.
        setStepValue (step, ramp ? (float)step / 31.0f : 0.0f);
    }
}

void ParameterLane::randomize()
{
    const bool polarity = isBipolar();
    // A bipolar lane draws from -1..1 and any other from 0..1.
    std::uniform_real_distribution<float> distribution (polarity ? -1.0f : 0.0f, 1.0f);
    auto& engine = sequencer.getProcessor().getRandomGenerator();

    for (int step = 0; step < numSteps; ++step)
        setStepValue (step, distribution (engine));
}

//==============================================================================
void ParameterLane::stepTrigger (int step) noexcept
{
    auto* d = getDestination();

    if (d == nullptr)
        return;

    auto& processor = sequencer.getProcessor();
    const int runState = processor.getRunState();

    // In run states 1 and 3 nothing is written and no random number is drawn.
    if (runState == 1 || runState == 3)
        return;

    const float r = random.nextFloat(); // drawn for muted steps too
    // A muted step still writes a point with value 0, and because the draw above happens first,
    // the random stream advances once per trigger whatever the mutes.
    float value = 0.0f;

    if (!isStepMuted (step))
    {
        float variation = processor.sequencerVariation != nullptr ? processor.sequencerVariation->get() : 0.0f;
        if (!std::isfinite (variation))
            variation = 0.0f;
        // Variation is a percentage: a value of 0.5 with variation 20 and r 0.75 gives 0.5 + 0.5 *
        // 0.2 = 0.6.
        value = getStepValue (step) + (2.0f * r - 1.0f) * (variation * 0.01f);
        // Bounded to 0..1, so a stored 1.4 plays as 1 and -0.2 as 0.
        value = juce::jlimit (0.0f, 1.0f, value);
    }

    d->addModulationPoint (sequencer.getSampleIndex(), value);
}

//==============================================================================
std::string ParameterLane::toClipboardText() const
{
    std::string text = "lane ";

    for (int step = 0; step < numSteps; ++step)
        text += floatToText (getStepValue (step)) + " ";

    // The mutes here come from isStepMuted, the lane's or the sequence's, while createXml saves
    // only the lane's own.
    for (int step = 0; step < numSteps; ++step)
        text += isStepMuted (step) ? "1 " : "0 ";

    return text;
}

void ParameterLane::fromClipboardText (const std::string& text)
{
    // "lane", the values, the mutes: whatever follows is never read.
    const auto words = leadingWords (text, 1 + 2 * (size_t)numSteps);

    if (words.empty() || words.front() != "lane")
    {
        std::cerr << "could not parse lane clipboard text";
        return;
    }

    auto word = [&words] (size_t index) { return index < words.size() ? words[index] : std::string(); };

    for (int step = 0; step < numSteps; ++step)
        setStepValue (step, wordToBoundedFloat (word (1 + (size_t)step), stepValueBound));

    for (int step = 0; step < numSteps; ++step)
        setStepMute (step, wordToFloat (word (1 + numSteps + (size_t)step)) == 1.0f);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> ParameterLane::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("parameter");
    element->setAttribute ("offset", getOffset());
    element->setAttribute ("length", getLength());
    element->setAttribute ("rate", getRate());

    juce::String mutes;
    for (int step = 0; step < numSteps; ++step)
        mutes << (isLaneStepMuted (step) ? "1" : "0");
    element->setAttribute ("mutes", mutes);

    // Without a destination the attribute is left out, and loadFromXml then keeps whatever
    // destination the lane already had.
    if (getDestination() != nullptr)
        element->setAttribute ("destination", getDestinationID());

    element->setAttribute ("lastSelectedLanePreset", lastSelectedLanePreset);
    element->setAttribute ("lanePresetIsBipolar", lanePresetIsBipolar ? 1 : 0);
    element->setAttribute ("enabled", isEnabled() ? 1 : 0);
    element->setAttribute ("locked", isLocked() ? 1 : 0);

    for (int step = 0; step < numSteps; ++step)
        element->addTextElement (juce::String (floatToText (getStepValue (step))) + " ");

    return element;
}

void ParameterLane::loadFromXml (const juce::XmlElement& element)
{
    const int newOffset = juce::jlimit (0, numSteps - 1, XmlInput::getInt (element, "offset", 0));
    // The offset is set first because it bounds the length: an offset of 30 with 32 steps allows a
    // length of 1 or 2.
    setOffset (newOffset);
    setLength (juce::jlimit (1, numSteps - newOffset, XmlInput::getInt (element, "length", numSteps)));
    setRate (juce::jlimit (0, numRates - 1, XmlInput::getInt (element, "rate", defaultRate)));

    if (element.hasAttribute ("destination"))
        setDestination (sequencer.getProcessor().findModulationParameter (element.getStringAttribute ("destination")));

    bool mutes[numSteps];
    XmlInput::getFlags (element, "mutes", mutes, numSteps);
    for (int step = 0; step < numSteps; ++step)
        setStepMute (step, mutes[step]);

    // Only the values kept are read, however long the text is.
    const auto values = leadingWords (element, (size_t)numSteps);
    // Missing values become 0; present ones are bounded to plus or minus stepValueBound.
    for (int step = 0; step < numSteps; ++step)
        setStepValue (step,
                      (size_t)step < values.size() ? wordToBoundedFloat (values[(size_t)step], stepValueBound) : 0.0f);

    // Read after the step values, since each value change resets it to -1; anything outside
    // -1..numLanePresets-1 also becomes -1.
    const int preset = XmlInput::getInt (element, "lastSelectedLanePreset", -1);
    lastSelectedLanePreset = preset >= -1 && preset < numLanePresets ? preset : -1;
    lanePresetIsBipolar = XmlInput::getInt (element, "lanePresetIsBipolar", 0) != 0;

    // When the attributes are missing, the lane defaults to enabled and unlocked.
    setEnabled (XmlInput::getInt (element, "enabled", 1) != 0);
    setLocked (XmlInput::getInt (element, "locked", 0) != 0);
}

} // namespace quarn
