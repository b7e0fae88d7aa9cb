/*
 * Paints the close cross as two 2-pixel diagonals inset one pixel from each corner, in a lighter
 * grey while highlighted.
 */
#include "editor/CloseButton.h"

namespace tolvane
{

CloseButton::CloseButton() : juce::Button ("close") {}

void CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();

    g.setColour (juce::Colour (highlighted ? 0xFF7D7D7Du : 0xFF6B6B6Bu));
    g.drawLine (1.0f, 1.0f, w - 1.0f, h - 1.0f, 2.0f);
    g.drawLine (1.0f, h - 1.0f, w - 1.0f, 1.0f, 2.0f);
}

} // namespace tolvane
