/*
 * Tests SafeFileWriter's whole-file writes, its moves that never replace a file, and its writes
 * under a free name. Each test works in a fresh temporary folder and checks both the returned
 * result and the folder's listing afterwards, so a stray temporary file counts as a failure.
 * runUnderFileSizeLimit forks a child with a lowered file-size limit, which makes writes fail
 * partway through, and the child reports its outcome as an exit code. The processor-level tests
 * send preset, sequence and settings saves through that limit and through read-only folders. Each
 * refused save must leave the old file, the sound and the selection exactly as they were.
 */
#include "core/SafeFileWriter.h"
#include "TestSupport.h"
#include "sequencer/PresetNames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using quarn::SafeFileWriter;
using Mode = quarn::SafeFileWriter::Mode;

namespace
{
struct SafeFileWriterTest : ::testing::Test
{
    // gtest builds a new fixture object for every TEST_F, so each test starts with its own empty
    // folder.
    juce::File folder = zelt::test::makeUniqueTempFolder ("zelt-writer");
    // The folder is removed in the destructor, so it also goes when an ASSERT ends the test early.
    ~SafeFileWriterTest() override { folder.deleteRecursively(); }

    /** Every name in a folder, hidden ones included, in order. */
    static juce::StringArray namesIn (const juce::File& f)
    {
        juce::StringArray names;
        for (const auto& child : f.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (child.getFileName());
        // The sort is case-sensitive, so listings compare against literal arrays in a fixed order:
        // "Pad(2).xml" sorts before "Pad.xml" because '(' comes before '.', and lowercase "sub"
        // comes after the uppercase names.
        names.sort (false);
        return names;
    }

    static bool writeText (const juce::File& target, const std::string& text, Mode mode)
    {
        // Passes the string's bytes and length with no terminator; an empty string gives length 0,
        // which the first test requires to succeed.
        return SafeFileWriter::write (target, text.data(), text.size(), mode);
    }
};

/** Runs check in a child process whose files may grow to at most limit bytes. SIGXFSZ is ignored
    there, so a write past the limit fails (or is cut short) instead of ending the process. Returns
    the child's exit code: check's result, or 100 and above when the child could not run it. */
int runUnderFileSizeLimit (rlim_t limit, const std::function<int()>& check)
{
    // Flushes stdio before forking, so pending output is written once by the parent and not also
    // held in the child's copy of the buffers.
    std::fflush (nullptr);
    const pid_t child = fork();

    if (child == 0)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        rlimit r{};
        // Only the soft limit is lowered; the hard limit read here stays, and lowering the soft
        // limit below it needs no privilege.
        getrlimit (RLIMIT_FSIZE, &r);
        r.rlim_cur = limit;

        if (setrlimit (RLIMIT_FSIZE, &r) != 0)
            _exit (100);

        // Stays 101 when check throws, because the catch-all leaves it unchanged.
        int code = 101;
        try
        {
            code = check();
        }
        catch (...)
        {
        }
        _exit (code); // no exit handlers: the parent's temporary home must stay
    }

    int status = 0;
    // A failed fork (negative pid) or a failed wait are both reported as 102, outside the range
    // that check uses.
    if (child < 0 || waitpid (child, &status, 0) != child)
        return 102;
    // A child ended by a signal has no exit status and gives 103.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 103;
}
} // namespace

