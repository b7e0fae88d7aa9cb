#pragma once

#include "views/StepGrid.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace quarn
{

/** The numbers 1 to 32 in the strip under a steps row, laid out once in their cells and shared by
    every row (hold it with a juce::SharedResourcePointer, on the message thread). */
class StepNumbers
{
public:
    StepNumbers();

    /** Draws the number of step (0 to 31) in its cell of a strip whose top is at top. */
    void draw (juce::Graphics& g, int step, juce::Colour colour, float top) const;

private:
    std::array<juce::GlyphArrangement, stepGrid::numSteps> glyphs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepNumbers)
};

} // namespace quarn
