/*
 * Shows the registry's banks in a one-column table whose rows are child components, not painted
 * cells. refreshComponentForCell builds a BankItemComponent for a writable bank and a plain
 * ListItemComponent otherwise. A click or the return key hands the row index to the panel's
 * showPresetTable.
 */
#include "views/BankListComponent.h"

#include "sequencer/PresetRegistry.h"
#include "views/BankItemComponent.h"
#include "views/HeaderComponent.h"
#include "views/PresetsComponent.h"

namespace quarn
{

BankListComponent::BankListComponent (PresetRegistry& presets, PresetsComponent& owner)
    : table ({}, this), registry (presets), panel (owner)
{
    table.setWantsKeyboardFocus (false);
    table.getViewport()->setScrollBarsShown (true, false);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    table.setHeader (std::make_unique<HeaderComponent>());
    table.getHeader().addColumn ("BANKS", 1, 10, 2, -1, juce::TableHeaderComponent::visible);
    addAndMakeVisible (table);
}

// The model is cleared first, so the table holds no pointer to this object while its members are
// torn down.
BankListComponent::~BankListComponent() { table.setModel (nullptr); }

void BankListComponent::resized()
{
    table.setBounds (getLocalBounds());
    // jmax keeps the column at its 2-pixel minimum, the one set in the constructor, even when the
    // list is narrower.
    table.getHeader().setColumnWidth (1, juce::jmax (2, getWidth()));
    table.setRowHeight (rowHeight);
    table.setHeaderHeight (headerHeight);
}

int BankListComponent::getNumRows() { return registry.getNumBanks(); }

juce::Component* BankListComponent::refreshComponentForCell (int row, int, bool selected, juce::Component* existing)
{
    // Each refresh builds a new row, so the old component is deleted first; a row past the
    // registry's end gets none.
    delete existing;
    const auto* bank = registry.getBankAt (row);

    if (bank == nullptr)
        return nullptr;

    const auto name = juce::String::fromUTF8 (bank->getName().c_str());

    if (bank->isWritable())
        return new BankItemComponent (panel, name, selected);

    return new ListItemComponent (panel, name, selected);
}

void BankListComponent::cellClicked (int row, int, const juce::MouseEvent&) { panel.showPresetTable (row); }

void BankListComponent::returnKeyPressed (int row) { panel.showPresetTable (row); }

} // namespace quarn
