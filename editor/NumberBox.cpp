#include "editor/NumberBox.h"

#include "core/Constants.h"

#include <cmath>

namespace quarn
{

NumberBox::NumberBox()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    juce::Slider::setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

    if (&getLookAndFeel() != this)
        setLookAndFeel (this);

    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colour (0xFFF8CF54));
    label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00FFFFFF));
    // Presses and drags go through the label to the slider; only its text
    // editor, while open, takes the mouse.
    label.setInterceptsMouseClicks (false, true);
    label.addListener (this);
    addAndMakeVisible (label);

    valueChanged();
}

NumberBox::~NumberBox()
{
    label.removeListener (this);
    setLookAndFeel (nullptr);
}

void NumberBox::valueChanged()
{
    const auto shown = (double)factor * getValue();
    juce::String text;

    if (showPlus && shown > 0.0)
        text << "+";

    text << juce::String (shown, decimals) << suffix;
    label.setText (text, juce::dontSendNotification);
}

void NumberBox::resized()
{
    juce::Slider::resized();
    label.setFont (bookFont().withHeight (juce::jmin (0.8f * (float)getHeight(), 24.0f)));
    label.setBounds (getLocalBounds());
}

void NumberBox::mouseDoubleClick (const juce::MouseEvent&)
{
    // Typing replaces the slider's double-click reset.
    label.showEditor();

    if (auto* editor = label.getCurrentTextEditor())
        editor->setInputRestrictions (5, "1234567890-.");
}

void NumberBox::labelTextChanged (juce::Label* changed)
{
    if (changed != &label)
        return;

    const auto text = label.getText();

    // An entry without a digit ("", "-", ".") changes nothing.
    if (text.containsAnyOf ("0123456789") && factor != 0.0f)
    {
        const auto typed = getValueFromText (text) / (double)factor;

        if (std::isfinite (typed))
            setValue (typed, juce::sendNotificationSync); // the slider clamps it to its range
    }

    valueChanged();
}

} // namespace quarn
