/*
 * Exercises the settings store on its user and common files: defaults when neither exists, where
 * both live, writing and reading back, the common file as a fallback that is never written, keys
 * that ignore case, bounds on corrupt, nested, crowded and overlong files, and use from processors
 * and several threads. The fixture closes the store and deletes both files before and after each
 * test, so every test starts on defaults. A test calls closeFiles before it looks at a file on
 * disk or expects the store to read again from what was written.
 */
#include "TestSupport.h"
#include "core/XmlInput.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace quarn;

namespace
{
struct SettingsFixture : ::testing::Test
{
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    // Closes the store before deleting, so the next read opens the files afresh and finds them
    // gone; running on both sides of each test keeps any test from inheriting another's files.
    static void clear()
    {
        UserSettings::closeFiles();
        UserSettings::getUserFile().deleteFile();
        UserSettings::getCommonFile().deleteFile();
    }

    // The data folders may not exist yet under the temporary home, so the parent is made first.
    // ASSERT_TRUE here returns only from this helper: the failure is recorded but the calling test
    // goes on.
    static void writeFile (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }
};
} // namespace

TEST_F (SettingsFixture, DefaultsWithoutFiles)
{
    EXPECT_EQ (UserSettings::getGuiScale(), 1.0f);
    EXPECT_TRUE (UserSettings::getUpdateMacrosWithStepValues());
    EXPECT_FALSE (UserSettings::getDefaultParamLaneIsRamp());
    EXPECT_TRUE (UserSettings::getClickStepNumberMutesStep());
    // Only getters ran above, so after closing no user file may exist: reading alone must create
    // nothing.
    UserSettings::closeFiles();
    EXPECT_FALSE (UserSettings::getUserFile().exists()); // reading writes nothing
}

TEST_F (SettingsFixture, FilesLiveUnderTheDataFolders)
{
    EXPECT_EQ (UserSettings::getUserFile(), userDataFolder().getChildFile ("Zelt.xml"));
    EXPECT_EQ (UserSettings::getCommonFile(), commonDataFolder().getChildFile ("Zelt.xml"));
}

TEST_F (SettingsFixture, WritesTheUserFileAndReadsItBack)
{
    UserSettings::setGuiScale (1.5f);
    UserSettings::setDefaultParamLaneIsRamp (true);
    // Closing is what the test waits on before checking that the file exists and parses.
    UserSettings::closeFiles();

    ASSERT_TRUE (UserSettings::getUserFile().existsAsFile());
    auto xml = XmlInput::parseFile (UserSettings::getUserFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));

    // These reads come after closeFiles, so they reopen the file just written.
    EXPECT_EQ (UserSettings::getGuiScale(), 1.5f);
    EXPECT_TRUE (UserSettings::getDefaultParamLaneIsRamp());
}

TEST_F (SettingsFixture, CommonFileIsAFallbackAndNeverWritten)
{
    const auto common = UserSettings::getCommonFile();
    // The common file sets the click switch off and the scale to 0.75; its bytes are kept to prove
    // later that nothing rewrote it.
    writeFile (common, R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="click-step-number-mutes-step" val="0"/><VALUE name="gui-scale" val="0.75"/></PROPERTIES>)");
    const auto before = common.loadFileAsString();

    EXPECT_FALSE (UserSettings::getClickStepNumberMutesStep());
    EXPECT_EQ (UserSettings::getGuiScale(), 0.75f);

    // The set goes to the user file only: after reopening, the click switch comes from the user
    // file while the scale still falls back to the common one.
    UserSettings::setClickStepNumberMutesStep (true);
    UserSettings::closeFiles();

    EXPECT_TRUE (UserSettings::getClickStepNumberMutesStep()); // the user's own value now
    EXPECT_EQ (UserSettings::getGuiScale(), 0.75f);
    UserSettings::closeFiles();
    EXPECT_EQ (common.loadFileAsString(), before);
}

TEST_F (SettingsFixture, KeysIgnoreCase)
{
    // The key is written with capitals, yet it still turns the switch off.
    writeFile (UserSettings::getUserFile(),
               R"(<PROPERTIES><VALUE name="Update-Macros-With-Step-Values" val="0"/></PROPERTIES>)");
    EXPECT_FALSE (UserSettings::getUpdateMacrosWithStepValues());
}

