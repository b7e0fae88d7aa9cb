#pragma once

#include "editor/FilmStripImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** A rotary knob dragged vertically, drawn as frame int(position x 127) of a
    128-frame strip. It is its own look-and-feel. */
class FilmStripKnob : public juce::Slider, public juce::LookAndFeel_V3
{
public:
    static constexpr size_t frameCount = 128;

    FilmStripKnob();
    ~FilmStripKnob() override;

    void setImageData (const void* data, int size);
    void setImage (const juce::Image& image);

    /** The frame shown for a position 0..1 along the knob's travel. */
    static size_t frameForPosition (float sliderPos);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    const FilmStripImage& getStrip() const { return strip; }

protected:
    FilmStripImage strip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripKnob)
};

} // namespace quarn
