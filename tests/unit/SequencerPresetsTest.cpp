/*
 * Tests how the sequencer finds, steps through and loads preset files from its presets folder, and
 * how it saves and loads a single desktop preset file. The fixture writes the folder's files
 * before it builds the processor, because the sequencer reads the list of names once per
 * processor. `where()` reduces the sequencer's state to the current preset name plus its offset,
 * and each written preset has its own offset. `PresetEvents` records every preset-change
 * notification as text, so a test can check which loads were announced and which were not.
 */
#include "SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using quarn::Sequencer;

namespace
{
// Registers itself on construction and unregisters on destruction, so it must be destroyed before
// the sequencer it watches. Each notification becomes the quoted name, plus " reset" when the flag
// is set, e.g. "'2 Pulse'" or "'' reset".
struct PresetEvents : Sequencer::Listener
{
    explicit PresetEvents (Sequencer& s) : sequencer (s) { sequencer.addListener (this); }
    ~PresetEvents() override { sequencer.removeListener (this); }

    void sequencerPresetChanged (const std::string& name, bool reset) override
    {
        events.push_back ("'" + name + "'" + (reset ? " reset" : ""));
    }

    Sequencer& sequencer;
    std::vector<std::string> events;
};

/** A presets folder holding four presets (told apart by their offsets), a
    broken file and a text file, and a processor built after them. */
class SequencerPresetsTest : public ::testing::Test
{
protected:
    // The files differ in their offsets, and two are not usable presets: "Broken.xml" lacks its
    // closing tag and "notes.txt" has the wrong extension. The upper-case ".XML" shows the
    // extension check ignores case.
    SequencerPresetsTest()
    {
        folder.createDirectory();
        write ("10 Wide.xml", R"(<sequencer offset="10" length="8"><parameter destination="knob1"/>)"
                              R"(<parameter/><parameter destination="dry-wet"/></sequencer>)");
        write ("2 Pulse.XML", R"(<sequencer offset="2" mutes="1"><parameter/></sequencer>)");
        write ("1 Basic.xml", R"(<sequencer offset="1"><parameter/><parameter/></sequencer>)");
        write ("Broken.xml", "<sequencer offset=\"3\"><parameter/>"); // cut short
        write ("notes.txt", R"(<sequencer offset="5"/>)");
        // Built only after the files exist, so that its list includes them.
        processor = zelt::test::makePreparedProcessor();
    }

    ~SequencerPresetsTest() override
    {
        // The processor goes first, so nothing still refers to the folder or to the desktop file
        // when they are deleted. Deleting the desktop file keeps one test's saved preset from
        // reaching the next test.
        processor.reset();
        folder.deleteRecursively();
        Sequencer::getDesktopPresetFile().deleteFile();
    }

    void write (const char* name, const char* text) { folder.getChildFile (name).replaceWithText (text); }

    Sequencer& seq() { return processor->getSequencer(); }

    /** The current preset's name and offset, e.g. "2 Pulse@2" or "@0". */
    std::string where() { return seq().getCurrentSequencerPresetName() + "@" + std::to_string (seq().getOffset()); }

