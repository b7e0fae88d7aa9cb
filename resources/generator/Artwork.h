#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace artwork
{

/** One image of the skin: its file name, its size at 100 % and the number of
    frames stacked in it, and the painter of one frame in 100 % coordinates. */
struct ImageSpec
{
    juce::String name; // file name without size suffix and extension
    int width = 0;     // at 100 %
    int height = 0;    // at 100 %, of the whole strip
    int frames = 1;
    bool opaque = false;  // written without an alpha channel
    bool twoSizes = true; // false: only the 100 % picture, named without suffix
    int height200 = 0;    // height of the 200 % picture when it is not exactly twice
    std::function<void (juce::Graphics&, int frame)> paintFrame;
};

void setFonts (juce::Typeface::Ptr book, juce::Typeface::Ptr bold);

std::vector<ImageSpec> allImages();

/** Draws one spec at a pixel scale: 1 or 2 (every frame redrawn from paths). */
juce::Image render (const ImageSpec& spec, int pixelScale);

} // namespace artwork
