#pragma once

#include "views/ListItemComponent.h"

namespace quarn
{

/** The row of a writable (user) bank, in the accent colour. */
class BankItemComponent : public ListItemComponent, public juce::LookAndFeel_V4
{
public:
    BankItemComponent (PresetsComponent& panel, const juce::String& name, bool selected);
    ~BankItemComponent() override;

    juce::Font getLabelFont (juce::Label& label) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BankItemComponent)
};

} // namespace quarn
