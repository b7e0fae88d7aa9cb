#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

/** The column header of the preset browser's tables: a black rounded title
    with a thin line under it and, when sorted, a small triangle. */
class HeaderComponent : public juce::TableHeaderComponent, public juce::LookAndFeel_V4
{
public:
    HeaderComponent();
    ~HeaderComponent() override;

    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override {}
    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderComponent)
};

} // namespace quarn
