/*
 * The presets panel: a bank table on the left, one preset table per bank on the right, buttons to
 * load the default, save as new or close, a message line, and a form for saving a new preset.
 * presetTables runs parallel to the registry's banks; each table is built on first use by
 * getPresetTable and all of them are dropped whenever the bank list changes. Load, overwrite,
 * rename, delete, copy and show-on-disk look the entry up again by bank folder and file, and run
 * inside guarded, so a false result or an exception shows a failure message. refreshSelection
 * re-syncs the highlights with the registry's current bank and preset.
 */
#include "views/PresetsComponent.h"

#include "BinaryData.h"
#include "core/Constants.h"
#include "editor/SystemLauncher.h"
#include "sequencer/PresetNames.h"
#include "views/PresetListComponent.h"
#include "views/PresetsComponentOverlay.h"

namespace quarn
{

namespace
{
constexpr juce::uint32 lightGrey = 0xFFDFDFDF, accent = 0xFFF8CF54;

// Wraps a UTF-8 name in double quotes for failure messages.
juce::String quoted (const std::string& name) { return "\"" + juce::String::fromUTF8 (name.c_str()) + "\""; }

void setUpNameField (juce::TextEditor& field)
{
    field.setJustification (juce::Justification::centredLeft);
    field.setColour (juce::TextEditor::textColourId, juce::Colour (lightGrey));
    field.setTextToShowWhenEmpty ("enter name", juce::Colour (0x7FDFDFDF));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x7FDFDFDF));
    // Far longer than any file name; the name helper cuts what a file name cannot hold.
    field.setInputRestrictions (1000);
}
} // namespace

//==============================================================================
PresetsComponent::PresetsComponent (PresetRegistry& presets, PresetsComponentOverlay& owner)
    : registry (presets), overlay (owner), newPresetForm (*this), bankTable (presets, *this)
{
    loadDefaultButton.caption = "LOAD DEFAULT";
    saveAsNewButton.caption = "SAVE AS NEW";

    for (auto* button : { &loadDefaultButton, &saveAsNewButton })
    {
        button->fontHeight = fontHeight;
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    closeButton.setImageData (BinaryData::SEQ_Delete_png, BinaryData::SEQ_Delete_pngSize);
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (bankTable);

    // Sizes presetTables to the bank count; getPresetTable checks indexes against that size, so
    // this must come before refreshSelection.
    rebuildPresetLists();

    newPresetForm.setAlwaysOnTop (true);
    // The form is added hidden and, from resized, covers the whole panel; always-on-top keeps it
    // above tables built later.
    addChildComponent (newPresetForm);

    registry.addListener (this);

    notice.setJustificationType (juce::Justification::centred);
    notice.setText ("DEFAULT PRESET SELECTED", juce::dontSendNotification);
    notice.setColour (juce::Label::textColourId, juce::Colour (lightGrey));
    addAndMakeVisible (notice);

    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (accent));
    messageLabel.setFont (bookFont().withHeight ((float)fontHeight));
    messageLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (messageLabel);

    refreshSelection();
}

PresetsComponent::~PresetsComponent()
{
    registry.removeListener (this);
    // The tables are destroyed here while the banks they listen to are still registered.
    presetTables.clear();
}

PresetListComponent* PresetsComponent::getPresetTable (int index)
{
    auto* bank = registry.getBankAt (index);

    // An index beyond either the registry's banks or the table slots gives nullptr.
    if (bank == nullptr || index >= getNumPresetTables())
        return nullptr;

    auto& table = presetTables[(size_t)index];

    if (table == nullptr)
    {
        table = std::make_unique<PresetListComponent> (*bank, *this);
        table->setBounds (presetTableBounds());
        // Right above the bank table, under the notice and the message line, wherever it is built.
        addChildComponent (*table, getIndexOfChildComponent (&bankTable) + 1);
    }

    return table.get();
}

int PresetsComponent::getShownPresetTable() const noexcept
{
    // Returns the first visible table's index, or -1 when none is visible.
    for (size_t i = 0; i < presetTables.size(); ++i)
        if (presetTables[i] != nullptr && presetTables[i]->isVisible())
            return (int)i;

    return -1;
}

