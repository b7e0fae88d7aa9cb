/*
 * Drives PresetRegistry and PresetBank against real folders under a temporary root. FakeModel
 * records every load attempt, accepts only files beginning with <preset/>, and counts resets, so
 * tests can see which file the registry asked for and when it fell back to the default. The
 * fixture builds a common and a user folder, constructs the registry over them and deletes
 * everything afterwards. Each test fills bank folders, calls rescan, acts through banks and the
 * registry, and then checks files on disk, the current bank/preset pair, model loads and listener
 * events. The last three tests use a full processor to cover state round-trips, special file
 * types, and two forked processes adding under one name at once.
 */
#include "sequencer/PresetRegistry.h"
#include "TestSupport.h"
#include "core/SafeFileWriter.h"
#include "core/XmlInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using quarn::PresetBank;
using quarn::PresetRegistry;

#if JUCE_WINDOWS
// Tests create dot-named folders and files, expecting them to be skipped, only when this is true.
constexpr bool dotNamesAreHidden = false;
#else
constexpr bool dotNamesAreHidden = true;
#endif

/** Loads any file holding "<preset/>", saves that text, and counts resets. */
class FakeModel : public quarn::PresetModel
{
public:
    // The listed name is the file name without its extension and with surrounding blanks trimmed,
    // so " Keys .txt" lists as Keys.
    std::string getPresetName (const juce::File& f) override
    {
        return f.getFileNameWithoutExtension().trim().toStdString();
    }

    // Each attempt is recorded before the file is read, so loads also counts failed loads of
    // broken files.
    bool loadPreset (const juce::File& f) override
    {
        loads.push_back (f.getFileName().toStdString());

        return f.loadFileAsString().startsWith ("<preset/>"); // anything else changes nothing
    }

    // saveWorks lets a test make both save paths fail.
    bool savePreset (const juce::File& f) override { return saveWorks && f.replaceWithText ("<preset/>"); }
    juce::File saveNewPreset (const std::function<juce::File()>& nextFreeFile) override
    {
        // 9 is the byte length of <preset/>. With saving switched off an invalid file is returned,
        // which addPreset treats as a failed save.
        return saveWorks ? quarn::SafeFileWriter::writeUnderFreeName (nextFreeFile, "<preset/>", 9) : juce::File();
    }
    std::string getDefaultPresetName() override { return "DEFAULT"; }
    // resets counts fallbacks to the default; tests compare it before and after a call to tell a
    // reset from a mere clearing of names.
    void resetToDefault() override { ++resets; }

    std::vector<std::string> loads;
    int resets = 0;
    bool saveWorks = true;
};

// Records every registry and bank notification as a string in arrival order, so a test can compare
// an exact sequence such as about then changed.
struct Recorder : PresetRegistry::Listener, PresetBank::Listener
{
    void presetSelected (const std::string& bank, const std::string& preset) override
    {
        events.push_back ("selected " + bank + "/" + preset);
    }
    void banksAboutToChange() override { events.push_back ("about"); }
    void banksChanged() override { events.push_back ("changed"); }
    void presetsChanged() override { events.push_back ("presets"); }

    std::vector<std::string> events;
};

// Each test gets a freshly named root, and the registry is built in the constructor, so the common
// and user folders exist before the test body runs.
class PresetRegistryTest : public ::testing::Test
{
protected:
    PresetRegistryTest()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("zelt-presets", {}, false);
        common = root.getChildFile ("common");
        user = root.getChildFile ("user");
        registry = std::make_unique<PresetRegistry> (model, common, user);
    }

    ~PresetRegistryTest() override
    {
        // The registry is destroyed first, while its folders still exist.
        registry.reset();
        root.deleteRecursively();
    }

    /** Writes presets into a bank folder: a name ending in "!" is a broken file. */
    void makeBank (const juce::File& parent, const juce::String& bank, std::initializer_list<const char*> files)
    {
        auto folder = parent.getChildFile (bank);
        folder.createDirectory();

        // A trailing ! is removed from the file name, so "2 Bad.xml!" writes 2 Bad.xml holding
        // text that does not start with <preset/> and fails FakeModel's load.
        for (juce::String f : files)
            folder.getChildFile (f.trimCharactersAtEnd ("!"))
                .replaceWithText (f.endsWithChar ('!') ? "<broken" : "<preset/>");
    }

    // Lists banks in registry order with (user) appended to writable ones, so one vector shows
    // both the order and where each bank came from.
    std::vector<std::string> bankNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < registry->getNumBanks(); ++i)
            names.push_back (registry->getBankAt (i)->getName() +
                             (registry->getBankAt (i)->isWritable() ? " (user)" : ""));
        return names;
    }

    static std::vector<std::string> presetNames (const PresetBank& bank)
    {
        std::vector<std::string> names;
        for (int i = 0; i < bank.getNumPresets(); ++i)
            names.push_back (bank.getEntry (i)->getName());
        return names;
    }

    // An empty selection formats as "/".
    std::string current() const { return registry->getCurrentBankName() + "/" + registry->getCurrentPresetName(); }

    // Throws instead of returning null, so a missing bank fails the test at once instead of
    // dereferencing null.
    PresetBank& bank (const std::string& name)
    {
        auto* b = registry->getBank (name);
        if (b == nullptr)
            throw std::runtime_error ("no bank " + name);
        return *b;
    }

    const PresetBank::Entry& entry (const std::string& bankName, const std::string& presetName)
    {
        auto& b = bank (bankName);
        for (int i = 0; i < b.getNumPresets(); ++i)
            if (b.getEntry (i)->getName() == presetName)
                return *b.getEntry (i);
        throw std::runtime_error ("no preset " + presetName);
    }

    juce::File root, common, user;
    FakeModel model;
    std::unique_ptr<PresetRegistry> registry;
};

