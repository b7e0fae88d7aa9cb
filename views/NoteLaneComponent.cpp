/*
 * Connects one of the three note rows to the shared note lanes. The row is fixed at construction,
 * and each method switches on it to reach that row's getter, setter, lock, enable or clipboard
 * call. The component listens to the note lanes for its whole lifetime. Every notification reaches
 * all three rows, and each row reacts only to its own changes. Values are stored as whole numbers
 * and exposed to the steps row as fractions of the row's scale.
 */
#include "views/NoteLaneComponent.h"

#include "sequencer/Sequencer.h"

#include <cmath>

namespace quarn
{

NoteLaneComponent::NoteLaneComponent (LaneRowOwner& view, NoteLanes& lanes, Row r, const std::string& titleText)
    : LaneComponent (view, lanes, juce::Colour (0xFFF8CF54), false), noteLanes (lanes), row (r)
{
    // The cast names the NoteLanes::Listener base; the destructor removes the same pointer before
    // the steps are detached.
    noteLanes.addListener (static_cast<NoteLanes::Listener*> (this));
    setTitle (titleText);

    attachSteps (steps);
    // The toggles copy the stored state without notification, so building the row writes nothing
    // back; the disable toggle shows the inverse of enabled.
    disableToggle.setToggleState (!isRowEnabled(), juce::dontSendNotification);
    lockToggle.setToggleState (isRowLocked(), juce::dontSendNotification);
}

NoteLaneComponent::~NoteLaneComponent()
{
    noteLanes.removeListener (static_cast<NoteLanes::Listener*> (this));
    detachSteps (steps);
}

int NoteLaneComponent::getScale() const noexcept { return state().scale; }

NoteLanes::Row& NoteLaneComponent::state() const noexcept
{
    // Gate, and any value outside the enum, falls through to the return after the switch.
    switch (row)
    {
        case Row::pitch:
            return noteLanes.pitch;
        case Row::velocity:
            return noteLanes.velocity;
        case Row::gate:
            break;
    }
    return noteLanes.gate;
}

int NoteLaneComponent::getStored (int step) const noexcept
{
    switch (row)
    {
        case Row::pitch:
            return noteLanes.getPitch (step);
        case Row::velocity:
            return noteLanes.getVelocity (step);
        case Row::gate:
            break;
    }
    return noteLanes.getGate (step);
}

void NoteLaneComponent::setStored (int step, int stored)
{
    switch (row)
    {
        case Row::pitch:
            noteLanes.setPitch (step, stored);
            return;
        case Row::velocity:
            noteLanes.setVelocity (step, stored);
            return;
        case Row::gate:
            noteLanes.setGate (step, stored);
            return;
    }
}

bool NoteLaneComponent::isRowLocked() const noexcept
{
    switch (row)
    {
        case Row::pitch:
            return noteLanes.isPitchLocked();
        case Row::velocity:
            return noteLanes.isVelocityLocked();
        case Row::gate:
            break;
    }
    return noteLanes.isGateLocked();
}

bool NoteLaneComponent::isRowEnabled() const noexcept
{
    switch (row)
    {
        case Row::pitch:
            return noteLanes.isPitchLaneEnabled();
        case Row::velocity:
            return noteLanes.isVelocityLaneEnabled();
        case Row::gate:
            break;
    }
    return noteLanes.isGateLaneEnabled();
}

//==============================================================================
void NoteLaneComponent::setStepValue (int step, float value)
{
    switch (row)
    {
        case Row::pitch:
            noteLanes.setPitchValue (step, value);
            return;
        case Row::velocity:
            noteLanes.setVelocityValue (step, value);
            return;
        case Row::gate:
            noteLanes.setGateValue (step, value);
            return;
    }
}

void NoteLaneComponent::setStepValueFromEntry (int step, float number)
{
    // A whole number within the row's range is stored as typed; a fraction is
    // truncated toward zero, and the row's range bounds the rest.
    if (!std::isfinite (number))
        return;
    // With a scale of 24, typing 30 stores 24 and -7.9 stores -7; the gate row's low bound is 0,
    // so typing -5 there stores 0.
    const auto scale = (float)getScale();
    const auto low = isBipolar() ? -scale : 0.0f;
    setStored (step, (int)std::trunc (juce::jlimit (low, scale, number)));
}

// A stored 12 on a row with scale 24 reads as 0.5.
float NoteLaneComponent::getStepValue (int step) { return (float)getStored (step) / (float)getScale(); }

std::string NoteLaneComponent::getStepValueText (float value)
{
    // This reverses getStepValue and rounds to the nearest whole number. The product is clamped to
    // ±1e6 before the cast to long, and a non-finite product shows 0. With a scale of 24, value
    // 0.5 reads "+12", zero reads "+0", and gate values carry a percent sign instead.
    const auto product = value * (float)getScale();
    const auto n = std::isfinite (product) ? (long)std::round (juce::jlimit (-1.0e6f, 1.0e6f, product)) : 0L;
    if (row == Row::gate)
        return std::to_string (n) + "%";
    return (n >= 0 ? "+" : "") + std::to_string (n);
}

void NoteLaneComponent::rememberLanePreset (int index)
{
    // The remembered polarity equals isBipolar, so the grid's highlight test matches for this row
    // until it receives another shape.
    state().lastSelectedLanePreset = index;
    state().lanePresetIsBipolar = row != Row::gate;
}

std::string NoteLaneComponent::clipboardText() const
{
    switch (row)
    {
        case Row::pitch:
            return noteLanes.pitchToClipboardText();
        case Row::velocity:
            return noteLanes.velocityToClipboardText();
        case Row::gate:
            break;
    }
    return noteLanes.gateToClipboardText();
}

void NoteLaneComponent::copyToClipboard()
{
    juce::SystemClipboard::copyTextToClipboard (clipboardText());
    // The rate is stored on the sequencer and replaces any earlier copied rate, so a later paste
    // into any lane row can take it.
    noteLanes.getSequencer().copiedLaneRate = std::make_unique<int> (noteLanes.getRate());
}

void NoteLaneComponent::pasteFromClipboardText (const juce::String& text)
{
    const auto plain = text.toStdString();
    // Each row parses with its own reader. The rate belongs to the shared note lanes, so a paste
    // into one row changes the rate of all three, clamped to the valid rate range.
    switch (row)
    {
        case Row::pitch:
            noteLanes.pitchFromClipboardText (plain);
            break;
        case Row::velocity:
            noteLanes.velocityFromClipboardText (plain);
            break;
        case Row::gate:
            noteLanes.gateFromClipboardText (plain);
            break;
    }

    // The copied rate is taken whether or not the text parsed.
    if (const auto& rate = noteLanes.getSequencer().copiedLaneRate)
        noteLanes.setRate (juce::jlimit (0, Lane::numRates - 1, *rate));
}

void NoteLaneComponent::setLaneLocked (bool locked)
{
    switch (row)
    {
        case Row::pitch:
            noteLanes.setPitchLocked (locked);
            return;
        case Row::velocity:
            noteLanes.setVelocityLocked (locked);
            return;
        case Row::gate:
            noteLanes.setGateLocked (locked);
            return;
    }
}

//==============================================================================
void NoteLaneComponent::itemDragMove (const SourceDetails& details)
{
    // A drag over the row only scrolls. The position is converted into the enclosing viewport,
    // which scrolls by up to 3 pixels per step when the position is within 10 pixels of an edge.
    // Without a viewport ancestor, nothing happens.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        const auto position = viewport->getLocalPoint (this, details.localPosition);
        viewport->autoScroll (position.x, position.y, 10, 3);
    }
}

void NoteLaneComponent::stepChanged (Row changed, int step)
{
    // All three rows receive every notification, so each compares against its own row before
    // repainting.
    if (changed == row)
        repaintStep (step);
}

void NoteLaneComponent::enabledChanged (Row changed, bool enabled)
{
    if (changed == row)
        disableToggle.setToggleState (!enabled, juce::dontSendNotification);
}

void NoteLaneComponent::lockedChanged (Row changed, bool locked)
{
    if (changed == row)
        lockToggle.setToggleState (locked, juce::dontSendNotification);
}

} // namespace quarn