juce::Rectangle<int> PresetsComponent::presetTableBounds() const
{
    const auto w = getWidth(), h = getHeight();
    // The right half of the panel: with w = 600 and h = 400 this is (300, 50, 280, 330), matching
    // the bank table's size on the left.
    return { w / 2, 50, juce::jmax (0, w / 2 - 20), juce::jmax (0, h - 70) };
}

void PresetsComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    loadDefaultButton.setBounds (45, 10, 100, 20);
    saveAsNewButton.setBounds (w - 145, 10, 100, 20);
    closeButton.setBounds (w - 22, 2, 20, 20);
    messageLabel.setBounds (150, 10, juce::jmax (0, w - 300), 20);
    newPresetForm.setBounds (0, 0, w, h);
    bankTable.setBounds (20, 50, juce::jmax (0, w / 2 - 20), juce::jmax (0, h - 70));

    for (auto& table : presetTables)
        if (table != nullptr)
            table->setBounds (presetTableBounds());

    // The notice occupies the top of the preset table area and is shown when no table is.
    notice.setBounds (w / 2, 80, juce::jmax (0, w / 2 - 20), BankListComponent::rowHeight);
}

void PresetsComponent::paint (juce::Graphics& g)
{
    const auto w = (float)getWidth(), h = (float)getHeight();
    const juce::Rectangle<float> outer (0.0f, 0.0f, w, h),
        inner (10.0f, 40.0f, juce::jmax (0.0f, w - 20.0f), juce::jmax (0.0f, h - 50.0f));
    g.setColour (juce::Colour (0xD2282828));
    g.fillRoundedRectangle (outer, 7.0f);
    g.setColour (juce::Colour (0xFF0A0A0A));
    g.fillRoundedRectangle (inner, 7.0f);
    g.setColour (juce::Colour (0x99DFDFDF));
    g.drawRoundedRectangle (outer, 7.0f, 1.0f);

    g.setColour (juce::Colour (0xB3DFDFDF));

    // The divider is drawn only while the panel is taller than 80, so the line has positive
    // length.
    if (h - 25.0f > 55.0f)
        g.drawVerticalLine (getWidth() / 2, 55.0f, h - 25.0f);

    g.drawRoundedRectangle (inner, 7.0f, 1.0f);
}

void PresetsComponent::buttonClicked (juce::Button* button)
{
    if (button == &loadDefaultButton)
    {
        showMessage ({});
        // Clearing the registry's selection is what loads the default here; the highlights are
        // then re-synced.
        registry.clearSelection();
        refreshSelection();
    }
    else if (button == &saveAsNewButton)
    {
        showMessage ({});
        newPresetForm.show();
    }
    else if (button == &closeButton)
    {
        overlay.setVisible (false);
    }
}

void PresetsComponent::rebuildPresetLists()
{
    // Every slot becomes null again and is rebuilt on demand; resized then lays out the new set.
    presetTables.clear();
    presetTables.resize ((size_t)registry.getNumBanks());
    resized();
}

void PresetsComponent::showPresetTable (int bankIndex)
{
    // Every other table is hidden first, so at most one stays visible; the notice is hidden even
    // if no table could be built.
    for (size_t i = 0; i < presetTables.size(); ++i)
        if (presetTables[i] != nullptr && (int)i != bankIndex)
            presetTables[i]->setVisible (false);

    if (auto* table = getPresetTable (bankIndex))
        table->setVisible (true);

    notice.setVisible (false);
}