// Common banks come first with Best of in front and the rest in byte order (Alpha, Zeta, alpha,
// best of), then user banks. A user bank sharing a common bank's name is still listed, but getBank
// returns the common one.
TEST_F (PresetRegistryTest, CreatesBothFoldersAndOrdersBanksWithBestOfFirst)
{
    EXPECT_TRUE (common.isDirectory());
    EXPECT_TRUE (user.isDirectory());

    for (auto name : { "Zeta", "Best of", "alpha", "Alpha", "best of" })
        makeBank (common, name, {});
    if (dotNamesAreHidden)
        makeBank (common, ".hidden", {});
    // The user folder Lead.alt is listed as bank Lead, as the expected list below shows.
    for (auto name : { "mine", "Best of", "Lead.alt" })
        makeBank (user, name, {});
    common.getChildFile ("loose.xml").replaceWithText ("<preset/>"); // a file is no bank

    registry->rescan();

    EXPECT_EQ (bankNames(), (std::vector<std::string>{ "Best of", "Alpha", "Zeta", "alpha", "best of", "Best of (user)",
                                                       "Lead (user)", "mine (user)" }));
    EXPECT_FALSE (registry->getBank ("Best of")->isWritable()); // the common bank shadows the user bank
    // Indices past either end return null.
    EXPECT_EQ (registry->getBankAt (-1), nullptr);
    EXPECT_EQ (registry->getBankAt (registry->getNumBanks()), nullptr);
}

// A plain file where the parent folder should be makes both folders impossible to create. The
// registry then has no banks, refuses new ones, and stepping neither loads nor resets.
TEST_F (PresetRegistryTest, AFolderThatCannotBeCreatedYieldsNoBanks)
{
    auto blocker = root.getChildFile ("file");
    blocker.replaceWithText ("x");
    PresetRegistry blocked (model, blocker.getChildFile ("Presets"), blocker.getChildFile ("User"));

    blocked.rescan();
    EXPECT_EQ (blocked.getNumBanks(), 0);
    EXPECT_EQ (blocked.createUserBank ("Mine"), "");
    blocked.selectNextPreset();
    blocked.selectPreviousPreset();
    EXPECT_EQ (model.resets, 0);
}

// Files of any extension are listed, while subfolders and hidden files are not, in natural order
// (2 Pad before 10 Lead). Reversing takes setSortForwards followed by a rescan of the bank.
TEST_F (PresetRegistryTest, BankListsFilesInNaturalOrderEitherWay)
{
    makeBank (user, "B", { "1 Init.xml", "10 Lead.xml", "2 Pad.xml", " Keys .txt" });
    if (dotNamesAreHidden)
        makeBank (user, "B", { ".hidden.xml" });
    user.getChildFile ("B").getChildFile ("sub").createDirectory();
    registry->rescan();

    auto& b = bank ("B");
    // Keys comes last because its trimmed name starts with a letter, after the numbered names.
    EXPECT_EQ (presetNames (b), (std::vector<std::string>{ "1 Init", "2 Pad", "10 Lead", "Keys" }));

    b.setSortForwards (false);
    b.rescan (false);
    EXPECT_EQ (presetNames (b), (std::vector<std::string>{ "Keys", "10 Lead", "2 Pad", "1 Init" }));
    // There are four entries, so index 4 is past the end and returns null.
    EXPECT_EQ (b.getEntry (4), nullptr);
}

