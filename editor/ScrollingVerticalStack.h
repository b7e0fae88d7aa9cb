#pragma once

#include "editor/VerticalStack.h"

namespace zu
{

/** A VerticalStack inside a viewport with a vertical scroll bar, for a list of
    rows taller than the space it is given. */
class ScrollingVerticalStack : public juce::Component
{
public:
    ScrollingVerticalStack();
    ~ScrollingVerticalStack() override;

    /** Adds c at index; with scrollToIt the view scrolls so that c is at its top. */
    void insertComponent (juce::Component* c, int index, bool scrollToIt);
    void removeComponent (juce::Component* c) { stack.removeComponent (c); }
    void removeAllComponents() { stack.removeAllComponents(); }
    void setComponents (const std::vector<juce::Component*>& list, bool keepAsHiddenChildren = false)
    {
        stack.setComponents (list, keepAsHiddenChildren);
    }
    /** Scrolls so that c (stacked) is at the top of the view. */
    void scrollTo (juce::Component* c);
    int getNumComponents() const noexcept { return stack.getNumComponents(); }

    juce::Viewport& getViewport() noexcept { return viewport; }
    VerticalStack& getStack() noexcept { return stack; }

    void resized() override;

private:
    juce::Viewport viewport;
    VerticalStack stack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollingVerticalStack)
};

} // namespace zu
