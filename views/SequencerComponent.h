#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

class QuarnAudioProcessorEditor;
class Sequencer;

/** The sequencer panel: lane rows, the detailed steps editor and the lane
    shapes. For now an empty panel over the background. */
class SequencerComponent : public juce::Component
{
public:
    SequencerComponent (QuarnAudioProcessorEditor& owner, Sequencer& model) : editor (owner), sequencer (model)
    {
        setInterceptsMouseClicks (false, true);
    }

    /** Called by the editor's timer: moves the play-position highlights. */
    void updatePlayPosition() {}

private:
    [[maybe_unused]] QuarnAudioProcessorEditor& editor;
    [[maybe_unused]] Sequencer& sequencer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerComponent)
};

} // namespace quarn
