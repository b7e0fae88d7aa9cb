/*
 * A horizontal slider that is its own look-and-feel. Its value-to-proportion mappings keep a
 * margin of 13×scale pixels at each end of the travel. snapValue pulls values near the
 * double-click value onto it. The slider itself is drawn only as a square thumb image.
 */
#include "editor/HorizontalFader.h"

#include <cmath>

namespace quarn
{

HorizontalFader::HorizontalFader()
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    juce::Slider::setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

    if (&getLookAndFeel() != this)
        setLookAndFeel (this);
}

HorizontalFader::~HorizontalFader() { setLookAndFeel (nullptr); }

void HorizontalFader::setThumbImage (const juce::Image& image)
{
    thumbImage = image;
    repaint();
}

double HorizontalFader::rangeLength() const
{
    const auto start = getMinimum();
    // jmax makes an inverted range count as empty.
    return juce::jmax (getMaximum(), start) - start;
}

double HorizontalFader::marginProportion() const
{
    const auto w = getWidth();
    // For example, width 260 at scale 1 gives a margin proportion of 0.05.
    return w > 0 ? 13.0 * (double)scale / (double)w : 0.0;
}

double HorizontalFader::valueToProportionOfLength (double value)
{
    const auto len = rangeLength();

    if (!(len > 0.0))
        return marginProportion() < 0.5 ? marginProportion() : 0.0;

    const auto margin = marginProportion();
    // For example, a range of 0 to 1 with a margin of 0.05 maps 0 to 0.05, 0.5 to 0.5 and 1 to
    // 0.95.
    const auto p = (value - getMinimum()) / len * (1.0 - 2.0 * margin) + margin;
    return juce::jlimit (0.0, 1.0, std::isfinite (p) ? p : 0.0);
}

double HorizontalFader::proportionOfLengthToValue (double proportion)
{
    const auto start = getMinimum();
    const auto len = rangeLength();
    const auto margin = marginProportion();
    const auto span = 1.0 - 2.0 * margin;

    // The span is at or below zero when the margin is half the width or more, for example a width
    // of 26 pixels at scale 1.
    if (!(span > 0.0))
        return start;

    const auto q = (proportion - margin) / span;

    if (q < 0.0)
        return start;

    if (q > 1.0)
        return start + len;

    return start + len * q;
}

double HorizontalFader::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    const auto reset = getDoubleClickReturnValue();

    // Snaps within 3.75 % of the range. For a range of 0 to 100 with reset 50, the value 46.5
    // snaps to 50 because 3.75 > 3.5.
    if (snapToResetValue && rangeLength() * 0.0375 > std::abs (attemptedValue - reset))
        return reset;

    return attemptedValue;
}

int HorizontalFader::getThumbX() const
{
    const auto len = rangeLength();

    if (!(len > 0.0))
        return 0;

    // The thumb's left edge travels over the width less 40×scale. For example, a width of 240 at
    // scale 1 places a mid-range value at x 100.
    const auto x = (getValue() - getMinimum()) / len * ((double)getWidth() - 40.0 * (double)scale);
    return std::isfinite (x) ? (int)std::lround (x) : 0;
}

void HorizontalFader::drawLinearSlider (juce::Graphics& g, int, int, int, int height, float, float, float,
                                        juce::Slider::SliderStyle, juce::Slider&)
{
    if (!thumbImage.isValid() || height <= 0)
        return;

    // The thumb is drawn as a square as high as the slider.
    g.drawImageWithin (thumbImage, getThumbX(), 0, height, height, juce::RectanglePlacement::stretchToFit);
}

} // namespace quarn
