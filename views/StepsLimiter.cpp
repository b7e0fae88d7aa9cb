/*
 * Builds the range frame as two resizable edge strips, each edgeWidth pixels wide, which pass
 * drags to the given constrainer. The hit test lets only those strips take the mouse. Each setter
 * moves one end while keeping the other.
 */
#include "views/StepsLimiter.h"

namespace quarn
{

StepsLimiter::StepsLimiter (juce::ComponentBoundsConstrainer* constrainer)
    : leftEdge (this, constrainer, juce::ResizableEdgeComponent::leftEdge),
      rightEdge (this, constrainer, juce::ResizableEdgeComponent::rightEdge)
{
    addAndMakeVisible (leftEdge);
    addAndMakeVisible (rightEdge);
}

void StepsLimiter::resized()
{
    leftEdge.setBounds (0, 0, edgeWidth, getHeight());
    rightEdge.setBounds (getWidth() - edgeWidth, 0, edgeWidth, getHeight());
}

bool StepsLimiter::hitTest (int x, int) { return x < edgeWidth || x >= getWidth() - edgeWidth; }

void StepsLimiter::setLeft (int x)
{
    const int right = getRight();
    // The width is clamped at 0, so with the right end at 100, setLeft (120) gives an empty frame
    // at 120, not a negative width.
    setBounds (x, getY(), juce::jmax (0, right - x), getHeight());
}

void StepsLimiter::setRight (int x) { setBounds (getX(), getY(), juce::jmax (0, x - getX()), getHeight()); }

void StepsLimiter::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    g.setColour (juce::Colour (0xFFF8CF54));
    // Draws vertical lines at both ends, with short top and bottom ticks once the frame is wider
    // than 2 pixels.
    g.fillRect (0, 0, 1, h);
    g.fillRect (w - 1, 0, 1, h);

    if (w > 2)
    {
        g.fillRect (1, 0, 3, 1);
        g.fillRect (1, h - 1, 3, 1);
        g.fillRect (w - 3, 0, 2, 1);
        g.fillRect (w - 3, h - 1, 2, 1);
    }
}

} // namespace quarn
