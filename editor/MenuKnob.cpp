/*
 * Routes the mouse so that a gesture beginning with the popup-menu button opens showMenu and never
 * reaches the knob. menuGesture is set on press, blocks drag and release, and is cleared on
 * release.
 */
#include "editor/MenuKnob.h"

namespace quarn
{

void MenuKnob::mouseDown (const juce::MouseEvent& e)
{
    menuGesture = e.mods.isPopupMenu();

    if (menuGesture)
        showMenu();
    else
        FilmStripKnob::mouseDown (e);
}

void MenuKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (!menuGesture)
        FilmStripKnob::mouseDrag (e);
}

void MenuKnob::mouseUp (const juce::MouseEvent& e)
{
    if (!menuGesture)
        FilmStripKnob::mouseUp (e);

    menuGesture = false;
}

void MenuKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        FilmStripKnob::mouseDoubleClick (e);
}

} // namespace quarn
