#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** A dark rounded button with a light outline and a centred caption; hovered
    and pressed look the same, a little lighter. It is its own look-and-feel. */
class TextButton : public juce::TextButton, public juce::LookAndFeel_V4
{
public:
    TextButton();
    ~TextButton() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour, bool highlighted,
                               bool down) override;

    juce::String caption;
    int fontHeight = 12;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButton)
};

} // namespace quarn