void PresetsComponent::refreshSelection (bool followCurrentBank)
{
    const auto bankName = registry.getCurrentBankName();
    const auto presetName = registry.getCurrentPresetName();
    // The shown table is read before the loop below hides everything, so false keeps showing the
    // bank the user was browsing.
    const auto shown = followCurrentBank ? -1 : getShownPresetTable();

    bankTable.table.deselectAllRows();

    for (auto& table : presetTables)
        if (table != nullptr)
        {
            table->table.deselectAllRows();
            table->setVisible (false);
        }

    // A current preset whose bank folder has gone counts as no preset here.
    const auto current = bankName.empty() || presetName.empty() ? -1 : registry.getCurrentBankIndex();
    const auto showing = shown >= 0 ? shown : current;

    if (auto* table = getPresetTable (showing))
    {
        notice.setVisible (false);
        table->setVisible (true);
        // Bank table rows follow the registry's bank order, so the shown index is also the bank
        // row to highlight.
        bankTable.table.selectRow (showing);
    }
    else
    {
        notice.setVisible (true);
    }

    // The current preset's row is selected in its own bank's table, even when another bank's table
    // is the one shown; a current preset also closes the new preset form.
    if (auto* table = getPresetTable (current))
    {
        if (const auto row = table->getBank().getCurrentPresetIndex(); row >= 0)
            table->table.selectRow (row);

        hideNewPresetForm();
    }
}

void PresetsComponent::presetSelected (const std::string&, const std::string&) { refreshSelection(); }

// Tables hold references to their banks, so they go before the registry replaces the banks.
void PresetsComponent::banksAboutToChange() { presetTables.clear(); }

void PresetsComponent::banksChanged()
{
    rebuildPresetLists();
    bankTable.table.updateContent();
    bankTable.table.repaint();
}

void PresetsComponent::runLater (std::function<void (PresetsComponent&)> action)
{
    // The SafePointer lets a queued action skip silently if the panel has been deleted by then.
    juce::MessageManager::callAsync (
        [panel = juce::Component::SafePointer<PresetsComponent> (this), action = std::move (action)]
        {
            if (panel != nullptr)
                action (*panel);
        });
}

void PresetsComponent::showMessage (const juce::String& text)
{
    messageLabel.setText (text, juce::dontSendNotification);
}

// A thrown exception counts as failure. Success clears the message line and failure shows the
// given text.
bool PresetsComponent::guarded (const juce::String& failure, const std::function<bool()>& operation)
{
    auto done = false;

    try
    {
        done = operation();
    }
    catch (...)
    {
        done = false;
    }

    showMessage (done ? juce::String() : failure);
    return done;
}

// Finds the bank by its folder, then the entry by its file, and returns nullptr when either is
// missing.
const PresetBank::Entry* PresetsComponent::findEntry (const juce::File& bankFolder, const juce::File& file)
{
    for (int i = 0; i < registry.getNumBanks(); ++i)
        if (const auto* bank = registry.getBankAt (i); bank != nullptr && bank->getFolder() == bankFolder)
            for (int j = 0; j < bank->getNumPresets(); ++j)
                if (const auto* entry = bank->getEntry (j); entry->getFile() == file)
                    return entry;

    return nullptr;
}

bool PresetsComponent::loadPreset (const juce::File& bankFolder, const juce::File& file)
{
    const auto name = quoted (file.getFileNameWithoutExtension().toStdString());
    const auto loaded = guarded ("Could not read the preset " + name + ": nothing was changed",
                                 [&]
                                 {
                                     const auto* entry = findEntry (bankFolder, file);
                                     // The entry must still exist for the file; otherwise the load
                                     // fails without touching the registry.
                                     return entry != nullptr && registry.loadPreset (*entry);
                                 });

    // Nothing was loaded: the shown bank stays, and the clicked row gives its highlight back to the current preset.
    if (!loaded)
        refreshSelection (false);

    return loaded;
}

bool PresetsComponent::overwritePreset (const juce::File& bankFolder, const juce::File& file)
{
    const auto name = quoted (file.getFileNameWithoutExtension().toStdString());
    return guarded ("Could not overwrite the preset " + name,
                    [&]
                    {
                        const auto* entry = findEntry (bankFolder, file);
                        // Overwriting needs a writable bank, a file sitting directly in that
                        // bank's folder and still on disk, and only then saves the model into it.
                        return entry != nullptr && entry->getBank()->isWritable() &&
                               isDirectChildOf (file, bankFolder) && file.existsAsFile() &&
                               registry.getModel().savePreset (file);
                    });
}

