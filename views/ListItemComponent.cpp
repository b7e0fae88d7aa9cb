/*
 * A preset browser row made of one label. Neither the row nor its label takes clicks, so the table
 * beneath receives them. When the row is selected, the label switches to black text on the given
 * background.
 */
#include "views/ListItemComponent.h"

namespace quarn
{

ListItemComponent::ListItemComponent (PresetsComponent& owner, const juce::String& text, bool selected)
    : label ({}, {}), panel (owner), name (text.toStdString())
{
    setInterceptsMouseClicks (false, true);
    label.setInterceptsMouseClicks (false, false);
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xFFF8CF54));
    setColours (selected, juce::Colour (0xFFDFDFDF), juce::Colour (0xFFDFDFDF));
    addAndMakeVisible (label);
}

void ListItemComponent::setColours (bool selected, juce::Colour textColour, juce::Colour selectedBackground)
{
    // Unselected rows draw over a transparent background, so the table's own colour shows through.
    label.setColour (juce::Label::textColourId, selected ? juce::Colour (0xFF000000) : textColour);
    label.setColour (juce::Label::backgroundColourId, selected ? selectedBackground : juce::Colours::transparentBlack);
}

void ListItemComponent::resized()
{
    label.setBounds (4, 1, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 2));
}

} // namespace quarn
