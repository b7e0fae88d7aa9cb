/*
 * Renders a writable bank's row as its own look-and-feel, so the row's labels take their font from
 * getLabelFont.
 */
#include "views/BankItemComponent.h"

#include "core/Constants.h"

namespace quarn
{

BankItemComponent::BankItemComponent (PresetsComponent& owner, const juce::String& text, bool selected)
    : ListItemComponent (owner, text, selected)
{
    setLookAndFeel (this);
    setColours (selected, juce::Colour (0xFFF8CF54), juce::Colour (0xFFF8CF54));
}

BankItemComponent::~BankItemComponent() { setLookAndFeel (nullptr); }

juce::Font BankItemComponent::getLabelFont (juce::Label& l)
{
    // Text is 80% of the label height, capped at 24: a 20-pixel label gets 16, a 40-pixel one gets
    // 24 rather than 32.
    return bookFont().withHeight (juce::jmin (0.8f * (float)l.getHeight(), 24.0f));
}

} // namespace quarn
