#pragma once

#include "sequencer/Sequencer.h"
#include "views/StepsLimiter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

class QuarnAudioProcessorEditor;

/** The thin row above the lanes: the 32 sequence-wide step mutes as small
    cells (lit while the step plays, outlined while it is muted) and the
    sequence range as a frame whose ends can be dragged.

    A click toggles the step under the press; ctrl-click randomizes all 32
    mutes, alt-click opens them all. */
class SequencerMutesComponent : public juce::Component,
                                public juce::ComponentBoundsConstrainer,
                                public Sequencer::Listener
{
public:
    static constexpr float hitPitch = 14.85f;
    static constexpr float drawPitch = 14.83f;
    static constexpr int frameHeight = 11;

    SequencerMutesComponent (QuarnAudioProcessorEditor& editor, Sequencer& sequencer);
    ~SequencerMutesComponent() override;

    /** The step column under x, which may lie outside 0..31. */
    static int columnAt (float x) noexcept;
    /** Where the cell of a step is drawn in a row of that height. */
    static juce::Rectangle<float> cellBounds (int step, int rowHeight) noexcept;
    /** Where the range frame sits for a sequence range in a row of that height. */
    static juce::Rectangle<int> frameBounds (int offset, int length, int rowHeight) noexcept;

    int getHoveredStep() const noexcept { return hoveredStep; }
    StepsLimiter& getRangeFrame() noexcept { return rangeFrame; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;
    /** The frame moves only when the sequence range changes. */
    void applyBoundsToComponent (juce::Component&, juce::Rectangle<int>) override {}

    void stepMuteChanged (int step, bool muted) override;
    void sequenceOffsetChanged (juce::uint16 offset) override;
    void sequenceLengthChanged (juce::uint16 length) override;

private:
    void setHoveredStep (int step);
    void repaintStep (int step);
    void placeRangeFrame();

    Sequencer& sequencer;
    QuarnAudioProcessorEditor& editor;
    int hoveredStep = -1;
    StepsLimiter rangeFrame;

    JUCE_DECLARE_NON_COPYABLE (SequencerMutesComponent)
};

} // namespace quarn
