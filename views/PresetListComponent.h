#pragma once

#include "sequencer/PresetBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn
{

class PresetsComponent;

/** The "PRESETS" table of one bank. A click loads the clicked row's own file;
    rows of a writable bank carry a menu and can be renamed in place. Sorting by
    the title reverses the bank's natural order. The table is registered with
    its bank for its whole life and rebuilds its rows at every rescan of it. */
class PresetListComponent : public juce::Component,
                            public juce::TableListBoxModel,
                            private juce::TableHeaderComponent::Listener,
                            private PresetBank::Listener
{
public:
    PresetListComponent (PresetBank& bank, PresetsComponent& panel);
    ~PresetListComponent() override;

    PresetBank& getBank() const noexcept { return bank; }

    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int row, int columnId, bool isRowSelected,
                                              juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent& e) override;

    juce::TableListBox table;

private:
    void tableColumnsChanged (juce::TableHeaderComponent*) override {}
    void tableColumnsResized (juce::TableHeaderComponent*) override {}
    void tableSortOrderChanged (juce::TableHeaderComponent* header) override;
    void presetsChanged() override;

    PresetBank& bank;
    PresetsComponent& panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetListComponent)
};

} // namespace quarn
