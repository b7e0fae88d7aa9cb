#include "editor/WholePixelCache.h"

#include "editor/WholePixels.h"

namespace quarn
{

WholePixelCache::WholePixelCache (juce::Component& o) : owner (o) {}

void WholePixelCache::paint (juce::Graphics& g)
{
    const auto k = wholePixelScale (g);
    const auto bounds = owner.getLocalBounds();

    if (k == 0 || bounds.isEmpty())
    {
        picture = {};
        scale = 0;
        valid = false;
        owner.paintEntireComponent (g, false);
        return;
    }

    if (k != scale || picture.getWidth() != bounds.getWidth() * k || picture.getHeight() != bounds.getHeight() * k)
    {
        picture = juce::Image (juce::Image::ARGB, bounds.getWidth() * k, bounds.getHeight() * k, true);
        scale = k;
        valid = false;
    }

    if (!valid)
    {
        picture.clear (picture.getBounds());
        juce::Graphics drawing (picture);
        drawing.addTransform (juce::AffineTransform::scale ((float)k));
        owner.paintEntireComponent (drawing, true);
        valid = true;
    }

    g.setOpacity (owner.getAlpha());
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / (float)k));
}

bool WholePixelCache::invalidateAll()
{
    valid = false;
    return true;
}

bool WholePixelCache::invalidate (const juce::Rectangle<int>&)
{
    valid = false;
    return true;
}

void WholePixelCache::releaseResources()
{
    // JUCE calls this for every component inside one that is hidden. The picture is small and stays
    // right: a repaint reaches it whenever the component itself is visible, and showing it repaints.
}

} // namespace quarn
