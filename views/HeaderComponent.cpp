/*
 * Draws each column of a table header by acting as the header's own look-and-feel: a black rounded
 * title box, a faint line under it, an optional sort triangle and the bold column name. The
 * triangle's width is taken from the space left for the name.
 */
#include "views/HeaderComponent.h"

#include "core/Constants.h"

namespace quarn
{

HeaderComponent::HeaderComponent() { setLookAndFeel (this); }

HeaderComponent::~HeaderComponent() { setLookAndFeel (nullptr); }

void HeaderComponent::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                             const juce::String& columnName, int, int width, int height, bool, bool,
                                             int columnFlags)
{
    g.setColour (juce::Colour (0xFF000000));
    g.fillRoundedRectangle (4.0f, 2.0f, (float)juce::jmax (0, width - 8), 14.0f, 3.0f);

    if (header.getWidth() > 10)
    {
        g.setColour (juce::Colour (0x99DFDFDF));
        g.drawHorizontalLine (18, 5.0f, (float)header.getWidth() - 5.0f);
    }

    // d is the width left for the name, and a sort triangle takes m = min(d, height / 2) from it:
    // a column 100 wide and 24 high leaves 92 - 12 = 80.
    auto d = width - 8;
    const auto forwards = (columnFlags & sortedForwards) != 0;

    if (forwards || (columnFlags & sortedBackwards) != 0)
    {
        const auto m = juce::jmin (d, height / 2);
        juce::Path triangle;
        triangle.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        g.setColour (juce::Colour (0xFFDFDFDF));
        g.fillPath (triangle,
                    triangle.getTransformToScaleToFit (
                        juce::Rectangle<float> ((float)(d - m + 6), 4.0f, (float)juce::jmax (0, m - 4), 10.0f), true));
        d -= m;
    }

    g.setColour (juce::Colour (0xFFDFDFDF));
    g.setFont (bookFont().withHeight (12.0f).boldened());
    g.drawText (columnName, juce::Rectangle<int> (9, 2, juce::jmax (0, d - 10), 14), juce::Justification::centredLeft,
                true);
}

} // namespace quarn
