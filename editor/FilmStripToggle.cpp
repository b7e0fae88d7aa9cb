#include "editor/FilmStripToggle.h"

namespace quarn
{

FilmStripToggle::FilmStripToggle() : juce::ToggleButton (juce::String()) {}

void FilmStripToggle::setImageData (const void* data, int size)
{
    strip.setImageData (data, size, frameCount);
    repaint();
}

void FilmStripToggle::setImage (const juce::Image& image)
{
    strip.setImage (image, frameCount);
    repaint();
}

size_t FilmStripToggle::frameFor (bool highlighted, bool down) const
{
    const auto on = getToggleState();

    if (down)
        return leftButtonDown ? 2 : (on ? 3 : 0); // a key holding it shows its state

    if (highlighted && !on)
        return 1;

    return on ? 3 : 0;
}

void FilmStripToggle::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
    {
        leftButtonDown = false;
        // The click's focus change has already shown the button pressed;
        // another button than the left one leaves it as it was, under the mouse.
        setState (juce::Button::buttonOver);
        return;
    }

    leftButtonDown = true;
    juce::Button::mouseDown (e);
}

void FilmStripToggle::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        juce::Button::mouseDrag (e);
}

void FilmStripToggle::mouseUp (const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;

    // Released: a later hold by the keyboard shows the on/off frame.
    leftButtonDown = false;
    juce::Button::mouseUp (e);
}

void FilmStripToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    strip.drawFrame (g, frameFor (highlighted, down), getLocalBounds());
}

} // namespace quarn
