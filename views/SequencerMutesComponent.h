#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

class QuarnAudioProcessorEditor;
class Sequencer;

/** The row of the sequence's 32 step mutes. For now an empty row. */
class SequencerMutesComponent : public juce::Component
{
public:
    SequencerMutesComponent (QuarnAudioProcessorEditor& owner, Sequencer& model) : editor (owner), sequencer (model)
    {
        setInterceptsMouseClicks (false, true);
    }

private:
    [[maybe_unused]] QuarnAudioProcessorEditor& editor;
    [[maybe_unused]] Sequencer& sequencer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerMutesComponent)
};

} // namespace quarn