bool PresetsComponent::renamePreset (const juce::File& bankFolder, const juce::File& file, const juce::String& newName)
{
    // The new name is trimmed, so "Bass " against an entry named "Bass" counts as unchanged.
    const auto name = newName.trim().toStdString();
    const auto* entry = findEntry (bankFolder, file);

    if (entry != nullptr && entry->getName() == name && !name.empty())
    {
        // Only blanks were added or taken away: the name stays as it is.
        if (auto* table = getPresetTable (getShownPresetTable()))
            table->table.updateContent();

        showMessage ({});
        return true;
    }

    return guarded ("Could not rename the preset " + quoted (file.getFileNameWithoutExtension().toStdString()),
                    [&]
                    {
                        auto* bank = registry.getWritableBank (bankFolder);
                        // The entry must belong to the writable bank found for that folder, so a
                        // read-only bank's file is never renamed.
                        return entry != nullptr && bank != nullptr && entry->getBank() == bank &&
                               bank->renamePreset (*entry, name);
                    });
}

bool PresetsComponent::deletePreset (const juce::File& bankFolder, const juce::File& file)
{
    return guarded ("Could not delete the preset " + quoted (file.getFileNameWithoutExtension().toStdString()),
                    [&]
                    {
                        const auto* entry = findEntry (bankFolder, file);
                        auto* bank = registry.getWritableBank (bankFolder);
                        // As with renaming, only an entry of the folder's writable bank can be
                        // deleted.
                        return entry != nullptr && bank != nullptr && entry->getBank() == bank &&
                               bank->deletePreset (*entry);
                    });
}

bool PresetsComponent::copyPreset (const juce::File& bankFolder, const juce::File& file,
                                   const juce::File& targetBankFolder)
{
    return guarded ("Could not copy the preset " + quoted (file.getFileNameWithoutExtension().toStdString()),
                    [&]
                    {
                        auto* target = registry.getWritableBank (targetBankFolder);
                        // The source only has to be known; the target must be a writable bank.
                        return findEntry (bankFolder, file) != nullptr && target != nullptr && target->addCopyOf (file);
                    });
}

bool PresetsComponent::showOnDisk (const juce::File& bankFolder)
{
    return guarded ("Could not open the file manager", [&] { return SystemLauncher::showFolder (bankFolder); });
}

//==============================================================================
PresetsComponent::NewPresetComponent::NewPresetComponent (PresetsComponent& owner) : panel (owner)
{
    bankBox.addListener (this);
    // The form serves as the box's look and feel for its fonts and menu sizes; the destructor
    // removes it before the form is destroyed.
    bankBox.setLookAndFeel (this);
    bankBox.setTextWhenNothingSelected ("Select a user bank");
    addAndMakeVisible (bankBox);

    bankLabel.setText ("SELECT A USER BANK", juce::dontSendNotification);
    addAndMakeVisible (bankLabel);

    setUpNameField (bankNameField);
    // The bank name field stays hidden until "Create a new bank" is chosen.
    addChildComponent (bankNameField);

    setUpNameField (presetNameField);
    presetNameField.addListener (this);
    addAndMakeVisible (presetNameField);

    presetLabel.setText ("PRESET NAME", juce::dontSendNotification);
    addAndMakeVisible (presetLabel);

    saveButton.caption = "SAVE";
    cancelButton.caption = "CANCEL";

    for (auto* button : { &saveButton, &cancelButton })
    {
        button->fontHeight = PresetsComponent::fontHeight;
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    bankNameCloseButton.setImageData (BinaryData::SEQ_Delete_png, BinaryData::SEQ_Delete_pngSize);
    bankNameCloseButton.addListener (this);
    addChildComponent (bankNameCloseButton);

    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (accent));
    messageLabel.setFont (bookFont().withHeight ((float)PresetsComponent::fontHeight));
    messageLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (messageLabel);
}

PresetsComponent::NewPresetComponent::~NewPresetComponent() { bankBox.setLookAndFeel (nullptr); }

