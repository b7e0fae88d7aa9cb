/*
 * Paints its own background, outline and caption as its own look-and-feel: the constructor
 * installs itself, the destructor detaches before the LookAndFeel_V4 base goes, and
 * drawButtonBackground draws everything from caption and fontHeight.
 */
#include "editor/TextButton.h"

#include "core/Constants.h"

namespace quarn
{

TextButton::TextButton() : juce::TextButton (juce::String())
{
    if (&getLookAndFeel() != this)
        setLookAndFeel (this);
}

TextButton::~TextButton() { setLookAndFeel (nullptr); }

void TextButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                       bool down)
{
    const auto bounds = juce::Rectangle<int> (0, 0, button.getWidth(), button.getHeight()).toFloat();

    // Hovered or pressed uses a less opaque black (alpha 0x96 against 0xE6), so the fill looks
    // lighter.
    g.setColour (juce::Colour (highlighted || down ? 0x96000000u : 0xE6000000u));
    g.fillRoundedRectangle (bounds, 3.0f);

    g.setColour (juce::Colour (0xFFDFDFDF).withAlpha ((juce::uint8)0x99));
    g.drawRoundedRectangle (bounds, 3.0f, 1.0f);

    g.setColour (juce::Colour (0xFFDFDFDF));
    // fontHeight 0 would draw at 0.1.
    g.setFont (bookFont().withHeight (juce::jlimit (0.1f, 10000.0f, (float)fontHeight)));
    g.drawText (caption, button.getLocalBounds(), juce::Justification::centred, true);
}

} // namespace quarn
