/*
 * Holds one strip image and its frame count. The frame size is the image size divided along the
 * stacked axis. drawFrame cuts that frame out of the strip and scales it into the target area less
 * the insets. setImage always resets horizontal to false, so frames are read top to bottom.
 */
#include "editor/FilmStripImage.h"

namespace quarn
{

void FilmStripImage::setImageData (const void* data, int size, size_t newFrameCount)
{
    setImage (juce::ImageCache::getFromMemory (data, size), newFrameCount);
}

void FilmStripImage::setImage (const juce::Image& newImage, size_t newFrameCount)
{
    // Pixels already held are not reassigned.
    if (newImage.getPixelData() != image.getPixelData())
        image = newImage;

    frameCount = newFrameCount;
    horizontal = false;
}

int FilmStripImage::getFrameWidth() const
{
    if (!image.isValid() || frameCount == 0)
        return 0;

    // For example, a 32x4096 strip with 128 frames gives 32x32 frames.
    return horizontal ? image.getWidth() / (int)frameCount : image.getWidth();
}

int FilmStripImage::getFrameHeight() const
{
    if (!image.isValid() || frameCount == 0)
        return 0;

    return horizontal ? image.getHeight() : image.getHeight() / (int)frameCount;
}

void FilmStripImage::drawFrame (juce::Graphics& g, size_t frameIndex, juce::Rectangle<int> area) const
{
    const auto fw = getFrameWidth();
    const auto fh = getFrameHeight();

    // For example, an area of 0,0,40,40 with insets of 2 on every side gives a destination of
    // 2,2,36,36.
    const juce::Rectangle<int> destination (area.getX() + insets.getLeft(), area.getY() + insets.getTop(),
                                            area.getWidth() - insets.getLeftAndRight(),
                                            area.getHeight() - insets.getTopAndBottom());

    if (!image.isValid() || destination.getWidth() <= 0 || destination.getHeight() <= 0)
        return;

    // No work is done when the destination lies wholly outside the clip region.
    if (!g.getInternalContext().clipRegionIntersects (destination))
        return;

    // A frame at or past the end (or a strip without frames, or frames of no
    // size) shows nothing rather than a sliver of whatever lies below.
    if (frameIndex >= frameCount || fw <= 0 || fh <= 0)
        return;

    const auto index = (int)frameIndex;
    const auto source =
        horizontal ? juce::Rectangle<int> (index * fw, 0, fw, fh) : juce::Rectangle<int> (0, index * fh, fw, fh);

    const auto frame = image.getClippedImage (source);

    if (!frame.isValid())
        return;

    // The frame is scaled separately on each axis and moved to the destination's corner. A 32x32
    // frame drawn into 36x36 is scaled by 1.125 both ways.
    const auto transform =
        juce::AffineTransform ((float)destination.getWidth() / (float)fw, 0.0f, (float)destination.getX(), 0.0f,
                               (float)destination.getHeight() / (float)fh, (float)destination.getY());

    if (!g.getClipBounds().isEmpty())
        g.drawImageTransformed (frame, transform, false);
}

} // namespace quarn
