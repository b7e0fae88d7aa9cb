#include "editor/VerticalStack.h"

#include <algorithm>

namespace zu
{

VerticalStack::~VerticalStack()
{
    for (auto* c : components)
        c->removeComponentListener (this);
}

void VerticalStack::insertComponent (juce::Component* c, int index)
{
    jassert (c != nullptr && index >= 0 && index <= getNumComponents());
    if (c == nullptr)
        return;
    index = juce::jlimit (0, getNumComponents(), index);

    c->setSize (innerWidth(), c->getHeight());
    addAndMakeVisible (c);
    components.insert (components.begin() + index, c);
    c->addComponentListener (this);
    layOut();
}

void VerticalStack::removeComponent (juce::Component* c)
{
    const auto found = std::find (components.begin(), components.end(), c);
    if (found == components.end())
        return;

    removeChildComponent (c);
    c->removeComponentListener (this);
    components.erase (found);
    layOut();
}

void VerticalStack::removeAllComponents()
{
    while (!components.empty())
        removeComponent (components.front());
}

juce::Component* VerticalStack::getComponent (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumComponents()) ? components[(size_t)index] : nullptr;
}

void VerticalStack::layOut()
{
    int y = insets.getTop();
    for (auto* c : components)
    {
        // A child moved here reports back through componentMovedOrResized as
        // a move only, which lays nothing out again.
        c->setBounds (insets.getLeft(), y, c->getWidth(), c->getHeight());
        y += c->getHeight() + gap;
    }
    setSize (getWidth(), juce::jmax (0, insets.getBottom() + y - gap));
}

void VerticalStack::resized()
{
    if (getWidth() == lastWidth)
        return;
    for (auto* c : components)
        c->setSize (innerWidth(), c->getHeight());
    lastWidth = getWidth();
}

void VerticalStack::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        layOut();
}

} // namespace zu
