#pragma once

#include "editor/FilmStripButton.h"
#include "sequencer/PresetBank.h"
#include "views/ListItemComponent.h"

#include <map>

namespace quarn
{

/** The row of a preset of a writable bank: a menu button (OVERWRITE, RENAME,
    DELETE, SHOW ON DISK, COPY TO) and a name that can be edited in place.
    It keeps the file and the bank folder it stands for, not the entry, which
    lives only until the bank's next rescan; every action is handed to the
    panel, which runs it after this row's callback has returned. */
class UserPresetItemComponent : public ListItemComponent, private juce::Button::Listener, private juce::Label::Listener
{
public:
    UserPresetItemComponent (const PresetBank::Entry& entry, PresetsComponent& panel, bool selected);

    enum MenuItem
    {
        overwriteItem = 1,
        renameItem,
        deleteItem,
        showOnDiskItem,
        firstCopyItem
    };

    /** The row's menu; copyTargets is filled with the bank folder of each COPY TO item. */
    juce::PopupMenu createMenu (std::map<int, juce::File>& copyTargets);
    /** Acts on a menu result (0: the menu was dismissed). */
    void handleMenuResult (int result, const std::map<int, juce::File>& copyTargets);

    const juce::File& getFile() const noexcept { return file; }
    void resized() override;

    FilmStripButton menuButton;

private:
    void buttonClicked (juce::Button* button) override;
    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    juce::File file, bankFolder;
    bool builtSelected;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserPresetItemComponent)
};

} // namespace quarn
