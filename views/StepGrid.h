#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace quarn
{

/** The geometry of a steps row (32 columns of bars over a strip of step
    numbers) and the arithmetic of its mouse edits, free of any component. */
namespace stepGrid
{

constexpr int numSteps = 32;
constexpr float columnPitch = 14.85f;
constexpr float barWidth = 13.85f;
constexpr int numberStripHeight = 13;
/** A vertical drag of one pixel moves every value by this much. */
constexpr float shiftPerPixel = 0.0015f;

/** The cell of step's number in the number strip, from the strip's top left corner. */
inline juce::Rectangle<float> numberCell (int step) noexcept
{
    return { (float)step * columnPitch, 0.0f, barWidth, (float)numberStripHeight };
}

/** The column under an x position: int(x / pitch), truncated toward zero. */
int columnAt (float x) noexcept;
/** The same column kept inside 0..31. */
int clampedColumnAt (float x) noexcept;
/** The height of the bar area of a row of the given height. */
inline float barHeight (float rowHeight) noexcept { return rowHeight - (float)numberStripHeight; }

/** The value drawn at y in a bar area of the given height (clamped to the lane's
    range). The bar height must be greater than zero. */
float valueAtY (float y, float barAreaHeight, bool bipolar) noexcept;

struct StepValue
{
    int step;
    float value;
    bool operator== (const StepValue& o) const noexcept { return step == o.step && value == o.value; }
};

/** The steps and values that a stroke from a to b draws: one per column from
    the left point's column to the right point's, the last one included, each
    with the stroke's height at that column. Nothing when the bar height is 0
    or less. */
std::vector<StepValue> valuesAlongStroke (juce::Point<float> a, juce::Point<float> b, float barAreaHeight,
                                          bool bipolar);

/** A value of a shift gesture: the saved value raised by the drag upward
    (pixels, positive when the mouse moved down), kept within the range. */
float shiftedValue (float saved, int pixelsDown, bool bipolar) noexcept;

/** The range that a frame dragged to (x, width) stands for: start and length,
    at least one step long, with the edge that is not dragged holding. */
struct Range
{
    int offset, length;
};
Range rangeForFrame (int x, int width, bool draggingLeft, bool draggingRight) noexcept;

/** The left and right pixel of the frame of a range. */
int frameLeft (int offset) noexcept;
int frameRight (int offset, int length) noexcept;

} // namespace stepGrid
} // namespace quarn
