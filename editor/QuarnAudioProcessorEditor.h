#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quarn
{

class QuarnAudioProcessor;

/** The plug-in's editor window. */
class QuarnAudioProcessorEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit QuarnAudioProcessorEditor (QuarnAudioProcessor& processor);
};

} // namespace quarn
