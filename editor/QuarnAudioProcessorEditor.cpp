#include "editor/QuarnAudioProcessorEditor.h"

#include "core/QuarnAudioProcessor.h"

namespace quarn
{

QuarnAudioProcessorEditor::QuarnAudioProcessorEditor (QuarnAudioProcessor& p) : juce::GenericAudioProcessorEditor (p) {}

} // namespace quarn