    const juce::File folder = quarn::sequencerPresetsFolder();
    std::unique_ptr<quarn::QuarnAudioProcessor> processor;
};

TEST_F (SequencerPresetsTest, ListsXmlFilesInNaturalOrder)
{
    // "10 Wide" sorts after "2 Pulse" because the number prefixes are compared as numbers. The
    // broken file is still listed; it is only skipped when loading. Nothing is current before the
    // first load.
    EXPECT_EQ (seq().getSequencerPresetNames(),
               (std::vector<std::string>{ "1 Basic", "2 Pulse", "10 Wide", "Broken" }));
    EXPECT_EQ (seq().getCurrentSequencerPresetName(), "");

    // Listed once: a later file appears only in a new processor; a deleted one
    // leaves the list when the names are asked for.
    write ("0 Late.xml", "<sequencer/>");
    folder.getChildFile ("2 Pulse.XML").deleteFile();
    EXPECT_EQ (seq().getSequencerPresetNames(), (std::vector<std::string>{ "1 Basic", "10 Wide", "Broken" }));
}

TEST_F (SequencerPresetsTest, NextAndPreviousRunThroughTheDefaultAndSkipBrokenFiles)
{
    PresetEvents rec (seq());
    std::vector<std::string> forward;

    // Five steps forward from no preset pass through the three readable presets, then the default,
    // then wrap round. "Broken" is passed over without a notification.
    for (int i = 0; i < 5; ++i)
    {
        seq().loadNextSequencerPreset();
        forward.push_back (where());
    }

    EXPECT_EQ (forward, (std::vector<std::string>{ "1 Basic@1", "2 Pulse@2", "10 Wide@10", "@0", "1 Basic@1" }));
    EXPECT_EQ (rec.events, (std::vector<std::string>{ "'1 Basic'", "'2 Pulse'", "'10 Wide'", "''", "'1 Basic'" }));
    // "1 Basic" has no mutes attribute, so the mute on step 0 that "2 Pulse" set does not carry
    // over.
    EXPECT_TRUE (seq().isStepMuted (0) == false);

    std::vector<std::string> backward;
    for (int i = 0; i < 5; ++i)
    {
        seq().loadPreviousSequencerPreset();
        backward.push_back (where());
    }

    // Stepping back from "1 Basic" reaches the default first and ends on it again. "1 Basic" has
    // two parameter elements, and the default keeps that lane count.
    EXPECT_EQ (backward, (std::vector<std::string>{ "@0", "10 Wide@10", "2 Pulse@2", "1 Basic@1", "@0" }));
    EXPECT_EQ (seq().getNumLanes(), 2) << "the default keeps the lanes of the last preset";
}

TEST_F (SequencerPresetsTest, StepsFromAPresetThatLeftTheList)
{
    // The current preset leaves the list once the names are read again. Stepping from a name that
    // is no longer listed then starts from the list's ends.
    seq().loadSequencerPreset ("2 Pulse");
    folder.getChildFile ("2 Pulse.XML").deleteFile();
    seq().getSequencerPresetNames();

    seq().loadNextSequencerPreset();
    EXPECT_EQ (where(), "1 Basic@1");

    seq().loadSequencerPreset ("10 Wide");
    folder.getChildFile ("10 Wide.xml").deleteFile();
    seq().getSequencerPresetNames();
    // The entries left are "1 Basic" and "Broken". Stepping back wraps past the default, skips
    // "Broken" and lands on "1 Basic".
    seq().loadPreviousSequencerPreset(); // the last entry that can be read
    EXPECT_EQ (where(), "1 Basic@1");
}

TEST_F (SequencerPresetsTest, LockIsClearedByStepsAndTheDefaultButNotByName)
{
    seq().setSequencerLocked (true);
    seq().loadSequencerPreset ("2 Pulse");
    EXPECT_TRUE (seq().isSequencerLocked());
    EXPECT_EQ (where(), "2 Pulse@2");
    EXPECT_TRUE (seq().isStepMuted (0));

    seq().loadNextSequencerPreset();
    EXPECT_FALSE (seq().isSequencerLocked());

    seq().setSequencerLocked (true);
    seq().loadPreviousSequencerPreset();
    EXPECT_FALSE (seq().isSequencerLocked());

    seq().setSequencerLocked (true);
    seq().loadDefaultSequencerPreset (false);
    EXPECT_FALSE (seq().isSequencerLocked());
}

TEST_F (SequencerPresetsTest, ByNameAndBrokenFiles)
{
    PresetEvents rec (seq());

    seq().loadSequencerPreset ("10 Wide");
    ASSERT_EQ (seq().getNumLanes(), 3);
    // The destination attribute is resolved to the processor's own modulation parameter of that
    // name.
    EXPECT_EQ (seq().getLane (2).getDestination(), &processor->getModulationParameter ("dry-wet"));

    // A file that cannot be read changes nothing and announces nothing.
    seq().loadSequencerPreset ("Broken");
    EXPECT_EQ (where(), "10 Wide@10");
    EXPECT_EQ (seq().getNumLanes(), 3);
    EXPECT_EQ (rec.events, (std::vector<std::string>{ "'10 Wide'" }));

    // Names are exact; an unknown one loads the default, which keeps the three
    // lanes and disables lanes 0 and 1 only.
    seq().loadSequencerPreset ("10 wide");
    // "10 wide" differs from "10 Wide" only in case, which is enough to be unknown, so the default
    // is loaded and announced with an empty name.
    EXPECT_EQ (where(), "@0");
    EXPECT_EQ (rec.events.back(), "''");
    ASSERT_EQ (seq().getNumLanes(), 3);
    EXPECT_FALSE (seq().getLane (0).isEnabled());
    EXPECT_FALSE (seq().getLane (1).isEnabled());
    EXPECT_TRUE (seq().getLane (2).isEnabled());
    EXPECT_EQ (seq().getLane (2).getDestination(), &processor->getModulationParameter ("dry-wet"));
}

TEST_F (SequencerPresetsTest, NothingToStepThroughWhenNoFileCanBeRead)
{
    // Only an unreadable file remains, so neither stepping direction finds a preset, and the
    // default is not loaded either.
    processor.reset();
    folder.deleteRecursively();
    folder.createDirectory();
    write ("Bad.xml", "not xml");
    processor = zelt::test::makePreparedProcessor();
    PresetEvents rec (seq());

    // Edited and locked: the lanes and the lock stay exactly as they were.
    seq().getLane (2).setStepValue (5, 0.75f);
    seq().setSequencerLocked (true);
    const auto before = seq().createXml()->toString();

    seq().loadNextSequencerPreset();
    seq().loadPreviousSequencerPreset();
    EXPECT_TRUE (rec.events.empty());
    EXPECT_EQ (seq().createXml()->toString(), before);
    EXPECT_TRUE (seq().isSequencerLocked());
}

TEST_F (SequencerPresetsTest, OnlySmallRegularFilesAreReadAsPresets)
{
    // A valid preset grown by a comment to exactly the bound loads; one byte more is refused
    // unread. A pipe or a link to a device is not listed at all, and nothing waits on it.
    const zelt::test::ScopedDeadline deadline (60);
    processor.reset();
    folder.deleteRecursively();
    folder.createDirectory();

    // Pads a valid preset with a comment to an exact byte size. The padding is the target size
    // minus the header's bytes minus 3 for the closing "-->", so a 40-byte header aimed at 100
    // bytes gets 57 spaces.
    const auto padded = [] (int offset, juce::int64 size)
    {
        juce::String text = "<sequencer offset=\"" + juce::String (offset) + "\"><parameter/></sequencer><!--";
        const auto padding = (int)(size - text.getNumBytesAsUTF8() - 3);
        return text + juce::String::repeatedString (" ", padding) + "-->";
    };
    write ("1 Fits.xml", padded (1, Sequencer::maxPresetFileBytes).toRawUTF8());
    write ("2 Over.xml", padded (2, Sequencer::maxPresetFileBytes + 1).toRawUTF8());
    ASSERT_EQ (folder.getChildFile ("1 Fits.xml").getSize(), Sequencer::maxPresetFileBytes);
    ASSERT_EQ (folder.getChildFile ("2 Over.xml").getSize(), Sequencer::maxPresetFileBytes + 1);
    // Opening a FIFO for reading blocks until a writer appears. The link to /dev/zero would yield
    // bytes without end. Neither may be listed.
    ASSERT_EQ (mkfifo (folder.getChildFile ("3 Pipe.xml").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ (symlink ("/dev/zero", folder.getChildFile ("4 Zero.xml").getFullPathName().toRawUTF8()), 0);
    processor = zelt::test::makePreparedProcessor();

    // The oversized file is still listed; only loading it fails.
    EXPECT_EQ (seq().getSequencerPresetNames(), (std::vector<std::string>{ "1 Fits", "2 Over" }));
    std::vector<std::string> steps;
    for (int i = 0; i < 3; ++i)
    {
        seq().loadNextSequencerPreset();
        steps.push_back (where());
    }
    // Stepping skips "2 Over" just as it skips a broken file, so only "1 Fits" and the default
    // alternate.
    EXPECT_EQ (steps, (std::vector<std::string>{ "1 Fits@1", "@0", "1 Fits@1" }));

    // The failed load returns false and leaves the sequencer on "1 Fits".
    EXPECT_FALSE (seq().loadSequencerPreset ("2 Over"));
    EXPECT_EQ (where(), "1 Fits@1");

    // The desktop file is bounded alike.
    Sequencer::getDesktopPresetFile().getParentDirectory().createDirectory();
    Sequencer::getDesktopPresetFile().replaceWithText (padded (5, Sequencer::maxPresetFileBytes + 1));
    EXPECT_FALSE (seq().loadSequencerPresetFromDesktop());
    EXPECT_EQ (seq().getOffset(), 1);
}

TEST_F (SequencerPresetsTest, DesktopFileRoundTripTouchesNeitherPresetNorLock)
{
    auto desktop = Sequencer::getDesktopPresetFile();
    // Removing the parent directory checks that saving creates it.
    desktop.getParentDirectory().deleteRecursively(); // the desktop folder is made when missing

    seq().loadSequencerPreset ("10 Wide");
    seq().getLane (1).setStepValue (4, 0.25f);
    seq().setStepMute (7, true);
    const auto saved = seq().createXml()->toString();
    ASSERT_TRUE (seq().saveSequencerPresetToDesktop());
    ASSERT_TRUE (desktop.existsAsFile());
    EXPECT_TRUE (desktop.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    seq().loadSequencerPreset ("1 Basic");
    seq().setSequencerLocked (true);
    PresetEvents rec (seq());

    // The desktop load replaces the lanes and settings but keeps the current name and the lock,
    // and it sends no notification.
    ASSERT_TRUE (seq().loadSequencerPresetFromDesktop());
    EXPECT_EQ (seq().createXml()->toString(), saved);
    EXPECT_EQ (seq().getCurrentSequencerPresetName(), "1 Basic");
    EXPECT_TRUE (seq().isSequencerLocked());
    EXPECT_TRUE (rec.events.empty());

    // A broken desktop file changes nothing.
    desktop.replaceWithText ("<sequencer><parameter>");
    // Loads the default to give a known state to compare against after the failed desktop load.
    seq().loadDefaultSequencerPreset (false);
    const auto before = seq().createXml()->toString();
    EXPECT_FALSE (seq().loadSequencerPresetFromDesktop());
    EXPECT_EQ (seq().createXml()->toString(), before);

    // Saving replaces the old file whole.
    ASSERT_TRUE (seq().saveSequencerPresetToDesktop());
    // The saved file parses again, so nothing of the broken content it replaced is left in it.
    EXPECT_NE (juce::XmlDocument::parse (desktop), nullptr);
}

TEST_F (SequencerPresetsTest, TheProcessorResetLoadsTheDefault)
{
    PresetEvents rec (seq());
    seq().loadSequencerPreset ("2 Pulse");

    processor->resetToDefault();
    // The reset loads the default with the reset flag, which the listener shows as "'' reset".
    EXPECT_EQ (rec.events.back(), "'' reset");
    EXPECT_EQ (where(), "@0");
}

} // namespace
