#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace quarn
{

class PresetsComponent;

/** A row of the preset browser: a label with the name, light grey, inverted
    when selected. Clicks pass through to the table. Serves read-only banks
    and their presets. */
class ListItemComponent : public juce::Component
{
public:
    ListItemComponent (PresetsComponent& panel, const juce::String& name, bool selected);

    const std::string& getName() const noexcept { return name; }
    void resized() override;

    juce::Label label;

protected:
    void setColours (bool selected, juce::Colour textColour, juce::Colour selectedBackground);

    PresetsComponent& panel;
    std::string name;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListItemComponent)
};

} // namespace quarn
