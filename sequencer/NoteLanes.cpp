/*
 * Keeps three rows of integer step values (pitch, velocity, gate) on top of a Lane's range and
 * mutes, and tells NoteLanes listeners of each change. Every step edit goes through set, which
 * skips invalid steps, locked rows and unchanged values, clears the row's preset choice and
 * notifies with a key built from the row and the step. The float setters clamp to -1..1 and scale
 * by the row's scale, and toText divides by that scale.
 */
#include "sequencer/NoteLanes.h"

#include "core/NumberText.h"

#include <iostream>

namespace quarn
{

NoteLanes::NoteLanes (Sequencer& owner) : Lane (owner)
{
    resetSteps();

    // Each step trigger does nothing, so the clock entering a step plays nothing from these rows.
    for (auto& trigger : stepTriggers)
        trigger = [] {};
}

void NoteLanes::resetSteps()
{
    for (int step = 0; step < numSteps; ++step)
    {
        Lane::setStepMute (step, false);
        // Pitch and velocity start at 0, so on construction only the gate write notifies; on a
        // locked row set ignores all three.
        setPitch (step, 0);
        setVelocity (step, 0);
        setGate (step, defaultGate);
    }

    Lane::setOffset (0);
    Lane::setLength (numSteps);
}

void NoteLanes::set (Row& row, int step, int stored, StepCallback callback)
{
    if (!isValidStep (step) || row.locked || row.values[(size_t)step] == stored)
        return;

    row.lastSelectedLanePreset = -1;
    row.values[(size_t)step] = stored;
    // Key = rowKey * numSteps + step: with 32 steps, velocity step 3 gives 1 * 32 + 3 = 35.
    notifyNoteListeners (rowKey (row) * numSteps + (std::uint64_t)step,
                         [this, step, stored, callback] (Listener& l) { (l.*callback) (*this, step, stored); });
}

void NoteLanes::setPitch (int step, int stored) { set (pitch, step, stored, &Listener::pitchStepChanged); }
void NoteLanes::setVelocity (int step, int stored) { set (velocity, step, stored, &Listener::velocityStepChanged); }
void NoteLanes::setGate (int step, int stored) { set (gate, step, stored, &Listener::gateStepChanged); }

namespace
{
int scaled (float value, int scale) noexcept
{
    // Truncated toward zero; anything that is not a number in range stays bounded.
    const float x = std::isfinite (value) ? juce::jlimit (-1.0f, 1.0f, value) : 0.0f;
    // Example: 0.5 with scale 127 gives 63.5, stored as 63; -0.3 with pitch scale 24 gives -7.2,
    // stored as -7.
    return (int)(x * (float)scale);
}
} // namespace

void NoteLanes::setPitchValue (int step, float value) { setPitch (step, scaled (value, pitchScale)); }
void NoteLanes::setVelocityValue (int step, float value) { setVelocity (step, scaled (value, velocityScale)); }
void NoteLanes::setGateValue (int step, float value) { setGate (step, scaled (value, gateScale)); }

void NoteLanes::setLocked (Row& row, bool shouldLock, LockCallback callback)
{
    row.locked = shouldLock;
    // Sets the flag and notifies even when it is unchanged.
    notifyNoteListeners (rowKey (row), [shouldLock, callback] (Listener& l) { (l.*callback) (shouldLock); });
}

void NoteLanes::setPitchLocked (bool b) { setLocked (pitch, b, &Listener::pitchLaneLockedChanged); }
void NoteLanes::setVelocityLocked (bool b) { setLocked (velocity, b, &Listener::velocityLaneLockedChanged); }
void NoteLanes::setGateLocked (bool b) { setLocked (gate, b, &Listener::gateLaneLockedChanged); }

std::string NoteLanes::toText (const Row& row)
{
    std::string text = "lane ";

    for (int value : row.values)
        text += floatToText ((float)value / (float)row.scale) + " ";

    return text;
}

void NoteLanes::fromText (const std::string& text, void (NoteLanes::*setter) (int, float))
{
    const auto words = leadingWords (text, 1 + (size_t)numSteps);

    if (words.empty() || words.front() != "lane")
    {
        std::cerr << "could not parse lane clipboard text";
        return;
    }

    for (int step = 0; step < numSteps; ++step)
        (this->*setter) (step, (size_t)step + 1 < words.size() ? wordToFloat (words[(size_t)step + 1]) : 0.0f);
}

void NoteLanes::pitchFromClipboardText (const std::string& text) { fromText (text, &NoteLanes::setPitchValue); }
void NoteLanes::velocityFromClipboardText (const std::string& text) { fromText (text, &NoteLanes::setVelocityValue); }
void NoteLanes::gateFromClipboardText (const std::string& text) { fromText (text, &NoteLanes::setGateValue); }

} // namespace quarn
