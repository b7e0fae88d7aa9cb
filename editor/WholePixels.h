#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quarn
{

/** The whole number of device pixels (1 to 4) to a point in g, or 0 when it draws at any other scale.
    At a whole scale a picture made at that scale and drawn at a whole point lands on whole pixels:
    it is copied, not resampled, and looks the same as drawing its content there. */
int wholePixelScale (juce::Graphics& g);

} // namespace quarn
