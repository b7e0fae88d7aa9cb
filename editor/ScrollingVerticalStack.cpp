#include "editor/ScrollingVerticalStack.h"

namespace zu
{

ScrollingVerticalStack::ScrollingVerticalStack()
{
    viewport.getVerticalScrollBar().setAutoHide (false);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setViewedComponent (&stack, false);
    addAndMakeVisible (viewport);
}

ScrollingVerticalStack::~ScrollingVerticalStack()
{
    // The stack is a member: the viewport must not hold it once it is gone.
    viewport.setViewedComponent (nullptr, false);
}

void ScrollingVerticalStack::insertComponent (juce::Component* c, int index, bool scrollToIt)
{
    stack.insertComponent (c, index);
    if (scrollToIt)
        scrollTo (c);
}

void ScrollingVerticalStack::scrollTo (juce::Component* c)
{
    if (c == nullptr || c->getParentComponent() != &stack || viewport.getViewedComponent() == nullptr)
        return;

    // Where the viewport will put it: as far as the stack reaches.
    const auto top = juce::jlimit (0, juce::jmax (0, stack.getHeight() - viewport.getViewHeight()), c->getY());
    if (top == viewport.getViewPositionY() && viewport.getViewPositionX() == 0)
        return;

    // Moved while hidden: JUCE asks the window system whether the window is minimised when a showing
    // component moves, a round trip to it. The whole view repaints either way.
    const bool wasVisible = stack.isVisible();
    stack.setVisible (false);
    viewport.setViewPosition (0, top);
    stack.setVisible (wasVisible);
}

void ScrollingVerticalStack::resized()
{
    viewport.setBounds (getLocalBounds());
    stack.setSize (viewport.getMaximumVisibleWidth(), stack.getHeight());
}

} // namespace zu
