/*
 * Draws the 32 step numbers under a steps row. When the Graphics context maps to whole pixels
 * (wholePixelScale gives a nonzero k), it keeps an RGB picture at k pixels per point, redraws into
 * it only the columns whose colour differs from `shown`, then copies it to the screen. At any
 * other scale it draws each visible number straight to the screen and drops the picture.
 * `picture`, `scale` and `shown` change together: a new picture starts all black, so `shown` is
 * reset to transparent to match it.
 */
#include "views/StepNumberStrip.h"

#include "editor/WholePixels.h"

#include <cmath>

namespace quarn
{

namespace
{
// 32 × 14.85 = 475.2 points, rounded up to 476 so the last column's number is not cut.
const int stripWidth = (int)std::ceil ((float)stepGrid::numSteps * stepGrid::columnPitch);
} // namespace

juce::Rectangle<int> StepNumberStrip::getBounds (int top)
{
    return { 0, top, stripWidth, stepGrid::numberStripHeight };
}

bool StepNumberStrip::fillsItsBounds (juce::Graphics& g) { return wholePixelScale (g) != 0; }

void StepNumberStrip::draw (juce::Graphics& g, const Colours& colours, int top)
{
    const auto k = wholePixelScale (g);
    if (k == 0)
    {
        picture = {};
        // A scale of 0 never equals a whole-pixel k, so the next whole-pixel paint builds a fresh
        // picture.
        scale = 0;
        for (int i = 0; i < stepGrid::numSteps; ++i)
            if (!colours[(size_t)i].isTransparent())
                numbers->draw (g, i, colours[(size_t)i], (float)top);
        return;
    }

    if (k != scale || picture.isNull())
    {
        picture = juce::Image (juce::Image::RGB, stripWidth * k, stepGrid::numberStripHeight * k, true); // black
        scale = k;
        // Transparent matches the black picture, so update redraws only the columns that have a
        // visible colour.
        shown.fill (juce::Colours::transparentBlack);
    }

    update (colours);

    // Whole pixels on both sides, so the picture is copied rather than resampled.
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / (float)k).translated (0.0f, (float)top));
}

void StepNumberStrip::update (const Colours& colours)
{
    if (colours == shown)
        return;

    juce::Graphics strip (picture);
    const auto k = (float)scale;
    for (int i = 0; i < stepGrid::numSteps; ++i)
    {
        if (colours[(size_t)i] == shown[(size_t)i])
            continue;

        // A number's glyphs stay inside its column, up to the next column's left edge.
        const auto left = (int)std::floor ((float)i * stepGrid::columnPitch * k);
        const auto right = i + 1 < stepGrid::numSteps ? (int)std::floor ((float)(i + 1) * stepGrid::columnPitch * k)
                                                      : picture.getWidth();
        juce::Graphics::ScopedSaveState state (strip);
        // The clip keeps the black fill from wiping the neighbouring numbers.
        strip.reduceClipRegion (left, 0, right - left, picture.getHeight());
        strip.fillAll (juce::Colours::black);

        if (!colours[(size_t)i].isTransparent())
        {
            strip.addTransform (juce::AffineTransform::scale (k));
            numbers->draw (strip, i, colours[(size_t)i], 0.0f);
        }
        shown[(size_t)i] = colours[(size_t)i];
    }
}

} // namespace quarn
