#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** A number shown as text, changed by dragging up and down or typed after a
    double-click (at most 5 characters of digits, "-" and "."). It is its own
    look-and-feel and draws nothing but its label. */
class NumberBox : public juce::Slider, public juce::LookAndFeel_V4, public juce::Label::Listener
{
public:
    NumberBox();
    ~NumberBox() override;

    /** Refreshes the text from the value and the display settings below. */
    void valueChanged() override;

    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void labelTextChanged (juce::Label* label) override;

    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}

    juce::Label& getLabel() { return label; }

    juce::Label label;
    int decimals = 0;
    bool showPlus = false;
    float factor = 1.0f;
    juce::String suffix;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberBox)
};

} // namespace quarn
