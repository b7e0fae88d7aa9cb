#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** A click area that draws nothing but its caption (none by default),
    centred, on up to two lines. It is its own look-and-feel. */
class EmptyButton : public juce::TextButton, public juce::LookAndFeel_V4
{
public:
    EmptyButton();
    ~EmptyButton() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour, bool highlighted,
                               bool down) override;

    juce::String caption;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmptyButton)
};

} // namespace quarn
