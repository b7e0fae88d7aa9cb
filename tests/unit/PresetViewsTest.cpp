// The presets panel and the preset browser, driven through a real editor on a
// real processor: banks and presets in the temporary data folders, clicks and
// keys through the editor's window, the rows' own handlers for menu choices.

#include "EditorTestSupport.h"
#include "editor/SystemLauncher.h"
#include "sequencer/PresetNames.h"
#include "views/BankItemComponent.h"
#include "views/PresetListComponent.h"
#include "views/UserPresetItemComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace quarn;

namespace
{

/** Types text into a text editor key by key, as the keyboard would. */
void typeKeys (juce::TextEditor& field, const juce::String& text)
{
    for (auto c : text)
        field.keyPressed (juce::KeyPress ((int)c, {}, c));
}

class PresetViews : public zelt::test::EditorFixture
{
protected:
    PresetViews()
    {
        for (auto folder : { userPresetsFolder(), commonPresetsFolder() })
        {
            folder.deleteRecursively();
            folder.createDirectory();
        }

        // Read-only: "Factory" (Bass, Pad); user banks "Live" (Kick) and "Mine" (Pad, Strings).
        writePreset (common ("Factory").getChildFile ("Bass.xml"), 0.1f);
        writePreset (common ("Factory").getChildFile ("Pad.xml"), 0.2f);
        writePreset (user ("Live").getChildFile ("Kick.xml"), 0.3f);
        writePreset (user ("Mine").getChildFile ("Pad.xml"), 0.4f);
        writePreset (user ("Mine").getChildFile ("Strings.xml"), 0.5f);
        setMarker (0.9f);

        SystemLauncher::setLaunchForTesting (
            [this] (const juce::String& target)
            {
                launched.add (target);
                return true;
            });
        showOnDesktop();
        click (editor->presetButton);
    }

    ~PresetViews() override
    {
        SystemLauncher::setLaunchForTesting ({});
        juce::PopupMenu::dismissAllActiveMenus();
        userPresetsFolder().deleteRecursively();
        commonPresetsFolder().deleteRecursively();
    }

    static juce::File common (const char* bank) { return folder (commonPresetsFolder(), bank); }
    static juce::File user (const char* bank) { return folder (userPresetsFolder(), bank); }

    static juce::File folder (const juce::File& parent, const char* bank)
    {
        auto f = parent.getChildFile (bank);
        f.createDirectory();
        return f;
    }

    /** The marker is a parameter whose value tells the presets apart. */
    juce::RangedAudioParameter& markerParameter()
    {
        return *processor->getValueTreeState().getParameter ("effect1-dry-wet");
    }

    void setMarker (float value) { markerParameter().setValueNotifyingHost (value); }
    float marker() { return markerParameter().getValue(); }

    void writePreset (const juce::File& file, float value)
    {
        setMarker (value);
        ASSERT_TRUE (processor->savePreset (file));
    }

    /** The marker stored in a preset file. */
    float markerIn (const juce::File& file)
    {
        const auto before = marker();
        EXPECT_TRUE (processor->loadPreset (file)) << file.getFullPathName();
        const auto stored = marker();
        setMarker (before);
        return stored;
    }

    PresetsComponent& panel() { return editor->presetsOverlay.getPanel(); }
    PresetRegistry& registry() { return processor->getPresetRegistry(); }

    int bankIndex (const juce::File& bankFolder)
    {
        for (int i = 0; i < registry().getNumBanks(); ++i)
            if (registry().getBankAt (i)->getFolder() == bankFolder)
                return i;
        return -1;
    }

    PresetListComponent& table (const juce::File& bankFolder)
    {
        auto* t = panel().getPresetTable (bankIndex (bankFolder));
        EXPECT_NE (t, nullptr) << bankFolder.getFullPathName();
        return *t;
    }

    /** The row of a table that shows file, -1 when none does. */
    int rowOf (PresetListComponent& t, const juce::File& file)
    {
        for (int i = 0; i < t.getBank().getNumPresets(); ++i)
            if (t.getBank().getEntry (i)->getFile() == file)
                return i;
        return -1;
    }

