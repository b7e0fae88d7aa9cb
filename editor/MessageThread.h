#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace quarn
{

/** Runs work for a component on the message thread: at once when called
    there, otherwise posted, and then dropped if the component has gone. Model
    notifications that may arrive on another thread (a state restored by the
    host there) reach the views through this. */
template <typename ComponentType, typename Work>
void callOnMessageThread (ComponentType& component, Work&& work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        work (component);
        return;
    }

    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<ComponentType> (&component), work = std::forward<Work> (work)]() mutable
        {
            if (auto* c = safe.getComponent())
                work (*c);
        });
}

} // namespace quarn
