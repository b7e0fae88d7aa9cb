#pragma once

#include "editor/DraggableComboBox.h"
#include "editor/FilmStripButton.h"
#include "editor/TextButton.h"
#include "sequencer/PresetRegistry.h"
#include "views/BankListComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace quarn
{

class PresetListComponent;
class PresetsComponentOverlay;

/** The presets panel: the bank table, one preset table per bank (one shown at
    a time), LOAD DEFAULT, SAVE AS NEW, a close button and the new-preset form.
    It follows the registry. Every preset operation that a row starts runs
    here, after the row's own callback has returned, on the bank and file the
    row stood for, found again at that moment; a failure is shown in the
    panel's message line and never leaves the panel. Message thread only. */
class PresetsComponent : public juce::Component, private juce::Button::Listener, private PresetRegistry::Listener
{
    PresetRegistry& registry;
    PresetsComponentOverlay& overlay;
    /** One place per bank of the registry; a bank's table is built when it is
        first shown, so that many banks cost nothing until they are looked into. */
    std::vector<std::unique_ptr<PresetListComponent>> presetTables;

public:
    /** The form in which the user picks or creates a user bank and names a new preset. */
    class NewPresetComponent : public juce::Component,
                               private juce::ComboBox::Listener,
                               private juce::TextEditor::Listener,
                               private juce::Button::Listener,
                               public juce::LookAndFeel_V4
    {
    public:
        explicit NewPresetComponent (PresetsComponent& panel);
        ~NewPresetComponent() override;

        /** Fills the bank box with the writable banks, preselects the bank whose
            row is selected when it is writable, and opens the form. */
        void show();
        /** Saves the current state as a new preset of the chosen or the typed
            bank. Returns true when the preset was saved (the form then closes);
            otherwise the reason is shown and the form stays open. */
        bool saveAsNew();

        void resized() override;
        void paint (juce::Graphics& g) override;

        // The bank box's own look.
        void drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) override {}
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
        juce::Font getPopupMenuFont() override;
        void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                        int& idealWidth, int& idealHeight) override;

        DraggableComboBox bankBox;
        juce::Label bankLabel;
        juce::TextEditor bankNameField, presetNameField;
        juce::Label presetLabel;
        TextButton saveButton, cancelButton;
        FilmStripButton bankNameCloseButton;
        /** Why the last save did not happen. */
        juce::Label messageLabel;

        static constexpr int createBankId = 1, firstBankId = 2;

    private:
        void comboBoxChanged (juce::ComboBox* box) override;
        void buttonClicked (juce::Button* button) override;
        void showBankBox();
        void refuse (const juce::String& reason);
        /** The writable bank that the box or the typed name stands for; creates
            the typed bank when no writable bank has its folder yet. */
        PresetBank* resolveBank();

        PresetsComponent& panel;
        /** The folder of each bank item, by item ID - firstBankId. */
        std::vector<juce::File> boxFolders;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewPresetComponent)
    };

    PresetsComponent (PresetRegistry& registry, PresetsComponentOverlay& overlay);
    ~PresetsComponent() override;

    /** Shows the current bank and preset, or the "DEFAULT PRESET SELECTED"
        notice. With followCurrentBank false a shown preset table stays on
        screen and only the selection follows the current preset. */
    void refreshSelection (bool followCurrentBank = true);
    /** Drops every preset table and makes room for one per bank of the
        registry, each built hidden when it is first needed. */
    void rebuildPresetLists();
    /** Shows the preset table of the bank at index alone and hides the notice. */
    void showPresetTable (int bankIndex);
    /** Hides the new-preset form. */
    void hideNewPresetForm() { newPresetForm.setVisible (false); }

    int getNumPresetTables() const noexcept { return (int)presetTables.size(); }
    /** The preset table of the bank at index (built now when it has not been
        yet), nullptr when there is no such bank. */
    PresetListComponent* getPresetTable (int index);
    /** The index of the preset table on screen, -1 when none is. */
    int getShownPresetTable() const noexcept;

    PresetRegistry& getRegistry() const noexcept { return registry; }

    /** Runs action after the current callback returns, unless the panel is gone by then. */
    void runLater (std::function<void (PresetsComponent&)> action);

    // What the rows of the preset tables do, each on the bank folder and file of its row.
    bool loadPreset (const juce::File& bankFolder, const juce::File& file);
    bool overwritePreset (const juce::File& bankFolder, const juce::File& file);
    bool renamePreset (const juce::File& bankFolder, const juce::File& file, const juce::String& newName);
    bool deletePreset (const juce::File& bankFolder, const juce::File& file);
    bool copyPreset (const juce::File& bankFolder, const juce::File& file, const juce::File& targetBankFolder);
    bool showOnDisk (const juce::File& bankFolder);

    /** Shows what went wrong in the panel's message line; an empty text clears it. */
    void showMessage (const juce::String& text);
    juce::String getMessage() const { return messageLabel.getText(); }

    void resized() override;
    void paint (juce::Graphics& g) override;

    static constexpr int fontHeight = 12;

    NewPresetComponent newPresetForm;
    juce::Label notice;
    BankListComponent bankTable;
    TextButton loadDefaultButton, saveAsNewButton;
    FilmStripButton closeButton;
    juce::Label messageLabel;

private:
    void buttonClicked (juce::Button* button) override;
    void presetSelected (const std::string& bankName, const std::string& presetName) override;
    void banksAboutToChange() override;
    void banksChanged() override;

    juce::Rectangle<int> presetTableBounds() const;

    /** The entry of a writable bank's file, found again now; shows why when there is none. */
    const PresetBank::Entry* findEntry (const juce::File& bankFolder, const juce::File& file);
    /** Runs a preset operation; an exception becomes a message. */
    bool guarded (const juce::String& failure, const std::function<bool()>& operation);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComponent)
};

} // namespace quarn
