/*
 * Paints the step mute cells from the sequencer's state, maps mouse x to step columns for hover
 * and toggling, and acts as the range frame's bounds constrainer. A drag never moves the frame
 * directly: checkBounds turns the dragged bounds into a sequencer offset and length, and the frame
 * is placed again only when the sequencer reports that change through its listener callbacks.
 * Hover is tracked so that only the cells involved are repainted.
 */
#include "views/SequencerMutesComponent.h"

#include "views/StepGrid.h"

namespace quarn
{

namespace
{
const juce::Colour background (0xFF000000);
const juce::Colour openStep (0xFFF8CF54);
const juce::Colour mutedOutline (0xFFFFFFFF);
const juce::Colour mutedHover (0x60FFFFFF);
} // namespace

SequencerMutesComponent::SequencerMutesComponent (QuarnAudioProcessorEditor& e, Sequencer& s)
    : sequencer (s), editor (e), rangeFrame (this)
{
    setOpaque (true); // paint fills the whole row
    sequencer.addListener (this);
    addAndMakeVisible (rangeFrame);
}

SequencerMutesComponent::~SequencerMutesComponent() { sequencer.removeListener (this); }

int SequencerMutesComponent::columnAt (float x) noexcept { return stepGrid::columnAt (x); }

juce::Rectangle<float> SequencerMutesComponent::cellBounds (int step, int rowHeight) noexcept
{
    // Cells advance by drawPitch and sit just off centre vertically: step 2 in a 20-pixel row
    // gives x 31.16, y 7.5, size 11.85 by 6, spanning y 7.5 to 13.5.
    return { (float)step * drawPitch + 1.5f, (float)rowHeight * 0.5f - 2.5f, 11.85f, 6.0f };
}

juce::Rectangle<int> SequencerMutesComponent::frameBounds (int offset, int length, int rowHeight) noexcept
{
    // Each edge is truncated on its own, so offset 4 and length 8 give left 59 and right 178
    // (width 119); the frame hugs the bottom frameHeight pixels of the row.
    const int left = (int)((double)offset * hitPitch);
    const int right = (int)((double)(offset + length) * hitPitch);
    return { left, rowHeight - frameHeight, juce::jmax (0, right - left), frameHeight };
}

//==============================================================================
void SequencerMutesComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);

    for (int step = 0; step < Sequencer::numSteps; ++step)
    {
        const auto cell = cellBounds (step, getHeight());
        // hoveredStep is -1 while the pointer is outside, which matches no step.
        const bool hovered = step == hoveredStep;

        if (sequencer.isStepMuted (step))
        {
            if (hovered)
            {
                g.setColour (mutedHover);
                g.fillRect (cell);
            }
            g.setColour (mutedOutline);
            g.drawRect (cell, 1.0f);
        }
        else
        {
            g.setColour (hovered ? openStep.brighter (0.8f) : openStep);
            g.fillRect (cell);
        }
    }
}

void SequencerMutesComponent::resized() { placeRangeFrame(); }

void SequencerMutesComponent::placeRangeFrame()
{
    rangeFrame.setBounds (frameBounds (sequencer.getOffset(), sequencer.getLength(), getHeight()));
}

//==============================================================================
void SequencerMutesComponent::mouseMove (const juce::MouseEvent& e) { setHoveredStep (columnAt (e.position.x)); }

void SequencerMutesComponent::mouseEnter (const juce::MouseEvent& e) { setHoveredStep (columnAt (e.position.x)); }

void SequencerMutesComponent::mouseExit (const juce::MouseEvent&) { setHoveredStep (-1); }

void SequencerMutesComponent::mouseDown (const juce::MouseEvent& e)
{
    // Ctrl is tested first, so a press with both ctrl and alt randomizes.
    if (e.mods.isCtrlDown())
    {
        sequencer.randomizeMutes();
        return;
    }

    if (e.mods.isAltDown())
    {
        sequencer.clearMutes();
        return;
    }

    // The step under the press itself: no move may have reached the row before
    // it (a click right after the window appeared, or from a touch screen).
    const int step = columnAt (e.position.x);
    setHoveredStep (step);

    // A press left of the first column or beyond the last toggles nothing.
    if (step >= 0 && step < Sequencer::numSteps)
        sequencer.setStepMute (step, !sequencer.isStepMuted (step));
}

void SequencerMutesComponent::setHoveredStep (int step)
{
    if (step == hoveredStep)
        return;

    // Both the old and the new cell repaint; repaintStep ignores -1 and any other out-of-range
    // step.
    repaintStep (hoveredStep);
    hoveredStep = step;
    repaintStep (hoveredStep);
}

void SequencerMutesComponent::repaintStep (int step)
{
    if (step >= 0 && step < Sequencer::numSteps)
        repaint (cellBounds (step, getHeight()).getSmallestIntegerContainer().expanded (1));
}

//==============================================================================
void SequencerMutesComponent::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&,
                                           const juce::Rectangle<int>&, bool, bool isStretchingLeft, bool,
                                           bool isStretchingRight)
{
    // During a frame drag the dragged bounds become an offset and length; since
    // applyBoundsToComponent does nothing, the frame moves only when sequenceOffsetChanged or
    // sequenceLengthChanged calls placeRangeFrame.
    const auto range = stepGrid::rangeForFrame (bounds.getX(), bounds.getWidth(), isStretchingLeft, isStretchingRight);
    sequencer.setOffset (range.offset);
    sequencer.setLength (range.length);
}

//==============================================================================
void SequencerMutesComponent::stepMuteChanged (int step, bool) { repaintStep (step); }

// The frame always follows the whole range: an offset changed on its own (a
// loaded sequence of the same length) moves both of its ends.
void SequencerMutesComponent::sequenceOffsetChanged (juce::uint16) { placeRangeFrame(); }

void SequencerMutesComponent::sequenceLengthChanged (juce::uint16) { placeRangeFrame(); }

} // namespace quarn