void PresetsComponent::NewPresetComponent::resized()
{
    const auto w = getWidth();
    // A 150 by 22 box centred at (w / 2, 120), with its label just above; the name field sits 35
    // below. With w = 600 the box spans x 225 to 375 and y 109 to 131, and the field starts at y
    // 166.
    const auto box = juce::Rectangle<int> (150, 22).withCentre ({ w / 2, 120 });
    // The height is clamped so the font is never given zero or less.
    const auto font = bookFont().withHeight (juce::jlimit (0.1f, 10000.0f, (float)PresetsComponent::fontHeight));

    bankBox.setBounds (box);
    bankLabel.setBounds (box.translated (0, -box.getHeight()));
    bankNameField.setBounds (box);
    bankNameField.applyFontToAllText (font);
    bankNameCloseButton.setBounds (box.getRight() - 22, box.getY() + 2, 20, 20);

    const auto field = box.withY (box.getBottom() + 35);
    presetNameField.setBounds (field);
    presetNameField.applyFontToAllText (font);
    presetLabel.setBounds (field.translated (0, -field.getHeight()));

    saveButton.setBounds (50, field.getBottom() + 15, 100, 20);
    cancelButton.setBounds (w - 150, field.getBottom() + 15, 100, 20);
    messageLabel.setBounds (20, field.getBottom() + 38, juce::jmax (0, w - 40), 18);
}

void PresetsComponent::NewPresetComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0xB4323232));

    const juce::Rectangle<float> frame (20.0f, (float)(h / 2 - 95), (float)juce::jmax (0, w - 40), 190.0f);
    g.setColour (juce::Colour (0xE6000000));
    g.fillRoundedRectangle (frame, 7.0f);
    g.setColour (juce::Colour (0x7FDFDFDF));
    g.drawRoundedRectangle (frame, 7.0f, 1.0f);
    g.drawRect (bankBox.getBounds());
    g.drawRect (presetNameField.getBounds());
}

juce::Font PresetsComponent::NewPresetComponent::getComboBoxFont (juce::ComboBox&)
{
    return bookFont().withHeight ((float)PresetsComponent::fontHeight);
}

void PresetsComponent::NewPresetComponent::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text is inset 5 pixels, and its width drops to 0 when the box is narrower than 6.
    label.setBounds (5, 0, box.getWidth() < 6 ? 0 : box.getWidth() - 5, box.getHeight());
    label.setFont (bookFont().withHeight ((float)PresetsComponent::fontHeight));
    label.setBorderSize ({});
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, juce::Colour (lightGrey));
}

juce::Font PresetsComponent::NewPresetComponent::getPopupMenuFont() { return bookFont().withHeight (17.0f); }

void PresetsComponent::NewPresetComponent::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                                                      int& idealWidth, int& idealHeight)
{
    // 16 replaces the standard item height passed in.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, 16, idealWidth, idealHeight);
}

void PresetsComponent::NewPresetComponent::show()
{
    auto& registry = panel.registry;
    bankBox.clear (juce::dontSendNotification);
    // The items are rebuilt on each show. The item ID minus firstBankId is the index into
    // boxFolders, which is how resolveBank maps a choice back to a folder.
    boxFolders.clear();

    for (int i = 0; i < registry.getNumBanks(); ++i)
        if (const auto* bank = registry.getBankAt (i); bank != nullptr && bank->isWritable())
        {
            // A bank without a name keeps its place in the IDs but gets no item.
            const auto id = firstBankId + (int)boxFolders.size();
            bankBox.addItem (juce::String::fromUTF8 (bank->getName().c_str()), id);
            boxFolders.push_back (bank->getFolder());
        }

    bankBox.addSeparator();
    bankBox.addItem ("Create a new bank", createBankId);
    // ID 0 clears the choice; the bank selected in the bank table is preselected only if it is
    // writable and listed.
    bankBox.setSelectedId (0);

    if (const auto* selected = registry.getBankAt (panel.bankTable.table.getSelectedRow());
        selected != nullptr && selected->isWritable())
    {
        const auto found = std::find (boxFolders.begin(), boxFolders.end(), selected->getFolder());

        if (found != boxFolders.end())
            bankBox.setSelectedId (firstBankId + (int)(found - boxFolders.begin()));
    }

    showBankBox();
    messageLabel.setText ({}, juce::dontSendNotification);
    setVisible (true);
    presetNameField.clear();
    // The form is shown before focus is taken, since a hidden field cannot take keyboard focus.
    presetNameField.grabKeyboardFocus();
}

