#include "sequencer/Sequencer.h"

namespace quarn
{

Sequencer::Sequencer (QuarnAudioProcessor& owner) : processor (owner) {}
Sequencer::~Sequencer() = default;

void Sequencer::prepareToPlay (double newSampleRate)
{
    if (newSampleRate != sampleRate)
        sampleRate = newSampleRate;
}

void Sequencer::advanceBlock (const HostTransport&, int, int) noexcept {}

std::unique_ptr<juce::XmlElement> Sequencer::createXml() const
{
    return std::make_unique<juce::XmlElement> ("sequencer");
}

void Sequencer::loadFromXml (const juce::XmlElement&) {}

void Sequencer::loadDefaultSequencerPreset (bool) {}

} // namespace quarn
