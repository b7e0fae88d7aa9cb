/*
 * An opaque meter bar that shows a level as a lit width. paint draws a pre-rendered gradient, then
 * covers the unlit part in dark grey. setLevel repaints only the columns that changed. Static
 * helpers turn a linear level into dB, dB into text, and dB into a pixel width on a power curve.
 */
#include "editor/LevelMeterBar.h"

#include <cmath>

namespace quarn
{

LevelMeterBar::LevelMeterBar()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void LevelMeterBar::setLevel (int pixels)
{
    if (pixels == level)
        return;
    // Only the columns between the old and the new lit width change.
    const auto from = juce::jmin (level, pixels), to = juce::jmax (level, pixels);
    level = pixels;
    repaint (from, 0, to - from, getHeight());
}

float LevelMeterBar::levelToDb (float l) noexcept
{
    // A NaN level, or one below floorLevel, reads as floorDb.
    if (!std::isfinite (l) || l < floorLevel)
        return floorDb;
    return 20.0f * std::log10 (l);
}

juce::String LevelMeterBar::dbText (float db)
{
    if (!std::isfinite (db) || db <= floorDb)
        return "-inf";
    // Between -10 and 10 the value gets one decimal, e.g. "-6.0dB". Outside that range it is
    // truncated toward zero, so 12.7 gives "12dB".
    if (db > -10.0f && db < 10.0f)
        return juce::String ((double)db, 1) + "dB";
    return juce::String ((int)juce::jmin (db, 1.0e6f)) + "dB";
}

int LevelMeterBar::litWidth (float db, int width) noexcept
{
    if (width <= 0 || !std::isfinite (db))
        return 0;
    const auto w = (double)width;
    const auto x = juce::jlimit (0.0, 1.0, ((double)juce::jmin (topDb, db) - floorDb) / ((double)topDb - floorDb));
    // The exponent makes half of the scale land at 24 pixels. With a width of 96 the exponent is
    // 2, and x 0.5 gives 96 × 0.25 = 24.
    const auto exponent = std::log10 (24.0 / w) / std::log10 (0.5);
    // A hair added before truncating keeps exact points (half-way: 24 pixels) from rounding down.
    return (int)(w * std::pow (x, exponent) + 1.0e-9);
}

void LevelMeterBar::resized()
{
    const auto w = (float)getWidth();
    // The gradient runs from colourLow at the left, through colourHigh at 90 %, to a fixed yellow
    // at the right edge.
    gradient = juce::ColourGradient (colourLow, 0.0f, 0.0f, juce::Colour (0xFFF8CF54), w, 0.0f, false);
    gradient.addColour (0.9, colourHigh);

    // A zero-sized bar keeps no image, and paint then draws only the grey cover.
    if (getWidth() <= 0 || getHeight() <= 0)
    {
        cachedImage = {};
        return;
    }

    // The gradient is rendered once per resize rather than on every paint.
    cachedImage = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false);
    juce::Graphics g (cachedImage);
    g.setGradientFill (gradient);
    g.fillAll();
}

void LevelMeterBar::paint (juce::Graphics& g)
{
    if (cachedImage.isValid())
        g.drawImage (cachedImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    g.setColour (juce::Colour (0xFF3E3E3E));
    // The lit width is level pixels from the left, and the rest of the bar is covered.
    g.fillRect (level, 0, juce::jmax (0, getWidth() - level), getHeight());
}

} // namespace quarn