    void clickBank (const juce::File& bankFolder)
    {
        auto* row = panel().bankTable.table.getComponentForRowNumber (bankIndex (bankFolder));
        ASSERT_NE (row, nullptr);
        click (*row);
    }

    void clickPreset (const juce::File& file)
    {
        clickBank (file.getParentDirectory());
        auto& t = table (file.getParentDirectory());
        auto* row = t.table.getComponentForRowNumber (rowOf (t, file));
        ASSERT_NE (row, nullptr) << file.getFullPathName();
        quickClick (*row);
    }

    /** A click as quick as a user's: a selected row acts on release only when the press was short. */
    void quickClick (juce::Component& c)
    {
        auto& peer = *window.getPeer();
        const auto at = window.getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
        send (peer, at, {});
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                               juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time += 500);
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time += 20);
        send (peer, at + juce::Point<float> (0.0f, 1000.0f), {});
        zelt::test::pumpMessages (10);
    }

    /** The menu row of a user preset, shown on screen. */
    UserPresetItemComponent& presetRow (const juce::File& file)
    {
        clickBank (file.getParentDirectory());
        auto& t = table (file.getParentDirectory());
        auto* row = dynamic_cast<UserPresetItemComponent*> (t.table.getCellComponent (1, rowOf (t, file)));
        EXPECT_NE (row, nullptr) << file.getFullPathName();
        return *row;
    }

    /** Chooses a menu item of a user preset's row, as the menu hands it over. */
    void choose (const juce::File& file, int item)
    {
        std::map<int, juce::File> targets;
        auto& row = presetRow (file);
        row.createMenu (targets);
        row.handleMenuResult (item, targets);
        zelt::test::pumpMessages (30);
    }

    /** Chooses the COPY TO item that stands for a bank. */
    void copyTo (const juce::File& file, const juce::File& bankFolder)
    {
        std::map<int, juce::File> targets;
        auto& row = presetRow (file);
        row.createMenu (targets);

        for (auto& [id, folder] : targets)
            if (folder == bankFolder)
            {
                row.handleMenuResult (id, targets);
                zelt::test::pumpMessages (30);
                return;
            }

        ADD_FAILURE() << "no COPY TO item for " << bankFolder.getFullPathName();
    }

    void renameInPlace (const juce::File& file, const juce::String& text)
    {
        auto& row = presetRow (file);
        std::map<int, juce::File> targets;
        row.handleMenuResult (UserPresetItemComponent::renameItem, targets);
        auto* field = row.label.getCurrentTextEditor();
        ASSERT_NE (field, nullptr);
        field->selectAll();
        typeKeys (*field, text);
        if (text.isEmpty())
            field->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
        field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        zelt::test::pumpMessages (30);
    }

    /** Opens the new-preset form and saves into a bank typed as new. */
    void saveIntoNewBank (const juce::String& bankName, const juce::String& presetName)
    {
        click (panel().saveAsNewButton);
        auto& form = panel().newPresetForm;
        ASSERT_TRUE (form.isVisible());
        form.bankBox.setSelectedId (PresetsComponent::NewPresetComponent::createBankId);
        zelt::test::pumpMessages (20);
        ASSERT_TRUE (form.bankNameField.isVisible());
        typeKeys (form.bankNameField, bankName);
        typeKeys (form.presetNameField, presetName);
        click (form.saveButton);
    }

    /** Closes the overlay and opens it again with the presets button, which rescans the banks. */
    void reopen()
    {
        editor->presetsOverlay.setVisible (false);
        click (editor->presetButton);
        ASSERT_TRUE (editor->presetsOverlay.isVisible());
    }

    /** Every file and folder under the data root. */
    static juce::StringArray everything()
    {
        juce::StringArray paths;
        const auto root = userDataFolder().getParentDirectory().getParentDirectory().getParentDirectory();
        for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            if (!f.isAChildOf (root.getChildFile ("tmp")))
                paths.add (f.getFullPathName());
        paths.sort (false);
        return paths;
    }

    std::string current() { return registry().getCurrentBankName() + "/" + registry().getCurrentPresetName(); }

    juce::StringArray launched;
};

