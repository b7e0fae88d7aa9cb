#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zu
{

/** Lays child components out from top to bottom, each at its own height and
    at the stack's inner width, and makes its own height their sum. It listens
    to its children, so a child that changes its height re-stacks the rest.
    The children belong to the caller, who removes them (or outlives them). */
class VerticalStack : public juce::Component, private juce::ComponentListener
{
public:
    VerticalStack() = default;
    ~VerticalStack() override;

    /** Adds c at index (0 to getNumComponents()). */
    void insertComponent (juce::Component* c, int index);
    /** Removes c as a child without deleting it; nothing when it is not stacked. */
    void removeComponent (juce::Component* c);
    void removeAllComponents();
    /** Makes list the stacked components, in that order: removes those not in it (or, with
        keepAsHiddenChildren, only hides them, so that they can come back without being added
        again), adds the new ones and lays out once, however many change. */
    void setComponents (const std::vector<juce::Component*>& list, bool keepAsHiddenChildren = false);
    int getNumComponents() const noexcept { return (int)components.size(); }
    juce::Component* getComponent (int index) const noexcept;

    void layOut();

    void resized() override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    int innerWidth() const noexcept { return getWidth() - insets.getLeftAndRight(); }

    std::vector<juce::Component*> components;
    juce::BorderSize<int> insets;
    int gap = 0;
    int lastWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerticalStack)
};

} // namespace zu
