#pragma once

#include "sequencer/HostTransport.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace quarn
{

class QuarnAudioProcessor;
class ParameterLane;

/** The step sequencer: its parameter lanes and the clock that steps them. */
class Sequencer
{
public:
    explicit Sequencer (QuarnAudioProcessor& owner);
    ~Sequencer();

    /** Message thread: a new sample rate recomputes the step timing. */
    void prepareToPlay (double sampleRate);
    double getSampleRate() const noexcept { return sampleRate; }

    /** Audio thread: advances every lane over numSamples samples that start
        startSample samples after the beginning of the host block described by
        transport, writing modulation points into the lanes' destinations. */
    void advanceBlock (const HostTransport& transport, int startSample, int numSamples) noexcept;

    int getNumParameterLanes() const noexcept { return 0; }
    ParameterLane* getParameterLane (int) const noexcept { return nullptr; }

    std::unique_ptr<juce::XmlElement> createXml() const;
    void loadFromXml (const juce::XmlElement& element);

    bool isSequencerLocked() const noexcept { return locked; }
    void setSequencerLocked (bool shouldLock) noexcept { locked = shouldLock; }

    void loadDefaultSequencerPreset (bool fromProcessorReset);

private:
    QuarnAudioProcessor& processor;
    double sampleRate = 0.0;
    bool locked = false;
};

} // namespace quarn