TEST_F (PresetViews, OpensWithBanksAndTheDefaultNotice)
{
    ASSERT_TRUE (editor->presetsOverlay.isVisible());
    EXPECT_EQ (panel().bankTable.getNumRows(), 3);
    EXPECT_TRUE (panel().notice.isVisible());
    EXPECT_EQ (panel().getShownPresetTable(), -1);

    // Read-only banks get plain rows, user banks the accent rows; only user presets have a menu.
    EXPECT_EQ (dynamic_cast<BankItemComponent*> (panel().bankTable.table.getCellComponent (1, 0)), nullptr);
    EXPECT_NE (dynamic_cast<BankItemComponent*> (panel().bankTable.table.getCellComponent (1, 1)), nullptr);
    clickBank (common ("Factory"));
    EXPECT_FALSE (panel().notice.isVisible());
    EXPECT_EQ (panel().getShownPresetTable(), 0);
    EXPECT_EQ (dynamic_cast<UserPresetItemComponent*> (table (common ("Factory")).table.getCellComponent (1, 0)),
               nullptr);
    EXPECT_EQ (current(), "/"); // browsing selects nothing

    // A click beside the panel closes the overlay.
    const juce::Point<float> beside (10.0f, 10.0f);
    send (*window.getPeer(), beside, {});
    send (*window.getPeer(), beside, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    send (*window.getPeer(), beside, {});
    zelt::test::pumpMessages (10);
    EXPECT_FALSE (editor->presetsOverlay.isVisible());
}

TEST_F (PresetViews, ClickLoadsTheClickedFileEvenWhenNamesAreShared)
{
    const auto xml = user ("Mine").getChildFile ("Pad.xml"), txt = user ("Mine").getChildFile ("Pad.txt");
    writePreset (txt, 0.6f);
    reopen();

    ASSERT_NE (rowOf (table (user ("Mine")), xml), rowOf (table (user ("Mine")), txt));

    for (auto [file, value] : { std::pair (txt, 0.6f), std::pair (xml, 0.4f), std::pair (txt, 0.6f) })
    {
        setMarker (0.9f);
        clickPreset (file);
        EXPECT_NEAR (marker(), value, 1e-6) << file.getFileName();
        EXPECT_EQ (current(), "Mine/Pad");
        auto& t = table (user ("Mine"));
        EXPECT_TRUE (t.isVisible());
        EXPECT_TRUE (t.table.isRowSelected (t.getBank().getCurrentPresetIndex()));
        EXPECT_FALSE (panel().notice.isVisible());
    }

    // LOAD DEFAULT clears both tables' selections and shows the notice.
    click (panel().loadDefaultButton);
    EXPECT_EQ (current(), "/");
    EXPECT_TRUE (panel().notice.isVisible());
    EXPECT_EQ (panel().bankTable.table.getSelectedRow(), -1);
    EXPECT_EQ (panel().getShownPresetTable(), -1);
}

TEST_F (PresetViews, SavesNewPresetsIntoChosenAndNewUserBanks)
{
    // The selected user bank is preselected in the form; SAVE writes the current state there.
    clickBank (user ("Live"));
    click (panel().saveAsNewButton);
    auto& form = panel().newPresetForm;
    ASSERT_TRUE (form.isVisible());
    EXPECT_EQ (form.bankBox.getText(), "Live");
    typeKeys (form.presetNameField, "  Lead ");
    setMarker (0.7f);
    click (form.saveButton);
    const auto lead = user ("Live").getChildFile ("Lead.xml");
    ASSERT_TRUE (lead.existsAsFile());
    EXPECT_NEAR (markerIn (lead), 0.7f, 1e-6);
    EXPECT_FALSE (form.isVisible());
    EXPECT_EQ (current(), "Live/Lead");

    // A read-only bank selected: nothing is preselected, and SAVE without a bank keeps the form open.
    clickBank (common ("Factory"));
    click (panel().saveAsNewButton);
    EXPECT_EQ (form.bankBox.getSelectedId(), 0);
    click (form.saveButton);
    EXPECT_TRUE (form.isVisible());
    EXPECT_TRUE (form.messageLabel.getText().isNotEmpty());
    click (form.cancelButton);
    EXPECT_FALSE (form.isVisible());

    // A new bank, an empty preset name: Drums/Untitled.xml becomes current and is shown selected.
    saveIntoNewBank ("Drums", "");
    const auto untitled = userPresetsFolder().getChildFile ("Drums").getChildFile ("Untitled.xml");
    ASSERT_TRUE (untitled.existsAsFile());
    EXPECT_EQ (current(), "Drums/Untitled");
    EXPECT_FALSE (form.isVisible());
    EXPECT_EQ (panel().bankTable.table.getSelectedRow(), bankIndex (untitled.getParentDirectory()));
    EXPECT_TRUE (table (untitled.getParentDirectory()).table.isRowSelected (0));

    // The name of an existing user bank saves into it; the name of a read-only bank makes a user bank.
    saveIntoNewBank ("Mine", "Pad");
    EXPECT_TRUE (user ("Mine").getChildFile ("Pad(2).xml").existsAsFile());
    EXPECT_EQ (current(), "Mine/Pad(2)");
    saveIntoNewBank ("Factory", "Keys");
    EXPECT_TRUE (userPresetsFolder().getChildFile ("Factory").getChildFile ("Keys.xml").existsAsFile());
    EXPECT_FALSE (commonPresetsFolder().getChildFile ("Factory").getChildFile ("Keys.xml").exists());
    EXPECT_EQ (registry().getBankAt (bankIndex (userPresetsFolder().getChildFile ("Factory")))->getNumPresets(), 1);
}

TEST_F (PresetViews, HostileNamesStayInsideTheirFolders)
{
    const juce::String names[] = {
        "a/b",   "..",      "~",          "$(touch pwned)", "\"quoted\" 'too'",
        ".hide", "   \t  ", "..\\..\\up", "../../escape",   juce::String::repeatedString ("n", 300)
    };
    const auto before = everything();

    for (const auto& name : names)
    {
        const auto outside = before;
        saveIntoNewBank (name, name);
        auto& form = panel().newPresetForm;

        const auto safeBank = makeSafeFileName (name.trim(), NameKind::bank);

        if (safeBank.isEmpty())
        {
            // Refused with the reason in the form, which stays open; nothing is written.
            EXPECT_TRUE (form.isVisible()) << name;
            EXPECT_TRUE (form.messageLabel.getText().isNotEmpty()) << name;
            click (form.cancelButton);
            continue;
        }

        EXPECT_FALSE (form.isVisible()) << name;
        const auto bankFolder = userPresetsFolder().getChildFile (safeBank);
        ASSERT_TRUE (bankFolder.isDirectory()) << name;
        EXPECT_EQ (bankFolder.getParentDirectory(), userPresetsFolder()) << name;
        const auto presets = bankFolder.findChildFiles (juce::File::findFiles, false, "*");
        ASSERT_EQ (presets.size(), 1) << name;
        EXPECT_LE (presets[0].getFileName().getNumBytesAsUTF8(), 255) << name;
        EXPECT_FALSE (presets[0].getFileName().startsWithChar ('.')) << name;
        EXPECT_EQ (registry().getCurrentBankName(), bankFolder.getFileNameWithoutExtension().toStdString()) << name;

        // The same name given to a row: the file stays in its bank.
        renameInPlace (presets[0], name);
        const auto renamed = bankFolder.findChildFiles (juce::File::findFiles, false, "*");
        ASSERT_EQ (renamed.size(), 1) << name;
        EXPECT_FALSE (renamed[0].getFileName().startsWithChar ('.')) << name;
    }

    // Nothing appeared outside the user presets folder, nothing was run, the old files are all there.
    for (const auto& path : everything())
    {
        if (!before.contains (path))
        {
            EXPECT_TRUE (juce::File (path).isAChildOf (userPresetsFolder())) << path;
        }
    }

    for (const auto& path : before)
        EXPECT_TRUE (juce::File (path).exists()) << path;

    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST_F (PresetViews, RowMenuIsDrawnAtTheEditorsScale)
{
    editor->setGuiScale (2.0f);
    window.childBoundsChanged (editor.get());
    zelt::test::pumpMessages (20);
    click (presetRow (user ("Mine").getChildFile ("Strings.xml")).menuButton);
    EXPECT_FLOAT_EQ (zelt::test::openMenuScale(), 2.0f);
}

TEST_F (PresetViews, RowMenuActsOnItsOwnFile)
{
    const auto pad = user ("Mine").getChildFile ("Pad.xml"), strings = user ("Mine").getChildFile ("Strings.xml"),
               kick = user ("Live").getChildFile ("Kick.xml");
    clickPreset (pad);
    ASSERT_EQ (current(), "Mine/Pad");

    // A real click on a row's menu button opens its menu.
    click (presetRow (strings).menuButton);
    EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    zelt::test::pumpMessages (30);

    // The COPY TO submenu lists every user bank, the row's own too, from ID 5.
    std::map<int, juce::File> targets;
    presetRow (strings).createMenu (targets);
    ASSERT_EQ (targets.size(), 2u);
    EXPECT_EQ (targets.begin()->first, 5);

    // OVERWRITE a preset that is not current: its file takes the current state; the current stays.
    setMarker (0.8f);
    choose (strings, UserPresetItemComponent::overwriteItem);
    EXPECT_NEAR (markerIn (strings), 0.8f, 1e-6);
    EXPECT_EQ (current(), "Mine/Pad");
    EXPECT_NEAR (marker(), 0.8f, 1e-6);

    // COPY TO copies the chosen preset's file, not the current state; the current preset stays.
    copyTo (kick, user ("Mine"));
    const auto copied = user ("Mine").getChildFile ("Kick.xml");
    ASSERT_TRUE (copied.existsAsFile());
    EXPECT_TRUE (copied.hasIdenticalContentTo (kick));
    EXPECT_EQ (current(), "Mine/Pad");
    // The table on screen (Live) stays after an edit in another bank; the selection follows the current preset.
    EXPECT_EQ (panel().getShownPresetTable(), bankIndex (user ("Live")));
    EXPECT_TRUE (table (user ("Mine")).table.isRowSelected (table (user ("Mine")).getBank().getCurrentPresetIndex()));
    copyTo (pad, user ("Mine"));
    EXPECT_TRUE (user ("Mine").getChildFile ("Pad(2).xml").hasIdenticalContentTo (pad));
    EXPECT_TRUE (kick.existsAsFile());

    // Renaming a preset that is not current moves its file.
    renameInPlace (strings, "  Strings Soft ");
    const auto soft = user ("Mine").getChildFile ("Strings Soft.xml");
    EXPECT_FALSE (strings.exists());
    ASSERT_TRUE (soft.existsAsFile());
    EXPECT_NEAR (markerIn (soft), 0.8f, 1e-6);
    EXPECT_EQ (current(), "Mine/Pad");

    // Renaming the current preset keeps its unsaved edits and selects the new name.
    setMarker (0.33f);
    renameInPlace (pad, "Pad Warm");
    EXPECT_FALSE (pad.exists());
    EXPECT_TRUE (user ("Mine").getChildFile ("Pad Warm.xml").existsAsFile());
    EXPECT_NEAR (marker(), 0.33f, 1e-6);
    EXPECT_EQ (current(), "Mine/Pad Warm");
    auto& mine = table (user ("Mine"));
    EXPECT_TRUE (mine.table.isRowSelected (mine.getBank().getCurrentPresetIndex()));

    // An empty name becomes Untitled.
    renameInPlace (soft, "");
    EXPECT_TRUE (user ("Mine").getChildFile ("Untitled.xml").existsAsFile());

    // DELETE removes the row's file only; SHOW ON DISK hands the bank folder over as one argument.
    choose (user ("Mine").getChildFile ("Kick.xml"), UserPresetItemComponent::deleteItem);
    EXPECT_FALSE (user ("Mine").getChildFile ("Kick.xml").exists());
    EXPECT_TRUE (kick.existsAsFile());
    choose (user ("Mine").getChildFile ("Untitled.xml"), UserPresetItemComponent::showOnDiskItem);
    EXPECT_EQ (launched, juce::StringArray (user ("Mine").getFullPathName()));
    EXPECT_TRUE (panel().getMessage().isEmpty());
}

TEST_F (PresetViews, FailuresAreShownAndNothingIsLost)
{
    const auto strings = user ("Mine").getChildFile ("Strings.xml");
    std::map<int, juce::File> targets;
    presetRow (strings).createMenu (targets);

    // The file went away behind the panel's back: each action says so and the host keeps running.
    ASSERT_TRUE (strings.deleteFile());

    for (auto item : { (int)UserPresetItemComponent::overwriteItem, (int)UserPresetItemComponent::firstCopyItem,
                       (int)UserPresetItemComponent::deleteItem })
    {
        panel().showMessage ({});
        presetRow (strings).handleMenuResult (item, targets);
        zelt::test::pumpMessages (30);
        EXPECT_TRUE (panel().getMessage().isNotEmpty()) << item;
        EXPECT_FALSE (strings.exists()) << item; // overwrite does not bring it back
    }

    EXPECT_FALSE (panel().renamePreset (user ("Mine"), strings, "Other"));
    EXPECT_FALSE (panel().copyPreset (user ("Mine"), user ("Mine").getChildFile ("Pad.xml"), common ("Factory")));
    EXPECT_TRUE (user ("Mine").getChildFile ("Pad.xml").existsAsFile());
}

TEST_F (PresetViews, APresetThatCannotBeReadChangesNothingAndTheBrowserStaysOnItsBank)
{
    // A preset loaded and then edited, and a damaged file in another bank.
    const auto broken = user ("Live").getChildFile ("Broken.xml");
    ASSERT_TRUE (broken.replaceWithText ("<Zelt version=\"1.0.10\"><parameters>"));
    reopen();
    clickPreset (user ("Mine").getChildFile ("Pad.xml"));
    ASSERT_EQ (current(), "Mine/Pad");
    setMarker (0.77f);
    const auto stateNow = [this]
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    };
    const auto before = stateNow();

    clickPreset (broken);
    EXPECT_TRUE (stateNow() == before) << "the sound, the parameters and the current preset stay";
    EXPECT_EQ (current(), "Mine/Pad");
    EXPECT_TRUE (panel().getMessage().startsWith ("Could not read the preset \"Broken\"")) << panel().getMessage();

    // Still on the clicked bank, its list shown, the damaged row not highlighted as if it were loaded.
    EXPECT_EQ (panel().getShownPresetTable(), bankIndex (user ("Live")));
    EXPECT_EQ (panel().bankTable.table.getSelectedRow(), bankIndex (user ("Live")));
    EXPECT_EQ (table (user ("Live")).table.getNumSelectedRows(), 0);
    EXPECT_FALSE (panel().notice.isVisible());

    for (const float scale : { 1.0f, 2.0f })
    {
        editor->setGuiScale (scale);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        const auto folder = juce::File (ZELT_SNAPSHOT_DIR);
        folder.createDirectory();
        const auto file =
            folder.getChildFile ("presets-damaged-file-" + juce::String (juce::roundToInt (scale * 100)) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    editor->setGuiScale (1.0f);

    // A readable preset clears the message.
    clickPreset (user ("Live").getChildFile ("Kick.xml"));
    EXPECT_EQ (current(), "Live/Kick");
    EXPECT_TRUE (panel().getMessage().isEmpty());
}

TEST_F (PresetViews, SortingReversesTheRowsAndKeepsTheSelection)
{
    writePreset (user ("Mine").getChildFile ("Arp.xml"), 0.45f);
    writePreset (user ("Live").getChildFile ("Zap.xml"), 0.55f);
    reopen();
    clickPreset (user ("Mine").getChildFile ("Pad.xml"));
    auto& mine = table (user ("Mine"));
    ASSERT_EQ (mine.getBank().getEntry (0)->getName(), "Arp");

    mine.table.getHeader().setSortColumnId (1, false); // as a click on the title does
    zelt::test::pumpMessages (20);
    auto& reversed = table (user ("Mine"));
    EXPECT_EQ (reversed.getBank().getEntry (0)->getName(), "Strings");
    EXPECT_TRUE (reversed.table.isRowSelected (1));
    EXPECT_EQ (current(), "Mine/Pad");

    // Another bank's table reverses its rows without touching the selection.
    auto& live = table (user ("Live"));
    live.table.getHeader().setSortColumnId (1, false);
    zelt::test::pumpMessages (20);
    EXPECT_EQ (live.getBank().getEntry (0)->getName(), "Zap");
    EXPECT_EQ (live.table.getSelectedRow(), -1);
    EXPECT_EQ (current(), "Mine/Pad");
    EXPECT_TRUE (reversed.table.isRowSelected (1));
}

TEST_F (PresetViews, BanksAreListedOnlyWhenLookedIntoAndAnEditRelistsOnlyItsBank)
{
    // The scan count of every listed bank, by folder; a bank never listed is left out.
    const auto listed = [this]
    {
        std::map<juce::String, int> scans;
        for (int i = 0; i < registry().getNumBanks(); ++i)
            if (const auto* bank = registry().getBankAt (i); bank->getScanCount() > 0)
                scans[bank->getFolder().getFullPathName()] = bank->getScanCount();
        return scans;
    };
    const auto mine = user ("Mine").getFullPathName();

    // Showing the panel lists the bank folders' names only.
    EXPECT_EQ (registry().getNumBanks(), 3);
    EXPECT_TRUE (listed().empty());

    // Looking into a bank lists that bank alone.
    clickPreset (user ("Mine").getChildFile ("Pad.xml"));
    ASSERT_EQ (current(), "Mine/Pad");
    const auto afterClick = listed();
    ASSERT_EQ (afterClick.size(), 1u);
    ASSERT_EQ (afterClick.count (mine), 1u);

    // Each edit of Mine lists Mine once more and nothing else; the banks are not rebuilt.
    const auto* bankBefore = registry().getBankAt (bankIndex (user ("Mine")));
    auto scans = afterClick.at (mine);
    for (const auto& edit :
         std::vector<std::function<void()>>{
             [&] { renameInPlace (user ("Mine").getChildFile ("Pad.xml"), "Lead"); },
             [&] { choose (user ("Mine").getChildFile ("Strings.xml"), UserPresetItemComponent::deleteItem); },
             [&] { saveIntoNewBank ("Mine", "Keys"); } })
    {
        edit();
        const auto now = listed();
        EXPECT_EQ (now.size(), 1u);
        ASSERT_EQ (now.count (mine), 1u);
        EXPECT_EQ (now.at (mine), scans + 1);
        scans = now.at (mine);
        EXPECT_EQ (registry().getBankAt (bankIndex (user ("Mine"))), bankBefore);
    }
    EXPECT_EQ (current(), "Mine/Keys");

    // A new bank rebuilds the bank list, and only the new bank, now current, is listed.
    saveIntoNewBank ("Drums", "Kick");
    EXPECT_EQ (current(), "Drums/Kick");
    EXPECT_EQ (registry().getNumBanks(), 4);
    const auto afterNewBank = listed();
    EXPECT_EQ (afterNewBank.size(), 1u);
    EXPECT_EQ (afterNewBank.count (userPresetsFolder().getChildFile ("Drums").getFullPathName()), 1u);
}

} // namespace
