#include "views/StepGrid.h"

#include <cmath>

namespace quarn::stepGrid
{

int columnAt (float x) noexcept
{
    const float c = x / columnPitch;
    // Far outside the row a column is still an int, never undefined.
    return std::isfinite (c) ? (int)juce::jlimit (-1.0e6f, 1.0e6f, c) : -1;
}

int clampedColumnAt (float x) noexcept { return juce::jlimit (0, numSteps - 1, columnAt (x)); }

float valueAtY (float y, float barAreaHeight, bool bipolar) noexcept
{
    const float f = y / barAreaHeight;
    const float v = bipolar ? 2.0f * (1.0f - f) - 1.0f : 1.0f - f;
    return juce::jlimit (bipolar ? -1.0f : 0.0f, 1.0f, v);
}

std::vector<StepValue> valuesAlongStroke (juce::Point<float> a, juce::Point<float> b, float barAreaHeight, bool bipolar)
{
    std::vector<StepValue> result;

    if (!(barAreaHeight > 0.0f) || !a.isFinite() || !b.isFinite())
        return result;

    // Ordered by x; at equal x the stroke's end counts as the left point, so a
    // vertical drag within one column sets the height the mouse is at.
    const auto left = a.x < b.x ? a : b;
    const auto right = a.x < b.x ? b : a;
    const auto heightAt = [&] (float x)
    { return right.x == left.x ? left.y : left.y + (x - left.x) / (right.x - left.x) * (right.y - left.y); };

    // Each pitch moves exactly one column on; counting columns instead of
    // dividing an accumulated x keeps rounding from skipping or repeating one.
    const auto columnOf = [] (float x) { return (int)juce::jlimit (-1.0e6f, 1.0e6f, std::floor (x / columnPitch)); };
    const int firstStep = columnOf (left.x);
    int lastStep = -1;
    for (int step = juce::jmax (0, firstStep); step < numSteps; ++step)
    {
        const float x = left.x + (float)(step - firstStep) * columnPitch;
        if (!(x <= right.x))
            break;

        result.push_back ({ step, valueAtY (heightAt (x), barAreaHeight, bipolar) });
        lastStep = step;
    }

    // Stepping by whole columns from the left point can stop short of the
    // right point's column; the stroke still ends there.
    const int endStep = columnOf (right.x);
    if (endStep != lastStep && endStep >= 0 && endStep < numSteps)
        result.push_back ({ endStep, valueAtY (right.y, barAreaHeight, bipolar) });

    return result;
}

float shiftedValue (float saved, int pixelsDown, bool bipolar) noexcept
{
    return juce::jlimit (bipolar ? -1.0f : 0.0f, 1.0f, saved - (float)pixelsDown * shiftPerPixel);
}

Range rangeForFrame (int x, int width, bool draggingLeft, bool draggingRight) noexcept
{
    int start = juce::jmax (0, juce::roundToInt ((float)x / columnPitch));
    int end = juce::jmin (numSteps, juce::roundToInt ((float)(x + width) / columnPitch));

    if (draggingLeft)
        start = juce::jmin (start, end - 1);
    if (draggingRight)
        end = juce::jmax (end, start + 1);

    // Whatever the frame says, the range stays a valid lane range.
    start = juce::jlimit (0, numSteps - 1, start);
    end = juce::jlimit (start + 1, numSteps, end);
    return { start, end - start };
}

int frameLeft (int offset) noexcept { return (int)((float)offset * columnPitch); }

int frameRight (int offset, int length) noexcept { return (int)((float)(offset + length) * columnPitch + 1.0f); }

} // namespace quarn::stepGrid