TEST_F (SettingsFixture, CorruptOrOutOfRangeValuesGiveDefaults)
{
    // A scale outside 0.5 to 2 is limited to it; one that is no positive number gives 1.
    const std::pair<const char*, float> files[] = {
        { "this is not xml <<<", 1.0f },
        { R"(<PROPERTIES><VALUE name="gui-scale" val="37"/></PROPERTIES>)", 2.0f },
        { R"(<PROPERTIES><VALUE name="gui-scale" val="nan"/></PROPERTIES>)", 1.0f },
        { R"(<PROPERTIES><VALUE name="gui-scale" val="inf"/></PROPERTIES>)", 1.0f },
        { R"(<PROPERTIES><VALUE name="gui-scale" val="0"/></PROPERTIES>)", 1.0f },
        { R"(<PROPERTIES><VALUE name="gui-scale" val="-1.5"/></PROPERTIES>)", 1.0f },
        { R"(<PROPERTIES><VALUE name="gui-scale" val="0.1"/></PROPERTIES>)", 0.5f },
        { "", 1.0f },
    };
    // Each file starts from a clear store. The second check shows that an unreadable file also
    // leaves the other switches at their defaults.
    for (auto& [text, scale] : files)
    {
        clear();
        writeFile (UserSettings::getUserFile(), text);
        EXPECT_EQ (UserSettings::getGuiScale(), scale) << text;
        EXPECT_TRUE (UserSettings::getUpdateMacrosWithStepValues()) << text;
    }
}

TEST_F (SettingsFixture, SettingTheSameValueWritesNothing)
{
    UserSettings::setUpdateMacrosWithStepValues (false);
    UserSettings::closeFiles();
    const auto file = UserSettings::getUserFile();
    const auto written = file.getLastModificationTime();
    // The file is backdated by an hour, so any rewrite would give a visibly newer time even on a
    // coarse file clock.
    file.setLastModificationTime (written - juce::RelativeTime::hours (1));
    const auto marked = file.getLastModificationTime();

    UserSettings::setUpdateMacrosWithStepValues (false);
    UserSettings::closeFiles();
    EXPECT_EQ (file.getLastModificationTime(), marked);
}

TEST_F (SettingsFixture, ProcessorMirrorsTheSwitches)
{
    UserSettings::setClickStepNumberMutesStep (false);
    UserSettings::setDefaultParamLaneIsRamp (true);

    // A new processor reads the switches stored above.
    QuarnAudioProcessor a;
    EXPECT_FALSE (a.getClickStepNumberMutesStep());
    EXPECT_TRUE (a.getDefaultParamLaneIsRamp());
    EXPECT_TRUE (a.getUpdateMacrosWithStepValues());

    // Setting a switch through one processor writes it to the store, and a later processor b reads
    // the new value.
    a.setUpdateMacrosWithStepValues (false);
    EXPECT_FALSE (UserSettings::getUpdateMacrosWithStepValues());

    QuarnAudioProcessor b;
    EXPECT_FALSE (b.getUpdateMacrosWithStepValues());
}

TEST_F (SettingsFixture, DeeplyNestedFilesGiveTheDefaultsAndEveryInstanceConstructs)
{
    // 100000 levels of nesting are refused as a whole, so the 1.5 scale inside is never read and
    // the default 1 applies. Both files are built this way, and two processors are constructed to
    // show each instance still starts.
    const auto nested = "<PROPERTIES><VALUE name=\"gui-scale\" val=\"1.5\"/>" +
                        juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) +
                        "</PROPERTIES>";
    writeFile (UserSettings::getUserFile(), nested);
    writeFile (UserSettings::getCommonFile(), nested);

    for (int i = 0; i < 2; ++i)
    {
        QuarnAudioProcessor p;
        EXPECT_TRUE (p.getClickStepNumberMutesStep());
        EXPECT_EQ (UserSettings::getGuiScale(), 1.0f);
    }
}