// createNew refuses any existing target. replaceExisting overwrites it. The listing must hold only
// the real files.
TEST_F (SafeFileWriterTest, WritesWholeFilesAndReplacesOnlyWhenAsked)
{
    const auto target = folder.getChildFile ("A.xml");

    EXPECT_TRUE (writeText (target, "first", Mode::createNew));
    EXPECT_EQ (target.loadFileAsString(), "first");
    // The failed createNew must not touch the existing content, which the next line checks.
    EXPECT_FALSE (writeText (target, "second", Mode::createNew)); // never replaces
    EXPECT_EQ (target.loadFileAsString(), "first");

    EXPECT_TRUE (writeText (target, "third", Mode::replaceExisting));
    EXPECT_EQ (target.loadFileAsString(), "third");
    // A zero-length write is a valid whole file and must succeed.
    EXPECT_TRUE (writeText (folder.getChildFile ("Empty.xml"), "", Mode::createNew));
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "A.xml", "Empty.xml" })); // nothing left behind

    juce::XmlElement document ("Zelt");
    document.setAttribute ("label1", "x");
    // writeXml must produce exactly document.toString(), byte for byte.
    EXPECT_TRUE (SafeFileWriter::writeXml (target, document, Mode::replaceExisting));
    EXPECT_EQ (target.loadFileAsString(), document.toString());

    // Refused: a missing folder, a folder in the target's place, a read-only folder.
    EXPECT_FALSE (writeText (folder.getChildFile ("gone").getChildFile ("B.xml"), "x", Mode::replaceExisting));
    // A directory sitting at the target path must be refused and left as a directory.
    const auto directory = folder.getChildFile ("C.xml");
    ASSERT_TRUE (directory.createDirectory());
    EXPECT_FALSE (writeText (directory, "x", Mode::replaceExisting));
    EXPECT_TRUE (directory.isDirectory());

    if (geteuid() != 0) // permissions do not bind the superuser
    {
        // Non-recursive read-only removes write permission from the folder itself, so no new entry
        // can be created beside the target.
        ASSERT_TRUE (folder.setReadOnly (true, false));
        EXPECT_FALSE (writeText (target, "fourth", Mode::replaceExisting));
        // Write permission is restored so that teardown's deleteRecursively can empty the folder.
        folder.setReadOnly (false, false);
    }

    // After all three refusals the target still holds the XML written earlier.
    EXPECT_EQ (target.loadFileAsString(), document.toString());
    // The refused write into "gone" must not have created that folder, and the refused writes must
    // have left no temporary file.
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "A.xml", "C.xml", "Empty.xml" }));
}

TEST_F (SafeFileWriterTest, MovesNeverReplaceAFile)
{
    const auto a = folder.getChildFile ("A.xml");
    const auto b = folder.getChildFile ("B.xml");
    const auto c = folder.getChildFile ("C.xml");
    a.replaceWithText ("a");
    b.replaceWithText ("b");

    // An existing destination makes the move fail, and both files keep their content.
    EXPECT_FALSE (SafeFileWriter::moveWithoutReplacing (a, b));
    EXPECT_EQ (a.loadFileAsString(), "a");
    EXPECT_EQ (b.loadFileAsString(), "b");

    EXPECT_TRUE (SafeFileWriter::moveWithoutReplacing (a, c));
    EXPECT_FALSE (a.exists());
    EXPECT_EQ (c.loadFileAsString(), "a");

    EXPECT_FALSE (SafeFileWriter::moveWithoutReplacing (a, folder.getChildFile ("D.xml"))); // source gone
    // Moving a file onto itself is refused, and the file must survive the attempt.
    EXPECT_FALSE (SafeFileWriter::moveWithoutReplacing (c, c));
    EXPECT_TRUE (c.exists());
}

TEST_F (SafeFileWriterTest, ANameTakenBeforeTheMoveIsNeverReplacedButTheNextFreeOneIsTaken)
{
    // A finder that answers with names that another writer has taken by the time of the move.
    const auto taken = folder.getChildFile ("Pad.xml");
    taken.replaceWithText ("theirs");
    std::vector<juce::File> answers;
    // Returns a name source that hands out names in order and then repeats the last one without
    // end. Every answer is logged in answers, so a test can count how often the writer asked.
    const auto finder = [&] (std::vector<juce::File> names)
    {
        // answers is captured by reference so the test can read it. names and the counter are
        // copied per source, and mutable lets the counter advance.
        return [&answers, names, next = size_t (0)]() mutable
        {
            answers.push_back (next < names.size() ? names[next++] : names.back());
            return answers.back();
        };
    };
    const auto free = folder.getChildFile ("Pad(2).xml");

    // The first answer is already taken, so the writer must ask again and use the second; the 4 is
    // the byte count of "mine".
    EXPECT_EQ (SafeFileWriter::writeUnderFreeName (finder ({ taken, free }), "mine", 4), free);
    EXPECT_EQ (answers.size(), 2u);
    EXPECT_EQ (taken.loadFileAsString(), "theirs");
    EXPECT_EQ (free.loadFileAsString(), "mine");

    const auto source = folder.getChildFile ("Old.xml");
    source.replaceWithText ("old");
    const auto third = folder.getChildFile ("Pad(3).xml");
    // The second answer is taken by now because of the write above, so only the third is free.
    EXPECT_EQ (SafeFileWriter::moveToFreeName (source, finder ({ taken, free, third })), third);
    EXPECT_EQ (third.loadFileAsString(), "old");
    EXPECT_FALSE (source.exists());

    // Refused, leaving every file as it was: a finder that has no name, one that keeps giving taken
    // names (it is not asked without end) and one that leads out of the folder.
    answers.clear();
    // This source repeats a taken name forever; the writer must give up and return an empty File.
    EXPECT_EQ (SafeFileWriter::writeUnderFreeName (finder ({ taken }), "x", 1), juce::File());
    // The writer may ask at most once more than maxFreeNameAttempts.
    EXPECT_LE (answers.size(), (size_t)SafeFileWriter::maxFreeNameAttempts + 1);
    EXPECT_EQ (SafeFileWriter::writeUnderFreeName (finder ({ juce::File() }), "x", 1), juce::File());
    const auto sub = folder.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory());
    // The second name exists as a free path, but it lies in a subfolder, so it is refused as well.
    EXPECT_EQ (SafeFileWriter::writeUnderFreeName (finder ({ taken, sub.getChildFile ("Pad.xml") }), "x", 1),
               juce::File());
    // Pad(2).xml is taken and repeated forever, so the move fails and the source stays in place.
    EXPECT_EQ (SafeFileWriter::moveToFreeName (third, finder ({ free })), juce::File());
    // The listing matches what the earlier writes left, so no refusal created or removed an entry.
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Pad(2).xml", "Pad(3).xml", "Pad.xml", "sub" }));
    EXPECT_EQ (taken.loadFileAsString(), "theirs");
    EXPECT_EQ (free.loadFileAsString(), "mine");
    EXPECT_EQ (third.loadFileAsString(), "old");
}

