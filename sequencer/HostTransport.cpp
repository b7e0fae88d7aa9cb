/*
 * Turns the host play head's optional position data into a plain HostTransport, keeping the
 * struct's defaults (120 bpm, 4/4, stopped, no position) for anything the host leaves out or
 * reports as non-finite.
 */
#include "sequencer/HostTransport.h"

namespace quarn
{

HostTransport HostTransport::read (juce::AudioPlayHead* playHead) noexcept
{
    HostTransport t;

    if (playHead == nullptr)
        return t;

    const auto position = playHead->getPosition();

    if (!position.hasValue())
        return t;

    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
    {
        t.hasTempo = true;
        t.bpm = *bpm;
    }

    // The playing flag is taken only when the position is usable, so a host without a position
    // counts as stopped.
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        t.hasPosition = true;
        t.ppqPosition = *ppq;
        t.isPlaying = position->getIsPlaying();
    }

    if (const auto sig = position->getTimeSignature(); sig.hasValue())
    {
        t.timeSigNumerator = sig->numerator;
        t.timeSigDenominator = sig->denominator;
    }

    return t;
}

} // namespace quarn
