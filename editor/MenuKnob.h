#pragma once

#include "editor/FilmStripKnob.h"

namespace quarn
{

/** A film-strip knob whose right button opens a menu instead of turning it:
    a gesture that starts with the popup-menu button never changes the value. */
class MenuKnob : public FilmStripKnob
{
public:
    MenuKnob() = default;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

protected:
    /** Opens the knob's menu; the menu must be shown asynchronously. */
    virtual void showMenu() = 0;

private:
    bool menuGesture = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuKnob)
};

} // namespace quarn
