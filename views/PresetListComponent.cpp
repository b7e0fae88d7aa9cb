/*
 * Shows one bank's presets as a single-column table inside the presets panel. Each cell gets a new
 * component, editable items for a writable bank and plain items for other banks, and a click asks
 * the panel to load that row's file. Changing the header's sort direction is written to the bank
 * and triggers a rescan; the bank's change notice then refreshes the rows and asks the panel to
 * re-sync its highlights.
 */
#include "views/PresetListComponent.h"

#include "sequencer/PresetRegistry.h"
#include "views/BankListComponent.h"
#include "views/HeaderComponent.h"
#include "views/PresetsComponent.h"
#include "views/UserPresetItemComponent.h"

namespace quarn
{

PresetListComponent::PresetListComponent (PresetBank& b, PresetsComponent& owner)
    : table ({}, this), bank (b), panel (owner)
{
    table.setWantsKeyboardFocus (false);
    table.setMouseClickGrabsKeyboardFocus (false);
    table.getViewport()->setScrollBarsShown (true, false);
    table.getViewport()->setScrollBarThickness (8);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    table.setHeader (std::make_unique<HeaderComponent>());
    table.getHeader().addColumn ("PRESETS", 1, 10, 2, -1,
                                 juce::TableHeaderComponent::visible | juce::TableHeaderComponent::sortable);
    table.getHeader().addListener (this);
    // Setting the initial sort column reports the order once, which tableSortOrderChanged ignores
    // when it already matches the bank.
    table.getHeader().setSortColumnId (1, true);
    addAndMakeVisible (table);
    bank.addListener (this);
}

PresetListComponent::~PresetListComponent()
{
    bank.removeListener (this);
    table.getHeader().removeListener (this);
    // The model is cleared so the table cannot call back into this object while it is being
    // destroyed.
    table.setModel (nullptr);
}

void PresetListComponent::resized()
{
    table.setBounds (getLocalBounds());
    // The column fills the whole width but never drops below its minimum of 2 given in addColumn.
    table.getHeader().setColumnWidth (1, juce::jmax (2, getWidth()));
    table.setRowHeight (BankListComponent::rowHeight);
    table.setHeaderHeight (BankListComponent::headerHeight);
}

int PresetListComponent::getNumRows() { return bank.getNumPresets(); }

juce::Component* PresetListComponent::refreshComponentForCell (int row, int, bool selected, juce::Component* existing)
{
    // The previous cell component is deleted rather than reused, and a row with no entry gets no
    // component.
    delete existing;
    const auto* entry = bank.getEntry (row);

    if (entry == nullptr)
        return nullptr;

    if (bank.isWritable())
        return new UserPresetItemComponent (*entry, panel, selected);

    return new ListItemComponent (panel, juce::String::fromUTF8 (entry->getName().c_str()), selected);
}

void PresetListComponent::cellClicked (int row, int, const juce::MouseEvent&)
{
    // The clicked row's own file, even when another file of the bank bears the same preset name.
    if (const auto* entry = bank.getEntry (row))
        panel.loadPreset (bank.getFolder(), entry->getFile());
}

void PresetListComponent::tableSortOrderChanged (juce::TableHeaderComponent* header)
{
    auto forwards = true;

    // Only visible columns are searched; if the sort column is not among them the order stays
    // forwards.
    for (int i = 0; i < header->getNumColumns (true); ++i)
    {
        const auto id = header->getColumnIdOfIndex (i, true);

        if (header->getSortColumnId() == id)
        {
            forwards = header->isSortedForwards();
            break;
        }
    }

    // The header also reports the order it was given when the table was built.
    if (forwards == bank.isSortForwards())
        return;

    bank.setSortForwards (forwards);

    // The bank that holds the current preset is rescanned with true; any other bank with false,
    // and its table is refreshed here directly.
    if (bank.getName() == panel.getRegistry().getCurrentBankName())
    {
        bank.rescan (true);
    }
    else
    {
        bank.rescan (false);
        table.updateContent();
        table.repaint();
    }
}

void PresetListComponent::presetsChanged()
{
    table.updateContent();
    table.repaint();
    // false keeps whichever bank's table is shown instead of jumping to the current bank.
    panel.refreshSelection (false);
}

} // namespace quarn
