/*
 * Shows a control's title and value in two stacked labels and lets the value be typed over. show
 * records the slider and display range that labelTextChanged later hands, with the typed number,
 * to onValueEntered; closing the editor hides the whole tooltip. The value label ignores mouse
 * clicks, so typing starts only through showValueEditor.
 */
#include "editor/EditableTooltip.h"

#include "core/Constants.h"

namespace quarn
{

namespace
{
const juce::Colour valueColour (0xFF4EA2FF);
}

EditableTooltip::EditableTooltip()
{
    titleLabel.setFont (bookFont().withHeight (10.0f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFF8CF54));
    titleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);

    valueLabel.addListener (this);
    valueLabel.setFont (bookFont().withHeight (10.0f));
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    valueLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    valueLabel.setColour (juce::Label::textColourId, valueColour);
    valueLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (valueLabel);
}

EditableTooltip::~EditableTooltip() { valueLabel.removeListener (this); }

void EditableTooltip::show (const juce::String& title, const juce::String& valueText, juce::Slider* newTarget,
                            const juce::NormalisableRange<float>& newDisplayRange)
{
    target = newTarget;
    displayRange = newDisplayRange;
    titleLabel.setText (title.toUpperCase(), juce::dontSendNotification);
    valueLabel.setText (valueText, juce::dontSendNotification);
    setVisible (true);
}

void EditableTooltip::prepareValueEditor (juce::TextEditor& editor)
{
    editor.setInputRestrictions (10, "1234567890.-");
    editor.setJustification (juce::Justification::centred);
    editor.setColour (juce::TextEditor::textColourId, valueColour);
    editor.setColour (juce::TextEditor::highlightedTextColourId, valueColour);
    // Transparent highlight and outline, so the selected text looks like the plain value.
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
}

void EditableTooltip::showValueEditor()
{
    valueLabel.showEditor();

    // getCurrentTextEditor gives null when no editor is open, and then nothing is prepared.
    if (auto* editor = valueLabel.getCurrentTextEditor())
        prepareValueEditor (*editor);
}

void EditableTooltip::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF030303));
    g.setColour (juce::Colour (0xFFCCCCCC));
    g.drawRect (getLocalBounds(), 1);
}

void EditableTooltip::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At a height of 15, half is 7: the title takes rows 0 to 7 and the value rows 7 to 14.
    const auto half = (int)((float)h * 0.5f);

    // With an odd height the two lines overlap by one row.
    titleLabel.setBounds (0, 0, w, h - half);
    valueLabel.setBounds (0, half, w, h - half);
}

void EditableTooltip::labelTextChanged (juce::Label* label)
{
    // Only edits of the value label count, and nothing happens while no callback is set.
    if (label != &valueLabel || !onValueEntered)
        return;

    // An entry without a digit ("", "-", ".") changes nothing.
    if (!valueLabel.getText().containsAnyOf ("0123456789"))
        return;

    // The target and range come from the last show call, so the number goes to the control shown
    // then.
    onValueEntered (valueLabel.getText().getFloatValue(), target, displayRange);
}

// Any closing of the editor hides the tooltip as well.
void EditableTooltip::editorHidden (juce::Label*, juce::TextEditor&) { setVisible (false); }

} // namespace quarn
