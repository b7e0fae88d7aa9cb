#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quarn
{

/** The two-line value tooltip shown under a control while it is dragged: a
    title over the value. The value can be typed (at most 10 characters of
    digits, "." and "-"), and what is typed is handed to onValueEntered. */
class EditableTooltip : public juce::Component, public juce::Label::Listener
{
public:
    EditableTooltip();
    ~EditableTooltip() override;

    /** Shows the title (in upper case) over the value text, for target. */
    void show (const juce::String& title, const juce::String& valueText, juce::Slider* target,
               const juce::NormalisableRange<float>& displayRange);

    /** Opens the value for typing, the whole text selected. */
    void showValueEditor();

    /** Sets up a text editor opened on a tooltip's value for typing a number. */
    static void prepareValueEditor (juce::TextEditor& editor);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void labelTextChanged (juce::Label* label) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    juce::Label& getTitleLabel() { return titleLabel; }
    juce::Label& getValueLabel() { return valueLabel; }
    juce::Slider* getTarget() const { return target; }
    const juce::NormalisableRange<float>& getDisplayRange() const { return displayRange; }

    std::function<void (float typedValue, juce::Slider* target, const juce::NormalisableRange<float>& displayRange)>
        onValueEntered;

private:
    juce::Label titleLabel;
    juce::Label valueLabel;
    juce::Slider* target = nullptr;
    juce::NormalisableRange<float> displayRange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableTooltip)
};

} // namespace quarn
