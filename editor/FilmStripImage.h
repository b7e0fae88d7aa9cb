#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace quarn
{

/** One PNG strip holding every picture ("frame") of a control, the frames
    stacked top to bottom; draws one frame at a time, stretched into an area. */
class FilmStripImage
{
public:
    /** Takes the strip from the image cache keyed by the data's address, so a
        resource is decoded once and shared by every control that binds it. */
    void setImageData (const void* data, int size, size_t frameCount);

    /** Rebinding the pixels already held only changes the frame count. */
    void setImage (const juce::Image& image, size_t frameCount);

    /** Space left free inside the area a frame is drawn into; the owner repaints. */
    void setInsets (juce::BorderSize<int> newInsets) { insets = newInsets; }
    juce::BorderSize<int> getInsets() const { return insets; }

    int getFrameWidth() const;
    int getFrameHeight() const;
    size_t getFrameCount() const { return frameCount; }
    const juce::Image& getImage() const { return image; }

    /** Draws frame frameIndex stretched into area less the insets. No image, no
        frames, a frame past the end or an area without room draw nothing. */
    void drawFrame (juce::Graphics& g, size_t frameIndex, juce::Rectangle<int> area) const;

private:
    juce::Image image;
    size_t frameCount = 0;
    bool horizontal = false;
    juce::BorderSize<int> insets;
};

} // namespace quarn
