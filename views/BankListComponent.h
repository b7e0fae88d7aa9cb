#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

class PresetRegistry;
class PresetsComponent;

/** The "BANKS" table of the presets panel: one row per bank of the registry,
    writable banks in the accent colour. A click shows that bank's presets
    without changing the selection. */
class BankListComponent : public juce::Component, public juce::TableListBoxModel
{
public:
    BankListComponent (PresetRegistry& registry, PresetsComponent& panel);
    ~BankListComponent() override;

    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int row, int columnId, bool isRowSelected,
                                              juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent& e) override;
    void returnKeyPressed (int lastRowSelected) override;

    static constexpr int rowHeight = 18, headerHeight = 24;

    juce::TableListBox table;

private:
    PresetRegistry& registry;
    PresetsComponent& panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BankListComponent)
};

} // namespace quarn
