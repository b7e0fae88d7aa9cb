#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** A linear horizontal fader drawn only as its thumb image (the track is in
    the background). The value range covers the component's width less a
    margin of 13 pixels at each end. It is its own look-and-feel. */
class HorizontalFader : public juce::Slider, public juce::LookAndFeel_V3
{
public:
    HorizontalFader();
    ~HorizontalFader() override;

    /** One picture, stretched into a square as high as the slider area. */
    void setThumbImage (const juce::Image& image);
    const juce::Image& getThumbImage() const { return thumbImage; }

    /** Where the thumb's left edge stands for the current value. */
    int getThumbX() const;

    double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;
    double valueToProportionOfLength (double value) override;
    double proportionOfLengthToValue (double proportion) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    bool snapToResetValue = false;

private:
    juce::Image thumbImage;
    float scale = 1.0f;

    double rangeLength() const;
    double marginProportion() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalFader)
};

} // namespace quarn