TEST_F (SettingsFixture, AFileOfManyKeysKeepsTheKnownOnesAndABoundedNumberOfOthers)
{
    // 80,000 distinct keys with the known ones last: they are still read; of
    // the others only the first maxOtherKeys are kept and written back. A store
    // that held them all took minutes to fill.
    constexpr int keys = 80000;
    std::string text ("<PROPERTIES>"); // a juce::String would copy itself on every append
    for (int i = 0; i < keys; ++i)
        text += "<VALUE name=\"key-" + std::to_string (i) + "\" val=\"" + std::to_string (i) + "\"/>";
    text += "<VALUE name=\"GUI-SCALE\" val=\"1.5\"/><VALUE name=\"click-step-number-mutes-step\" val=\"0\"/>"
            "</PROPERTIES>";
    writeFile (UserSettings::getUserFile(), juce::String (text));

    // The known keys come after 80,000 others and are still read.
    EXPECT_EQ (UserSettings::getGuiScale(), 1.5f);
    EXPECT_FALSE (UserSettings::getClickStepNumberMutesStep());

    ASSERT_TRUE (UserSettings::setDefaultParamLaneIsRamp (true));
    const auto written = XmlInput::parseFile (UserSettings::getUserFile());
    ASSERT_NE (written, nullptr);
    juce::StringArray names;
    for (auto* value : written->getChildWithTagNameIterator ("VALUE"))
        names.add (value->getStringAttribute ("name"));

    // The kept unknown keys, plus GUI-SCALE, the click key and the lane key just set, make
    // maxOtherKeys + 3.
    ASSERT_EQ (names.size(), (int)UserSettings::maxOtherKeys + 3);
    for (int i = 0; i < (int)UserSettings::maxOtherKeys; ++i)
        EXPECT_EQ (names[i], "key-" + juce::String (i));
    EXPECT_TRUE (names.contains ("GUI-SCALE"));
    // A key that was not in the file is appended after all the others.
    EXPECT_EQ (names[names.size() - 1], UserSettings::defaultLaneIsRampKey);
}

TEST_F (SettingsFixture, OverlongKeysAreIgnoredAndOverlongValuesCut)
{
    const auto longText = juce::String::repeatedString ("7", 1 << 20);
    writeFile (UserSettings::getUserFile(), "<PROPERTIES><VALUE name=\"" +
                                                juce::String::repeatedString ("k", UserSettings::maxKeyLength + 1) +
                                                "\" val=\"1\"/><VALUE name=\"long\" val=\"" + longText + "\"/>" +
                                                "<VALUE name=\"gui-scale\" val=\"0.75" +
                                                juce::String::repeatedString (" ", 1 << 20) + "\"/></PROPERTIES>");

    // The value is cut, but what is left is 0.75 followed by spaces, which still reads as 0.75.
    EXPECT_EQ (UserSettings::getGuiScale(), 0.75f);
    ASSERT_TRUE (UserSettings::setUpdateMacrosWithStepValues (false));
    const auto written = XmlInput::parseFile (UserSettings::getUserFile());
    ASSERT_NE (written, nullptr);
    // The overlong key is dropped, leaving the long value, the scale and the switch just set. The
    // cut values keep their first maxValueLength characters.
    ASSERT_EQ (written->getNumChildElements(), 3);
    EXPECT_EQ (written->getChildElement (0)->getStringAttribute ("name"), "long");
    EXPECT_EQ (written->getChildElement (0)->getStringAttribute ("val"),
               longText.substring (0, UserSettings::maxValueLength));
    EXPECT_EQ (written->getChildElement (1)->getStringAttribute ("val").length(), UserSettings::maxValueLength);
}

// Each thread makes 50 processors. Thread t changes a switch whenever i % 10 == t, setting it true
// at i = t, t + 20 and t + 40 and false at t + 10 and t + 30, while every instance must still read
// the lane switch as true.
TEST (SettingsThreads, InstancesComeAndGoOnFourThreadsAtOnce)
{
    // Hosts scan and load plug-ins on worker threads; every instance reads the settings as it
    // starts and lets them go as it ends, and some change them meanwhile.
    UserSettings::setDefaultParamLaneIsRamp (true);
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [t]
            {
                for (int i = 0; i < 50; ++i)
                {
                    auto p = std::make_unique<QuarnAudioProcessor>();
                    EXPECT_TRUE (p->getDefaultParamLaneIsRamp());
                    if (i % 10 == t)
                        p->setUpdateMacrosWithStepValues (i % 20 == t);
                }
            });

    for (auto& thread : threads)
        thread.join();

    // After all threads join, reopening the file must still give the lane value set before they
    // started. This test has no fixture, so it deletes the user file itself.
    UserSettings::closeFiles();
    EXPECT_TRUE (UserSettings::getDefaultParamLaneIsRamp());
    UserSettings::closeFiles();
    UserSettings::getUserFile().deleteFile();
}