TEST_F (SafeFileWriterTest, SavesCutShortFailWithoutTouchingTheOldFileOrTheSound)
{
    auto processor = zelt::test::makePreparedProcessor();
    auto& p = *processor;
    auto& registry = p.getPresetRegistry();
    ASSERT_EQ (registry.createUserBank ("Full Disk"), "Full Disk");
    auto* bank = registry.getBank ("Full Disk");
    ASSERT_NE (bank, nullptr);

    // Old files of every kind, written without a limit; then a sound that differs from them.
    ASSERT_TRUE (bank->addPreset ("Old"));
    const auto oldPreset = bank->getFolder().getChildFile ("Old.xml");
    ASSERT_TRUE (p.getSequencer().saveSequencerPresetToDesktop());
    ASSERT_TRUE (quarn::UserSettings::setGuiScale (1.5f));
    // Changes the sound after those files were written, so any save now has bytes that differ from
    // the old ones.
    p.setMacroLabel (0, "NEW SOUND");
    *p.gainOut = 0.25f;
    p.getSequencer().getParameterLane (2)->setStepValue (3, 0.125f);

    struct Row
    {
        const char* name;
        rlim_t limit; // below the size of the file the save writes
        juce::File oldFile;
        std::function<bool()> save;
    };
    // One row per kind of save. Each limit is set below the size of that row's old file, and the
    // assertion in the loop enforces this.
    const Row rows[] = {
        { "preset saved over an existing one", 1000, oldPreset, [&] { return p.savePreset (oldPreset); } },
        { "preset added to a bank", 1000, oldPreset, [&] { return bank->addPreset ("New"); } },
        { "sequence saved to the desktop", 1000, quarn::Sequencer::getDesktopPresetFile(),
          [&] { return p.getSequencer().saveSequencerPresetToDesktop(); } },
        { "settings", 20, quarn::UserSettings::getUserFile(), [] { return quarn::UserSettings::setGuiScale (0.75f); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::MemoryBlock oldBytes;
        ASSERT_TRUE (row.oldFile.loadFileAsData (oldBytes));
        ASSERT_GT (oldBytes.getSize(), row.limit) << "the limit must cut the save short";
        // The listing is taken before the save so that the child can spot any file left behind.
        const auto namesBefore = namesIn (row.oldFile.getParentDirectory());

        // The check runs in a forked copy of the process. Its in-memory changes never reach the
        // parent, but its file changes do, which is why the old bytes are compared from disk.
        const auto code = runUnderFileSizeLimit (row.limit,
                                                 [&]
                                                 {
                                                     // The sound and the selection are recorded inside
                                                     // the child, just before the save, so that only the
                                                     // save's own effects are compared.
                                                     const auto sound = p.createXml()->toString();
                                                     const auto selection = registry.getCurrentPresetName();

                                                     if (row.save())
                                                         return 1; // reported success

                                                     juce::MemoryBlock bytes;
                                                     if (!row.oldFile.loadFileAsData (bytes) || bytes != oldBytes)
                                                         return 2; // the old file changed

                                                     if (p.createXml()->toString() != sound ||
                                                         registry.getCurrentPresetName() != selection)
                                                         return 3; // the sound or the selection changed

                                                     if (namesIn (row.oldFile.getParentDirectory()) != namesBefore)
                                                         return 4; // a file was left behind

                                                     return 0;
                                                 });
        EXPECT_EQ (code, 0) << "1 success reported, 2 old file changed, 3 sound changed, 4 file left behind";
    }

    // Without the limit the same saves succeed.
    EXPECT_TRUE (p.savePreset (oldPreset));
    EXPECT_TRUE (oldPreset.loadFileAsString().contains ("NEW SOUND"));
    // The settings file and the bank folder are removed here, because the fixture's destructor
    // deletes only its own folder.
    quarn::UserSettings::closeFiles();
    quarn::UserSettings::getUserFile().deleteFile();
    bank->getFolder().deleteRecursively();
}

TEST_F (SafeFileWriterTest, TheLongestPresetNameIsSavedAndEveryRefusalIsReported)
{
    auto processor = zelt::test::makePreparedProcessor();
    auto& registry = processor->getPresetRegistry();
    ASSERT_EQ (registry.createUserBank ("Long"), "Long");
    auto* bank = registry.getBank ("Long");
    ASSERT_NE (bank, nullptr);

    // 80 three-byte characters: the longest safe name, twice (the second gets a number).
    std::string longest;
    for (int i = 0; i < 80; ++i)
        longest += "\xe2\x82\xac"; // €
    // The assertion holds only when the made-safe name's UTF-8 length is exactly maxSafeNameBytes,
    // so the test really uses the longest allowed name.
    ASSERT_EQ (
        quarn::makeSafeFileName (juce::String::fromUTF8 (longest.c_str()), quarn::NameKind::preset).getNumBytesAsUTF8(),
        quarn::maxSafeNameBytes);

    // The first add uses the bare name. The second finds it taken and gets "(2)", both in the
    // current preset name and in the file name.
    for (const auto* expected : { ".xml", "(2).xml" })
    {
        EXPECT_TRUE (bank->addPreset (longest));
        EXPECT_EQ (registry.getCurrentPresetName(), longest + (expected[0] == '(' ? "(2)" : ""));
        EXPECT_TRUE (
            bank->getFolder().getChildFile (juce::String::fromUTF8 ((longest + expected).c_str())).existsAsFile());
    }

    const auto* entry = bank->getEntry (0);
    ASSERT_NE (entry, nullptr);
    EXPECT_TRUE (bank->renamePreset (*entry, longest + "x")); // cut to the longest name, then numbered
    // A rename does not add a preset, so the bank still holds two.
    EXPECT_EQ (bank->getNumPresets(), 2);

    if (geteuid() != 0)
    {
        // With the bank folder read-only, adding, renaming and deleting must each report failure.
        // The sound must not change, and no preset may be lost.
        ASSERT_TRUE (bank->getFolder().setReadOnly (true, false));
        const auto sound = processor->createXml()->toString();
        EXPECT_FALSE (bank->addPreset ("Refused"));
        EXPECT_FALSE (bank->renamePreset (*bank->getEntry (0), "Refused"));
        EXPECT_FALSE (bank->deletePreset (*bank->getEntry (0)));
        EXPECT_EQ (processor->createXml()->toString(), sound);
        bank->getFolder().setReadOnly (false, false);
        EXPECT_EQ (bank->getNumPresets(), 2);
    }

    // Once write permission is back, deleting works again and the count drops to one.
    EXPECT_TRUE (bank->deletePreset (*bank->getEntry (0)));
    EXPECT_EQ (bank->getNumPresets(), 1);
    bank->getFolder().deleteRecursively();
}

// The cases show the exact shape that counts as a temporary name: a leading dot, "zelt-", eight
// hex digits in either case, and ".tmp" at the very end. Dropping the dot, a non-hex digit, seven
// digits, text in front or an extra extension each reject the name.
TEST (SafeFileWriterNames, OnlyTheWritersOwnTemporaryNamesAreSkippedInListings)
{
    const struct
    {
        const char* name;
        bool temporary;
    } cases[] = { { ".zelt-0123abcd.tmp", true },     { ".zelt-FFFFFFFF.tmp", true },
                  { "zelt-0123abcd.tmp", false },     { ".zelt-0123abcd.xml", false },
                  { ".zelt-0123abcg.tmp", false },    { ".zelt-0123abc.tmp", false },
                  { "A .zelt-0123abcd.tmp", false },  { "Bass.xml", false },
                  { ".zelt-0123abcd.tmp.xml", false } };

    // None of these files is created, so the expected true results show the check looks only at
    // the name.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (const auto& c : cases)
        EXPECT_EQ (SafeFileWriter::isTemporaryFile (folder.getChildFile (c.name)), c.temporary) << c.name;
}
