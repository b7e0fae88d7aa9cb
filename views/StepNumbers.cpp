/*
 * Lays out the numbers 1 to 32 once, each centred in its cell at strip-relative coordinates, so
 * drawing one needs only a colour and a vertical offset.
 */
#include "views/StepNumbers.h"

#include "core/Constants.h"

namespace quarn
{

StepNumbers::StepNumbers()
{
    const auto numberFont = bookFont().withHeight (8.0f);
    for (int i = 0; i < stepGrid::numSteps; ++i)
    {
        const auto cell = stepGrid::numberCell (i);
        auto& number = glyphs[(size_t)i];
        // The line is curtailed to the cell's width, so a number never spills into the next
        // column.
        number.addCurtailedLineOfText (numberFont, juce::String (i + 1), 0.0f, 0.0f, cell.getWidth(), false);
        number.justifyGlyphs (0, number.getNumGlyphs(), cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight(),
                              juce::Justification::centred);
    }
}

void StepNumbers::draw (juce::Graphics& g, int step, juce::Colour colour, float top) const
{
    // Steps outside 0..31 draw nothing.
    if (!juce::isPositiveAndBelow (step, stepGrid::numSteps))
        return;

    g.setColour (colour);
    glyphs[(size_t)step].draw (g, juce::AffineTransform::translation (0.0f, top));
}

} // namespace quarn
