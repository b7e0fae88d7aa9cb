#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quarn
{

/** What the sequencer clock learns from the host's play head at the start of a host block. */
struct HostTransport
{
    bool hasTempo = false;
    double bpm = 120.0;
    bool isPlaying = false;
    bool hasPosition = false;
    double ppqPosition = 0.0; // quarter notes
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;

    /** Reads the play head (it may be null or know nothing). Allocates nothing. */
    static HostTransport read (juce::AudioPlayHead* playHead) noexcept;
};

} // namespace quarn
