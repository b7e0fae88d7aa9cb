/*
 * Builds the popup menu options used across the editor, tying each menu to its opening component
 * and a screen area to open at.
 */
#include "editor/PopupMenuOptions.h"

namespace quarn
{

juce::PopupMenu::Options menuOptionsFor (juce::Component& opener, juce::Rectangle<int> screenArea)
{
    return juce::PopupMenu::Options().withTargetComponent (&opener).withTargetScreenArea (screenArea);
}

juce::PopupMenu::Options menuOptionsFor (juce::Component& opener)
{
    return menuOptionsFor (opener, opener.getScreenBounds());
}

juce::PopupMenu::Options menuOptionsAtMouse (juce::Component& opener)
{
    // A zero-size rectangle placed at the pointer, so the menu opens at that point.
    return menuOptionsFor (opener, juce::Rectangle<int>().withPosition (juce::Desktop::getMousePosition()));
}

} // namespace quarn
