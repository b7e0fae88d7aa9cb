/*
 * Implements the lane's setters and its position wrap. Each setter stores its value in an atomic,
 * recomputes what depends on it (the effective length or the rate factor) and then tells the
 * lane's listeners. The effective length is the overlap with the sequencer's range, so it is
 * recomputed after every offset or length change. setPosition keeps the position inside that
 * overlap and flags a new pass for the clock.
 */
#include "sequencer/Lane.h"

#include "core/QuarnAudioProcessor.h"
#include "sequencer/Sequencer.h"

#include <cmath>

namespace quarn
{

Lane::Lane (Sequencer& owner) : sequencer (owner)
{
    // Every step starts unmuted.
    for (auto& m : ownMutes)
        m.store (false);

    // Reads the sequencer's range, so the owner must already answer getOffset and getLength here.
    updateEffectiveLength();
    setRate (defaultRate);
}

Lane::~Lane() = default;

//==============================================================================
void Lane::setOffset (int newOffset)
{
    // An unchanged value returns early: listeners hear nothing and the effective length is left
    // alone.
    if (newOffset == getOffset())
        return;

    offset.store (newOffset, std::memory_order_relaxed);
    updateEffectiveLength();
    notifyLaneListeners ([this, newOffset] (Listener& l) { l.laneOffsetChanged (*this, (juce::uint16)newOffset); });
}

void Lane::setLength (int newLength)
{
    if (newLength == getLength())
        return;

    length.store (newLength, std::memory_order_relaxed);
    updateEffectiveLength();
    notifyLaneListeners ([this, newLength] (Listener& l) { l.laneLengthChanged (*this, (juce::uint16)newLength); });
}

int Lane::getPlayStart() const noexcept { return std::max (getOffset(), sequencer.getOffset()); }

bool Lane::isStepInRange (int step) const noexcept { return step >= getOffset() && step < getOffset() + getLength(); }

void Lane::updateEffectiveLength() noexcept
{
    const int laneOffset = getOffset(), seqOffset = sequencer.getOffset();
    // Example: lane offset 4, length 8 (steps 4..11) and sequence offset 8, length 16 (steps
    // 8..23) give min(12, 24) - max(4, 8) = 4. Disjoint ranges give zero or less, which
    // hasEffectiveLength reads as not playing.
    const int overlap =
        std::min (laneOffset + getLength(), seqOffset + sequencer.getLength()) - std::max (laneOffset, seqOffset);
    effectiveLength.store (overlap, std::memory_order_relaxed);
}

//==============================================================================
double Lane::rateFactorForIndex (int index) noexcept
{
    static constexpr double factors[numRates] = {
        8.0,   7.0,        6.0,    5.0,        4.0,        3.0,        2.0,        1.75,       1.5,
        1.25,  1.0,        0.75,   0.5,        0.375,      1.0 / 3.0,  0.25,       0.1875,     1.0 / 6.0,
        0.125, 1.0 / 12.0, 0.0625, 1.0 / 24.0, 1.0 / 32.0, 1.0 / 48.0, 1.0 / 64.0, 1.0 / 96.0, 1.0 / 128.0
    };

    // An index out of range falls back to 0.0625, the factor at index 20.
    return index >= 0 && index < numRates ? factors[index] : 0.0625;
}

void Lane::setRate (int index)
{
    rateIndex.store (index, std::memory_order_relaxed);
    rateFactor.store (rateFactorForIndex (index), std::memory_order_relaxed);
    // Unlike the offset and length setters, this notifies even when the index is unchanged.
    notifyLaneListeners ([this, index] (Listener& l) { l.laneRateChanged (*this, (juce::uint16)index); });
}

//==============================================================================
bool Lane::isStepMuted (int step) const noexcept { return isLaneStepMuted (step) || sequencer.isStepMuted (step); }

bool Lane::isLaneStepMuted (int step) const noexcept
{
    // A step outside 0..31 counts as unmuted.
    return isValidStep (step) && ownMutes[(size_t)step].load (std::memory_order_relaxed);
}

void Lane::setStepMute (int step, bool muted)
{
    if (!isValidStep (step))
        return;

    ownMutes[(size_t)step].store (muted, std::memory_order_relaxed);
    // The subclass hook runs before the listeners are told.
    stepMuteUpdated ((juce::uint16)step, muted);
    // Keyed by step, so each step's latest change reaches the views.
    notifyLaneListeners (step, [this, step, muted] (Listener& l)
                         { l.laneStepMuteChanged (*this, (juce::uint16)step, muted); });
}

//==============================================================================
void Lane::setPosition (double newPosition) noexcept
{
    const int span = effectiveLength.load (std::memory_order_relaxed);

    // With no playing range, or a NaN or infinite target, the old position stays.
    if (span <= 0 || !std::isfinite (newPosition))
        return;

    // Example: span 12 and newPosition -3 give fmod -3, then 9; newPosition 25 gives 1.
    double wrapped = std::fmod (newPosition, (double)span);
    if (wrapped < 0.0)
        wrapped += span;
    // Adding span to a tiny negative remainder can round to span itself; resetting to 0 keeps the
    // position in [0, span).
    if (wrapped >= span)
        wrapped = 0.0;

    position.store (wrapped, std::memory_order_relaxed);
    // Tells the clock the lane jumped, so its next step fires afresh.
    newPass = true;
}

} // namespace quarn
