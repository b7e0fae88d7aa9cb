/*
 * A vertically dragged rotary slider that is its own look-and-feel and draws one strip frame
 * chosen from the slider position.
 */
#include "editor/FilmStripKnob.h"

namespace quarn
{

FilmStripKnob::FilmStripKnob()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    if (&getLookAndFeel() != this)
        setLookAndFeel (this);
}

FilmStripKnob::~FilmStripKnob() { setLookAndFeel (nullptr); }

void FilmStripKnob::setImageData (const void* data, int size)
{
    strip.setImageData (data, size, frameCount);
    repaint();
}

void FilmStripKnob::setImage (const juce::Image& image)
{
    strip.setImage (image, frameCount);
    repaint();
}

// The position is multiplied by 127 and truncated, so 0.5 gives 63.5, which becomes 63. Only a
// position of 1 reaches frame 127, and a NaN position fails the first test and gives frame 0.
size_t FilmStripKnob::frameForPosition (float sliderPos)
{
    // Truncates: every frame covers 1/127 of the travel, the last only the end.
    if (!(sliderPos > 0.0f))
        return 0;

    if (sliderPos >= 1.0f)
        return frameCount - 1;

    return (size_t)(sliderPos * (float)(frameCount - 1));
}

void FilmStripKnob::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                      float, juce::Slider&)
{
    strip.drawFrame (g, frameForPosition (sliderPos), { x, y, width, height });
}

} // namespace quarn
