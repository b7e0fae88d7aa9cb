/*
 * A text button that acts as its own look-and-feel and paints nothing but its caption.
 */
#include "editor/EmptyButton.h"

namespace quarn
{

EmptyButton::EmptyButton() : juce::TextButton (juce::String())
{
    if (&getLookAndFeel() != this)
        setLookAndFeel (this);
}

// The look-and-feel is detached before the base classes are destroyed.
EmptyButton::~EmptyButton() { setLookAndFeel (nullptr); }

void EmptyButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    if (caption.isEmpty())
        return;

    g.setColour (juce::Colour (0xFFF8CF54));
    g.drawFittedText (caption, 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, 2);
}

} // namespace quarn
