#pragma once

#include "views/StepNumbers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace quarn
{

/** The strip of step numbers under one steps row, on black.

    At a whole pixel scale the strip is kept as a picture: a paint redraws into it only the numbers
    whose colour changed since the last paint (the play position moves two) and copies it to the
    screen, instead of filling an edge table for every glyph of every number. At any other scale the
    numbers are drawn straight to the screen. */
class StepNumberStrip
{
public:
    /** The colour of each step's number; a transparent colour leaves the number out. */
    using Colours = std::array<juce::Colour, stepGrid::numSteps>;

    /** Draws the strip with its top at top: over black, or, where g draws whole pixels, black
        included (then the caller need not fill getBounds). */
    void draw (juce::Graphics& g, const Colours& colours, int top);
    /** Whether draw fills the strip's area, black under its numbers. */
    static bool fillsItsBounds (juce::Graphics& g);
    /** The area of the strip with its top at top. */
    static juce::Rectangle<int> getBounds (int top);

private:
    void update (const Colours& colours);

    juce::SharedResourcePointer<StepNumbers> numbers;
    juce::Image picture; // the strip at `scale` pixels to a point
    int scale = 0;
    Colours shown{}; // what the picture holds
};

} // namespace quarn