void PresetsComponent::NewPresetComponent::showBankBox()
{
    bankBox.setVisible (true);
    bankNameField.setVisible (false);
    bankNameCloseButton.setVisible (false);
}

void PresetsComponent::NewPresetComponent::comboBoxChanged (juce::ComboBox* box)
{
    // Only choosing the create item swaps the box for the name field.
    if (box != &bankBox || bankBox.getSelectedId() != createBankId)
        return;

    bankBox.setVisible (false);
    bankNameField.setVisible (true);
    bankNameField.clear();
    bankNameCloseButton.setVisible (true);
    bankNameField.grabKeyboardFocus();
}

void PresetsComponent::NewPresetComponent::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        saveAsNew();
    }
    else if (button == &cancelButton)
    {
        setVisible (false);
    }
    else if (button == &bankNameCloseButton)
    {
        // Leaving the new bank entry resets the box to no choice.
        bankBox.setSelectedId (0);
        showBankBox();
    }
}

void PresetsComponent::NewPresetComponent::refuse (const juce::String& reason)
{
    messageLabel.setText (reason, juce::dontSendNotification);
}

PresetBank* PresetsComponent::NewPresetComponent::resolveBank()
{
    auto& registry = panel.registry;

    if (bankBox.isVisible())
    {
        // Any ID outside the listed banks, such as 0 or createBankId, is refused.
        const auto index = bankBox.getSelectedId() - firstBankId;

        if (index < 0 || index >= (int)boxFolders.size())
            return refuse ("Select a user bank"), nullptr;

        if (auto* bank = registry.getWritableBank (boxFolders[(size_t)index]))
            return bank;

        return refuse ("The bank " + bankBox.getText().quoted() + " is no longer there"), nullptr;
    }

    const auto typed = bankNameField.getText().trim();

    if (typed.isEmpty())
        return refuse ("Enter a name for the new bank"), nullptr;

    const auto safeName = makeSafeFileName (typed, NameKind::bank);
    const auto folder = registry.getUserFolder().getChildFile (safeName);

    // The cleaned name must be non-empty and name a folder directly inside the user folder.
    if (safeName.isEmpty() || !isDirectChildOf (folder, registry.getUserFolder()))
        return refuse ("A bank name needs letters or digits"), nullptr;

    // An existing user bank of that folder takes the preset; never a read-only bank of the same name.
    if (auto* bank = registry.getWritableBank (folder))
        return bank;

    // The bank is created from the typed name but looked up by the cleaned folder; if no writable
    // bank appears there, the save is refused.
    registry.createUserBank (typed.toStdString());

    if (auto* bank = registry.getWritableBank (folder))
        return bank;

    return refuse ("Could not create the bank " + safeName.quoted()), nullptr;
}

bool PresetsComponent::NewPresetComponent::saveAsNew()
{
    // While the new bank field is shown the box still holds createBankId, so this check passes and
    // resolveBank reads the field.
    if (bankBox.getSelectedId() == 0)
        return refuse ("Select a user bank"), false;

    try
    {
        // resolveBank already set the message for each refusal.
        auto* bank = resolveBank();

        if (bank == nullptr)
            return false;

        // An empty name is saved as "Untitled" by the name helper.
        const auto presetName = presetNameField.getText().trim().toStdString();

        if (!bank->addPreset (presetName))
            return refuse ("Could not save the preset in " + juce::String::fromUTF8 (bank->getName().c_str()).quoted()),
                   false;
    }
    catch (...)
    {
        return refuse ("Could not save the preset"), false;
    }

    messageLabel.setText ({}, juce::dontSendNotification);
    // Only a successful save clears the message and closes the form.
    setVisible (false);
    return true;
}

} // namespace quarn
