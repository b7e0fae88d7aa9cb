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

void VerticalStack::setComponents (const std::vector<juce::Component*>& list, bool keepAsHiddenChildren)
{
    if (list == components)
        return;

    // Hidden meanwhile: JUCE asks the window system whether the window is minimised for every
    // child of a showing component that is added, removed or moved, one round trip each.
    const bool wasVisible = isVisible();
    setVisible (false);

    for (auto* c : components)
        if (std::find (list.begin(), list.end(), c) == list.end())
        {
            c->removeComponentListener (this);
            if (keepAsHiddenChildren)
                c->setVisible (false);
            else
                removeChildComponent (c);
        }

    const auto previous = components;
    components.clear();

    for (auto* c : list)
    {
        if (c == nullptr || std::find (components.begin(), components.end(), c) != components.end())
            continue;

        if (std::find (previous.begin(), previous.end(), c) == previous.end())
        {
            // Sized and placed before it is shown, so that showing it costs one repaint.
            c->setBounds (insets.getLeft(), c->getY(), innerWidth(), c->getHeight());
            addAndMakeVisible (c);
            c->addComponentListener (this);
        }

        components.push_back (c);
    }

    layOut();
    setVisible (wasVisible);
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
