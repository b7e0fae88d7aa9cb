/*
 * A preset row of a writable bank: it builds the menu, shows it asynchronously and turns the
 * chosen item into a panel action. It copies the preset's file and bank folder when it is built.
 * Each file action is queued through panel.runLater, since it rescans the bank and rebuilds this
 * row. Renaming edits the inherited label in place, and editorShown and editorHidden switch
 * whether the label takes clicks.
 */
#include "views/UserPresetItemComponent.h"

#include "BinaryData.h"
#include "editor/PopupMenuOptions.h"
#include "views/PresetsComponent.h"

namespace quarn
{

UserPresetItemComponent::UserPresetItemComponent (const PresetBank::Entry& entry, PresetsComponent& owner,
                                                  bool selected)
    : ListItemComponent (owner, juce::String::fromUTF8 (entry.getName().c_str()), selected), file (entry.getFile()),
      bankFolder (entry.getBank()->getFolder()), builtSelected (selected)
{
    menuButton.setImageData (BinaryData::SEQ_Dots_200_png, BinaryData::SEQ_Dots_200_pngSize);
    menuButton.addListener (this);
    menuButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (menuButton);
    label.addListener (this);
}

void UserPresetItemComponent::resized()
{
    // Leaves 28 pixels on the right for the menu button, and jmax keeps both sizes at 0 or above
    // in a very small row.
    label.setBounds (4, 1, juce::jmax (0, getWidth() - 28), juce::jmax (0, getHeight() - 2));
    // The button is a square as tall as the row, ending 6 pixels before the right edge.
    menuButton.setBounds (getWidth() - getHeight() - 6, 0, getHeight(), getHeight());
}

juce::PopupMenu UserPresetItemComponent::createMenu (std::map<int, juce::File>& copyTargets)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addItem (overwriteItem, "OVERWRITE");
    menu.addItem (renameItem, "RENAME");
    menu.addItem (deleteItem, "DELETE");
    menu.addItem (showOnDiskItem, "SHOW ON DISK");

    juce::PopupMenu copyMenu;
    // Cleared so that ids from an earlier menu do not linger.
    copyTargets.clear();
    auto& registry = panel.getRegistry();
    // COPY TO ids count up from firstCopyItem, past the four fixed items, so two writable banks
    // get ids 5 and 6.
    int id = firstCopyItem;

    for (int i = 0; i < registry.getNumBanks(); ++i)
        if (const auto* bank = registry.getBankAt (i); bank != nullptr && bank->isWritable())
        {
            copyMenu.addItem (id, juce::String::fromUTF8 (bank->getName().c_str()));
            copyTargets[id++] = bank->getFolder();
        }

    menu.addSeparator();
    menu.addSubMenu ("COPY TO", copyMenu);
    return menu;
}

void UserPresetItemComponent::buttonClicked (juce::Button*)
{
    // The map is shared with the callback so it outlives this call. The SafePointer drops the
    // result if the row is deleted while the menu is open.
    auto targets = std::make_shared<std::map<int, juce::File>>();
    auto menu = createMenu (*targets);

    menu.showMenuAsync (menuOptionsFor (menuButton),
                        [row = juce::Component::SafePointer<UserPresetItemComponent> (this), targets] (int result)
                        {
                            if (row != nullptr)
                                row->handleMenuResult (result, *targets);
                        });
}

void UserPresetItemComponent::handleMenuResult (int result, const std::map<int, juce::File>& copyTargets)
{
    // The operations rescan the bank, which rebuilds this row: they run once this call has returned.
    const auto source = file, folder = bankFolder;

    switch (result)
    {
        case 0:
            return;
        case overwriteItem:
            return panel.runLater ([=] (PresetsComponent& p) { p.overwritePreset (folder, source); });
        case renameItem:
            // Only opens the editor here; labelTextChanged queues the rename once the text is
            // committed.
            label.showEditor();
            return;
        case deleteItem:
            return panel.runLater ([=] (PresetsComponent& p) { p.deletePreset (folder, source); });
        case showOnDiskItem:
            return panel.runLater ([=] (PresetsComponent& p) { p.showOnDisk (folder); });
        default:
            // An id with no copy target is ignored.
            if (const auto target = copyTargets.find (result); target != copyTargets.end())
            {
                const auto targetFolder = target->second;
                panel.runLater ([=] (PresetsComponent& p) { p.copyPreset (folder, source, targetFolder); });
            }
            return;
    }
}

void UserPresetItemComponent::labelTextChanged (juce::Label*)
{
    const auto newName = label.getText(), source = file.getFullPathName(), folder = bankFolder.getFullPathName();
    panel.runLater ([=] (PresetsComponent& p) { p.renamePreset (juce::File (folder), juce::File (source), newName); });
}

void UserPresetItemComponent::editorShown (juce::Label*, juce::TextEditor&)
{
    // Lets the label take clicks while it is edited; editorHidden turns this off again.
    label.setInterceptsMouseClicks (true, true);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}

void UserPresetItemComponent::editorHidden (juce::Label*, juce::TextEditor&)
{
    label.setInterceptsMouseClicks (false, false);
    // Restores the background the row was built with: light when it was built selected,
    // transparent otherwise.
    label.setColour (juce::Label::backgroundColourId,
                     builtSelected ? juce::Colour (0xFFDFDFDF) : juce::Colours::transparentBlack);
}

} // namespace quarn
