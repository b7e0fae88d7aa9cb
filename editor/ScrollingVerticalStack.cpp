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
    if (c != nullptr && c->getParentComponent() == &stack && viewport.getViewedComponent() != nullptr)
        viewport.setViewPosition (c->getPosition());
}

void ScrollingVerticalStack::resized()
{
    viewport.setBounds (getLocalBounds());
    stack.setSize (viewport.getMaximumVisibleWidth(), stack.getHeight());
}

} // namespace zu
