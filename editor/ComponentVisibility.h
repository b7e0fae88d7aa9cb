#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** Whether a component is shown in a window: it and every one of its parents
    are visible, and the outermost is on the desktop. Unlike
    juce::Component::isShowing it asks the window system nothing (on X11 that
    is a round trip to the server per call), so a timer may ask it for many
    components on every tick; a minimised window counts as shown. */
inline bool isShownInWindow (const juce::Component& component) noexcept
{
    const auto* c = &component;
    for (; c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;

    return c->isVisible() && c->isOnDesktop();
}

} // namespace quarn
