#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** The options with which every popup menu of the editor and its views is
    shown. The menu is attached to the component that opens it, so it is
    drawn at that component's scale (the host's scale times the GUI scale,
    both of which reach the editor as its transform), and it closes when that
    component goes. */
juce::PopupMenu::Options menuOptionsFor (juce::Component& opener, juce::Rectangle<int> screenArea);

/** The menu opens at the opener's bounds on the screen. */
juce::PopupMenu::Options menuOptionsFor (juce::Component& opener);

/** The menu opens at the mouse pointer. */
juce::PopupMenu::Options menuOptionsAtMouse (juce::Component& opener);

} // namespace quarn