// addPreset saves under a free name in the bank folder, loads the new file and makes it current.
// Pad.txt already has base name Pad, yet the first new file is still Pad.xml, so freeness is
// checked by full file name.
TEST_F (PresetRegistryTest, AddSavesUnderAFreeNameAndSelectsIt)
{
    makeBank (user, "Mine", { "Pad.txt" });
    registry->rescan();
    auto& mine = bank ("Mine");
    Recorder rec;
    registry->addListener (&rec);
    mine.addListener (&rec);

    mine.addPreset ("Pad");
    EXPECT_TRUE (mine.getFolder().getChildFile ("Pad.xml").existsAsFile());
    EXPECT_EQ (model.loads.back(), "Pad.xml") << "the new file, not Pad.txt of the same name";
    EXPECT_EQ (current(), "Mine/Pad");

    mine.addPreset ("Pad");
    EXPECT_EQ (model.loads.back(), "Pad(2).xml");
    EXPECT_EQ (current(), "Mine/Pad(2)");

    // The blank stays in the file name, but the listed name is trimmed, so the current name reads
    // Pad again.
    mine.addPreset ("Pad ");
    EXPECT_EQ (model.loads.back(), "Pad .xml");
    EXPECT_EQ (current(), "Mine/Pad");

    mine.addPreset ("../../escape");
    EXPECT_TRUE (mine.getFolder().getChildFile ("escape.xml").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("escape.xml").exists());

    // The bank announces its changed list before the registry announces the selection.
    EXPECT_EQ (rec.events[0], "presets");
    EXPECT_EQ (rec.events[1], "selected Mine/Pad");
    mine.removeListener (&rec);
    registry->removeListener (&rec);

    // A failed save changes nothing.
    model.saveWorks = false;
    const auto loads = model.loads.size();
    mine.addPreset ("Lost");
    EXPECT_EQ (model.loads.size(), loads);
    EXPECT_EQ (current(), "Mine/escape");
    // Pad.txt, Pad.xml, Pad(2).xml, Pad .xml and escape.xml make five files, so the failed save
    // added none and left the selection on Mine/escape.
    EXPECT_EQ (mine.getFolder().getNumberOfChildFiles (juce::File::findFiles), 5);
}

