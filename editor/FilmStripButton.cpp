/*
 * A button drawn from a FilmStripImage. Each setter rebinds the strip and repaints.
 */
#include "editor/FilmStripButton.h"

namespace quarn
{

FilmStripButton::FilmStripButton() : juce::Button (juce::String()) {}

void FilmStripButton::setImageData (const void* data, int size)
{
    strip.setImageData (data, size, frameCount);
    repaint();
}

void FilmStripButton::setImage (const juce::Image& image)
{
    strip.setImage (image, frameCount);
    repaint();
}

void FilmStripButton::setImageInsets (juce::BorderSize<int> insets)
{
    strip.setInsets (insets);
    repaint();
}

size_t FilmStripButton::frameFor (bool highlighted, bool down) const
{
    // A disabled button always shows frame 0, whatever the mouse does. Otherwise pressed (frame 2)
    // takes priority over hover (frame 1).
    if (!isEnabled())
        return 0;

    return down ? 2 : (highlighted ? 1 : 0);
}

void FilmStripButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    strip.drawFrame (g, frameFor (highlighted, down), getLocalBounds());
}

} // namespace quarn
