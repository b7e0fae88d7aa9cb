#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** The frame that marks a range of steps: a thin bracket whose two ends can be
    dragged. Only the 7 pixels at either end take the mouse, so clicks inside
    the frame reach what lies under it. The constrainer turns a dragged frame
    into a range; the frame moves only when its owner places it again. */
class StepsLimiter : public juce::Component
{
public:
    static constexpr int edgeWidth = 7;

    explicit StepsLimiter (juce::ComponentBoundsConstrainer* constrainer);

    void resized() override;
    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;

    /** Moves the left end to x (the right end holds), or the right end. */
    void setLeft (int x);
    void setRight (int x);

    juce::ResizableEdgeComponent leftEdge, rightEdge;
};

} // namespace quarn