// Loading from a common bank works, but add, rename and delete on it change neither the list nor
// the files, and the selection stays on A.
TEST_F (PresetRegistryTest, ReadOnlyBanksRefuseEveryChange)
{
    makeBank (common, "Factory", { "A.xml", "B.xml" });
    registry->rescan();
    auto& factory = bank ("Factory");

    registry->loadPreset (entry ("Factory", "A"));
    factory.addPreset ("C");
    factory.renamePreset (entry ("Factory", "A"), "Z");
    factory.deletePreset (entry ("Factory", "A"));

    EXPECT_EQ (presetNames (factory), (std::vector<std::string>{ "A", "B" }));
    EXPECT_EQ (factory.getFolder().getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_EQ (current(), "Factory/A");
}

// Renaming never overwrites. Bass.txt renamed to Sub becomes Sub(2).xml because Sub.xml exists,
// and Sub.xml's marked content shows it was untouched.
TEST_F (PresetRegistryTest, RenameTakesAFreeNameAndKeepsTheSoundOfTheCurrentPreset)
{
    makeBank (user, "Mine", { "Bass.txt", "Sub.xml", "Lead.xml", "Keys.xml" });
    makeBank (user, "Other", { "Lead.xml" });
    registry->rescan();
    auto& mine = bank ("Mine");
    const auto folder = mine.getFolder();
    folder.getChildFile ("Sub.xml").replaceWithText ("<preset/><!-- original -->");

    mine.renamePreset (entry ("Mine", "Bass"), "Sub"); // onto an existing name
    EXPECT_TRUE (folder.getChildFile ("Sub(2).xml").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Bass.txt").exists());
    EXPECT_EQ (folder.getChildFile ("Sub.xml").loadFileAsString(), "<preset/><!-- original -->");

    mine.renamePreset (entry ("Mine", "Keys"), "Keys"); // its own name is taken
    EXPECT_TRUE (folder.getChildFile ("Keys(2).xml").existsAsFile());

    // Path parts are stripped as in findFreePresetFile, so the file stays in the bank folder as
    // Out.xml.
    mine.renamePreset (entry ("Mine", "Keys(2)"), "../../Out");
    EXPECT_TRUE (folder.getChildFile ("Out.xml").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("Out.xml").exists());

    // Renaming the current preset: no reload, the new name becomes current.
    registry->loadPreset (entry ("Mine", "Lead"));
    const auto loads = model.loads.size();
    Recorder rec;
    registry->addListener (&rec);
    mine.renamePreset (entry ("Mine", "Lead"), "Solo");
    // No new load is recorded: the model keeps its sound, only the registry's names change, and
    // exactly one selection event is sent.
    EXPECT_EQ (model.loads.size(), loads);
    EXPECT_EQ (current(), "Mine/Solo");
    EXPECT_EQ (rec.events, (std::vector<std::string>{ "selected Mine/Solo" }));

    // The same name in another bank is not the current preset.
    registry->loadPreset (entry ("Mine", "Sub"));
    bank ("Other").renamePreset (entry ("Other", "Lead"), "Sub");
    bank ("Other").renamePreset (entry ("Other", "Sub"), "Pad");
    EXPECT_EQ (current(), "Mine/Sub");
    // Only the loadPreset of Mine/Sub added a load; renaming Other's files left the selection
    // alone.
    EXPECT_EQ (model.loads.size(), loads + 1);

    // A move that fails leaves the file and the selection as they were.
    folder.getChildFile ("Sub.xml").deleteFile(); // vanished behind the bank's back
    // The entry still names Sub.xml, which no longer exists, so the move fails and the list
    // afterwards no longer shows Sub.
    mine.renamePreset (entry ("Mine", "Sub"), "Gone");
    EXPECT_FALSE (folder.getChildFile ("Gone.xml").exists());
    EXPECT_EQ (current(), "Mine/Sub");
    EXPECT_EQ (presetNames (mine), (std::vector<std::string>{ "Out", "Solo", "Sub(2)" }));

    // An entry of another bank is ignored.
    mine.renamePreset (entry ("Other", "Pad"), "X");
    mine.deletePreset (entry ("Other", "Pad"));
    EXPECT_TRUE (bank ("Other").getFolder().getChildFile ("Pad.xml").existsAsFile());
    EXPECT_EQ (presetNames (mine), (std::vector<std::string>{ "Out", "Solo", "Sub(2)" }));
    registry->removeListener (&rec);
}

// Deleting the current preset loads the entry before it, or the one after when it was first, and
// resets to the default when the bank is left empty. P3 goes to P2, P0 goes to P1, and the lone P1
// goes to "/".
TEST_F (PresetRegistryTest, DeletingTheCurrentPresetLoadsItsNeighbour)
{
    makeBank (user, "Mine", { "P0.xml", "P1.xml", "P2.xml", "P3.xml", "P4.xml" });
    makeBank (user, "Other", { "P2.xml" });
    registry->rescan();
    auto& mine = bank ("Mine");

    registry->loadPreset (entry ("Mine", "P3"));
    mine.deletePreset (entry ("Mine", "P3"));
    EXPECT_EQ (current(), "Mine/P2");
    EXPECT_EQ (model.loads.back(), "P2.xml");

    // Same name in another bank: not current, nothing loaded.
    const auto loads = model.loads.size();
    bank ("Other").deletePreset (entry ("Other", "P2"));
    EXPECT_EQ (current(), "Mine/P2");
    EXPECT_EQ (model.loads.size(), loads);

    // Another preset of the bank: the selection stays.
    mine.deletePreset (entry ("Mine", "P4"));
    EXPECT_EQ (current(), "Mine/P2");
    EXPECT_EQ (model.loads.size(), loads);

    registry->loadPreset (entry ("Mine", "P0"));
    mine.deletePreset (entry ("Mine", "P0"));
    EXPECT_EQ (current(), "Mine/P1");

    // Deleting P2 while P1 is not current leaves P1 alone in the bank, so deleting P1 next has no
    // neighbour to load.
    mine.deletePreset (entry ("Mine", "P2"));
    registry->loadPreset (entry ("Mine", "P1"));
    const auto resets = model.resets;
    mine.deletePreset (entry ("Mine", "P1"));
    EXPECT_EQ (current(), "/");
    EXPECT_EQ (model.resets, resets + 1);
    EXPECT_EQ (mine.getNumPresets(), 0);
    EXPECT_EQ (mine.getCurrentPresetIndex(), -1);
}

// Replacing B with a non-empty folder makes deleting it fail. The bank then only refreshes its
// list and tells its listeners, with no load and the selection still Mine/B.
TEST_F (PresetRegistryTest, ADeleteThatFailsOnlyRescans)
{
    makeBank (user, "Mine", { "A.xml", "B.xml" });
    registry->rescan();
    auto& mine = bank ("Mine");
    registry->loadPreset (entry ("Mine", "B"));

    // A folder where the file was cannot be deleted as a file.
    const auto& b = entry ("Mine", "B");
    const auto bFile = b.getFile();
    bFile.deleteFile();
    bFile.createDirectory();
    bFile.getChildFile ("keep").create();
    Recorder rec;
    mine.addListener (&rec);
    const auto loads = model.loads.size();

    mine.deletePreset (b);
    EXPECT_TRUE (bFile.isDirectory());
    EXPECT_EQ (rec.events, (std::vector<std::string>{ "presets" }));
    EXPECT_EQ (model.loads.size(), loads);
    EXPECT_EQ (current(), "Mine/B");
    mine.removeListener (&rec);
}

// A.xml and A.txt both list as A. The expected load is read from entry 0 rather than assumed.
TEST_F (PresetRegistryTest, SelectByNameLoadsOrThrowsAndEmptyClears)
{
    makeBank (user, "Mine", { "A.xml", "A.txt" });
    registry->rescan();
    auto& mine = bank ("Mine");

    mine.selectPresetByName ("A");
    EXPECT_EQ (model.loads.back(), mine.getEntry (0)->getFile().getFileName().toStdString());
    EXPECT_EQ (current(), "Mine/A");

    try
    {
        mine.selectPresetByName ("Missing");
        FAIL() << "expected an error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Could not find a preset with name: Missing");
    }
    EXPECT_EQ (current(), "Mine/A");

    const auto resets = model.resets;
    // An empty name resets to the default and clears the selection, whereas an unknown name throws
    // and leaves it.
    mine.selectPresetByName ("");
    EXPECT_EQ (current(), "/");
    EXPECT_EQ (model.resets, resets + 1);
}

// Loading a file that does not begin with <preset/> returns false without changing the selection,
// resetting or notifying.
TEST_F (PresetRegistryTest, ABrokenPresetChangesNothing)
{
    makeBank (user, "Mine", { "1 Good.xml", "2 Bad.xml!", "3 Next.xml", "4 Last.xml!" });
    registry->rescan();
    registry->loadPreset (entry ("Mine", "1 Good"));
    Recorder rec;
    registry->addListener (&rec);

    EXPECT_FALSE (registry->loadPreset (entry ("Mine", "2 Bad")));
    EXPECT_EQ (current(), "Mine/1 Good");
    EXPECT_EQ (model.resets, 0);
    EXPECT_TRUE (rec.events.empty());

    // Next and previous pass it by; past the last readable one comes the default.
    registry->selectNextPreset();
    EXPECT_EQ (current(), "Mine/3 Next");
    registry->selectPreviousPreset();
    EXPECT_EQ (current(), "Mine/1 Good");
    registry->loadPreset (entry ("Mine", "3 Next"));
    registry->selectNextPreset();
    // 3 Next is followed only by the broken 4 Last, so stepping forward reaches the default, which
    // costs one reset.
    EXPECT_EQ (current(), "/");
    EXPECT_EQ (model.resets, 1);

    // Deleting the current preset whose neighbour cannot be read keeps the sound, named by no preset.
    registry->loadPreset (entry ("Mine", "1 Good"));
    const auto loads = model.loads.size();
    bank ("Mine").deletePreset (entry ("Mine", "1 Good"));
    // One load is attempted, of the broken 2 Bad, and it fails. The selection is cleared but no
    // reset happens.
    EXPECT_EQ (model.loads.size(), loads + 1);
    EXPECT_EQ (current(), "/");
    EXPECT_EQ (model.resets, 1);
    registry->removeListener (&rec);
}

// selectPreset sets names and indices without asking the model to load. An unknown preset, an
// unknown bank or a bank name written as a path each reset and clear the selection.
TEST_F (PresetRegistryTest, SelectWithoutLoadingFindsBankAndPresetByName)
{
    makeBank (user, "Mine", { "A.xml" });
    registry->rescan();
    Recorder rec;
    registry->addListener (&rec);

    registry->selectPreset ("Mine", "A");
    EXPECT_EQ (current(), "Mine/A");
    EXPECT_TRUE (model.loads.empty());
    EXPECT_EQ (bank ("Mine").getCurrentPresetIndex(), 0);
    EXPECT_EQ (registry->getCurrentBankIndex(), 0);

    for (const auto& [bankName, presetName] : std::vector<std::pair<std::string, std::string>>{
             { "Mine", "Missing" }, { "Missing", "A" }, { "../user/Mine", "A" } })
    {
        registry->selectPreset ("Mine", "A");
        const auto resets = model.resets;
        registry->selectPreset (bankName, presetName);
        EXPECT_EQ (current(), "/");
        EXPECT_EQ (model.resets, resets + 1);
    }

    // Two empty names only clear the selection.
    registry->selectPreset ("Mine", "A");
    const auto resets = model.resets;
    // Two empty names clear without a reset but still notify listeners with an empty selection.
    registry->selectPreset ("", "");
    EXPECT_EQ (current(), "/");
    EXPECT_EQ (model.resets, resets);
    EXPECT_EQ (rec.events.back(), "selected /");
    EXPECT_TRUE (model.loads.empty());

    // notifyPresetSelected tells the listeners and keeps the names.
    registry->selectPreset ("Mine", "A");
    registry->notifyPresetSelected ({}, {});
    EXPECT_EQ (current(), "Mine/A");
    EXPECT_EQ (rec.events.back(), "selected /");
    registry->removeListener (&rec);
}

// Stepping walks every bank in list order, skips empty banks, and treats the default as one extra
// stop between the last preset and the first. From A/a2 forward this gives C/c1, default, A/a1,
// A/a2, C/c1.
TEST_F (PresetRegistryTest, NextAndPreviousRunThroughAllBanksAndTheDefault)
{
    makeBank (common, "A", { "a1.xml", "a2.xml" });
    makeBank (common, "B", {});
    makeBank (user, "C", { "c1.xml" });
    makeBank (user, "D", {});
    registry->rescan();

    registry->loadPreset (entry ("A", "a2"));
    std::vector<std::string> forward;
    for (int i = 0; i < 5; ++i)
    {
        registry->selectNextPreset();
        forward.push_back (current());
    }
    EXPECT_EQ (forward, (std::vector<std::string>{ "C/c1", "/", "A/a1", "A/a2", "C/c1" }));

    std::vector<std::string> backward;
    for (int i = 0; i < 5; ++i)
    {
        registry->selectPreviousPreset();
        backward.push_back (current());
    }
    EXPECT_EQ (backward, (std::vector<std::string>{ "A/a2", "A/a1", "/", "C/c1", "A/a2" }));
}

// With no presets anywhere, stepping does nothing at all: no event and no reset.
TEST_F (PresetRegistryTest, NextAndPreviousWithoutPresetsOrWithAVanishedSelection)
{
    makeBank (common, "Empty", {});
    registry->rescan();
    Recorder rec;
    registry->addListener (&rec);

    registry->selectNextPreset();
    registry->selectPreviousPreset();
    EXPECT_TRUE (rec.events.empty());
    EXPECT_EQ (model.resets, 0);
    registry->removeListener (&rec);

    // The current bank's folder vanished: stepping starts over.
    makeBank (user, "Gone", { "g.xml" });
    makeBank (user, "Here", { "h1.xml", "h2.xml" });
    registry->rescan();
    registry->loadPreset (entry ("Gone", "g"));
    user.getChildFile ("Gone").deleteRecursively();
    registry->rescan();
    // The rescan dropped the bank of the current preset, so the bank index is -1 and the next step
    // starts from the first preset.
    EXPECT_EQ (registry->getCurrentBankIndex(), -1);
    registry->selectNextPreset();
    EXPECT_EQ (current(), "Here/h1");

    registry->loadPreset (entry ("Here", "h1"));
    user.getChildFile ("Gone").createDirectory(); // the bank is back, empty
    makeBank (user, "Here", {});
    user.getChildFile ("Here").getChildFile ("h1.xml").deleteFile();
    registry->rescan();
    registry->selectNextPreset(); // current preset no longer in its bank: its first entry
    EXPECT_EQ (current(), "Here/h2");

    // h2 is current. Once its file is gone Here is empty, and the only earlier bank, Gone, is
    // empty too, so stepping back lands on the default.
    registry->selectPreset ("Here", "h2");
    user.getChildFile ("Here").getChildFile ("h2.xml").deleteFile();
    registry->rescan();
    registry->selectPreviousPreset(); // an empty current bank and nothing before it
    EXPECT_EQ (current(), "/");
}

// createUserBank cleans the name, creates the folder and rescans between about and changed events.
// It returns the folder name used, or empty when nothing usable is left.
TEST_F (PresetRegistryTest, CreateUserBankMakesASafeFolderAndRescans)
{
    Recorder rec;
    registry->addListener (&rec);

    EXPECT_EQ (registry->createUserBank ("My/Bank"), "MyBank");
    EXPECT_TRUE (user.getChildFile ("MyBank").isDirectory());
    EXPECT_EQ (rec.events, (std::vector<std::string>{ "about", "changed" }));
    ASSERT_NE (registry->getBank ("MyBank"), nullptr);
    EXPECT_TRUE (registry->getBank ("MyBank")->isWritable());

    EXPECT_EQ (registry->createUserBank ("MyBank"), "MyBank"); // an existing folder stays
    EXPECT_EQ (registry->createUserBank ("Live."), "Live");

    rec.events.clear();
    for (auto refused : { "", "  ", "..", "~" })
        EXPECT_EQ (registry->createUserBank (refused), "") << "'" << refused << "'";
    EXPECT_TRUE (rec.events.empty());
    // MyBank and Live are the only folders in user. root still holds just common and user, so no
    // refused name created anything.
    EXPECT_EQ (user.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    registry->removeListener (&rec);
}

// Uses a full processor and the real user presets folder. The selection made by addPreset must
// survive getStateInformation into a second processor.
TEST (PresetRegistryProcessor, APresetSavedAndSelectedThroughTheProcessorTravelsWithTheState)
{
    auto processor = zelt::test::makePreparedProcessor();
    auto& registry = processor->getPresetRegistry();

    ASSERT_EQ (registry.createUserBank ("Mine"), "Mine");
    registry.getBank ("Mine")->addPreset ("First");
    EXPECT_EQ (registry.getCurrentBankName(), "Mine");
    EXPECT_EQ (registry.getCurrentPresetName(), "First");

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    auto restored = zelt::test::makePreparedProcessor();
    restored->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (restored->getPresetRegistry().getCurrentBankName(), "Mine");
    EXPECT_EQ (restored->getPresetRegistry().getCurrentPresetName(), "First");

    // The bank lives in the real user folder rather than a temp root, so it is removed by hand.
    juce::File (quarn::userPresetsFolder().getChildFile ("Mine")).deleteRecursively();
}

TEST (PresetRegistryHostileFiles, OnlyRegularFilesArePresetsAndNoOperationBlocks)
{
    // A pipe opened for reading waits for a writer; a device never ends: either would hang here.
    const zelt::test::ScopedDeadline deadline (60);

    auto processor = zelt::test::makePreparedProcessor();
    auto& registry = processor->getPresetRegistry();
    ASSERT_EQ (registry.createUserBank ("Hostile"), "Hostile");
    ASSERT_EQ (registry.createUserBank ("Copies"), "Copies");
    const auto folder = quarn::userPresetsFolder().getChildFile ("Hostile");
    const auto copies = quarn::userPresetsFolder().getChildFile ("Copies");
    const auto outside = zelt::test::makeUniqueTempFolder ("zelt-outside");
    // Good.xml is the one ordinary preset each case is compared with. Elsewhere.xml sits outside
    // the banks as the target of the one valid link.
    ASSERT_TRUE (processor->savePreset (folder.getChildFile ("Good.xml")));
    ASSERT_TRUE (processor->savePreset (outside.getChildFile ("Elsewhere.xml")));

    const auto path = [] (const juce::File& f) { return f.getFullPathName().toRawUTF8(); };
    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        bool isPreset;
    } cases[] = {
        { "Pipe.xml", [&] (const juce::File& f) { return mkfifo (path (f), 0644) == 0; }, false },
        { "Zero.xml", [&] (const juce::File& f) { return symlink ("/dev/zero", path (f)) == 0; }, false },
        { "Loop.xml", [&] (const juce::File& f) { return symlink ("Loop.xml", path (f)) == 0; }, false },
        { "Folder.xml",
          [] (const juce::File& f)
          { return f.createDirectory() && f.getChildFile ("Inner.xml").replaceWithText ("x"); },
          false },
        { "Dangling.xml", [&] (const juce::File& f) { return symlink ("Gone.xml", path (f)) == 0; }, false },
        // A link that leads to a regular file is a preset like any other.
        { "Linked.xml",
          [&] (const juce::File& f) { return symlink (path (outside.getChildFile ("Elsewhere.xml")), path (f)) == 0; },
          true },
    };

    // lstat looks at the entry itself rather than its target, so a dangling or looping link still
    // counts as present.
    const auto stillThere = [&] (const juce::File& f)
    {
        struct stat info;
        return lstat (path (f), &info) == 0;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (c.make (file));
        registry.rescan();
        auto* bank = registry.getBank ("Hostile");
        auto* target = registry.getBank ("Copies");
        ASSERT_NE (bank, nullptr);
        ASSERT_NE (target, nullptr);

        // List: only what leads to a regular file.
        std::vector<std::string> names;
        for (int i = 0; i < bank->getNumPresets(); ++i)
            names.push_back (bank->getEntry (i)->getName());
        const std::vector<std::string> good{ "Good" }, withLink{ "Good", "Linked" };
        EXPECT_EQ (names, c.isPreset ? withLink : good);

        // Load, copy, rename and delete, through the entry the bank lists or one made by hand.
        const PresetBank::Entry handMade (*bank, file, processor->getPresetName (file));
        // Entry 1 exists only when Linked is listed after Good; otherwise the hand-built entry is
        // used.
        const auto* listed = bank->getNumPresets() > 1 ? bank->getEntry (1) : &handMade;

        EXPECT_EQ (registry.loadPreset (*listed), c.isPreset);
        EXPECT_EQ (processor->loadPreset (file), c.isPreset);
        EXPECT_EQ (target->addCopyOf (file), c.isPreset);
        EXPECT_EQ (target->getNumPresets(), c.isPreset ? 1 : 0);
        EXPECT_TRUE (copies.getChildFile (c.name).existsAsFile() == c.isPreset);

        const auto renamed = folder.getChildFile ("Renamed.xml");
        EXPECT_EQ (bank->renamePreset (*listed, "Renamed"), c.isPreset);
        // For the link case the entry itself moves to Renamed.xml; every other entry stays where
        // it was.
        EXPECT_EQ (stillThere (file), !c.isPreset);
        EXPECT_EQ (stillThere (renamed), c.isPreset);

        const auto* again = c.isPreset ? bank->getEntry (1) : &handMade;
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (bank->deletePreset (*again), c.isPreset);
        EXPECT_EQ (stillThere (file) || stillThere (renamed), !c.isPreset);

        if (c.isPreset) // the link went, not what it led to
            EXPECT_TRUE (outside.getChildFile ("Elsewhere.xml").existsAsFile());

        // Each case removes its own entry and any copy, so the next case starts with only
        // Good.xml.
        juce::File (file).deleteRecursively();
        for (const auto& f : copies.findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
    }

    // Only Good.xml is left once all cases have run.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
    folder.deleteRecursively();
    copies.deleteRecursively();
    outside.deleteRecursively();
}

// Two forked children each add 300 presets named Same to one folder. Every reported success must
// leave its own parseable file: 600 files in all, with no temporary file left over.
TEST (PresetRegistryTwoProcesses, PresetsAddedUnderOneNameAtOnceAreAllKept)
{
    auto processor = zelt::test::makePreparedProcessor();
    auto& registry = processor->getPresetRegistry();
    ASSERT_EQ (registry.createUserBank ("Race"), "Race");
    const auto folder = quarn::userPresetsFolder().getChildFile ("Race");
    constexpr int perProcess = 300;

    // Two processes add presets of one name at once; each reports its successes through a pipe.
    std::vector<std::pair<pid_t, int>> children;
    // Flushing before fork keeps buffered output from being written a second time by each child.
    std::fflush (nullptr);

    for (int i = 0; i < 2; ++i)
    {
        int ends[2];
        ASSERT_EQ (pipe (ends), 0);
        const pid_t child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // The child keeps only the write end. The parent closes its copy below, so a read sees
            // end-of-file if a child ends without writing.
            close (ends[0]);
            int successes = 0;
            try
            {
                // Any exception only stops the loop, so the child still reports the count reached
                // so far.
                for (int n = 0; n < perProcess; ++n)
                    if (auto* bank = registry.getBank ("Race"); bank != nullptr && bank->addPreset ("Same"))
                        ++successes;
            }
            catch (...)
            {
            }
            [[maybe_unused]] const auto written = write (ends[1], &successes, sizeof (successes));
            _exit (0); // no exit handlers: the parent's temporary home must stay
        }

        close (ends[1]);
        children.emplace_back (child, ends[0]);
    }

    int successes = 0;
    for (const auto& [child, readEnd] : children)
    {
        int count = 0;
        // Each child sends exactly one int, so a short read means the child ended before
        // reporting.
        EXPECT_EQ (read (readEnd, &count, sizeof (count)), (ssize_t)sizeof (count));
        close (readEnd);
        int status = 0;
        EXPECT_EQ (waitpid (child, &status, 0), child);
        successes += count;
    }

    // All 2 × 300 adds must succeed: a clash on the name has to produce a new number, not a
    // failure or an overwrite.
    EXPECT_EQ (successes, 2 * perProcess);

    // Every reported success left its own whole file, and no temporary file is left over.
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    EXPECT_EQ ((int)files.size(), 2 * perProcess);
    int whole = 0;
    // A file counts only when its name starts with Same, it has the .xml extension and it parses,
    // so a half-written file would lower the count.
    for (const auto& f : files)
        if (f.getFileName().startsWith ("Same") && f.hasFileExtension (".xml") && quarn::XmlInput::parseFile (f))
            ++whole;
    EXPECT_EQ (whole, 2 * perProcess);
    folder.deleteRecursively();
}

} // namespace
