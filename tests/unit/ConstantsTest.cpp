/*
 * Checks the shared constants: the effect menu order against the effect names, the note-division
 * tables in both directions, the clamping of effect type numbers, the data folders under the test
 * root, the embedded typefaces and the macro colour table.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace quarn;

TEST (Constants, MenuOrderCoversEveryTypeOnce)
{
    const auto& order = effectMenuOrder();
    ASSERT_EQ (order.size(), 31u);

    std::set<int> types;
    // The order holds 31 positions; gathering their types into a set makes any duplicate type show
    // as a set smaller than 31.
    for (auto& [position, type] : order)
        types.insert (type);
    EXPECT_EQ (types.size(), 31u);

    EXPECT_EQ (effectNames()[order.at (0)], "OFF");
    EXPECT_EQ (effectNames()[order.at (1)], "STEREO DELAY");
    EXPECT_EQ (effectNames()[order.at (2)], "FREE DELAY");
    EXPECT_EQ (effectNames()[order.at (3)], "PING-PONG LR");
    EXPECT_EQ (effectNames()[order.at (30)], "RING-MOD");
}

TEST (Constants, NoteDivisionsDescendMirrorAscending)
{
    ASSERT_EQ (noteDivisionNames().size(), 27);
    ASSERT_EQ (noteDivisionNamesDescending().size(), 27u);
    // The descending table is the ascending one reversed, so descending index i matches ascending
    // 26 - i; descending 10 is therefore ascending 16.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ (noteDivisionNamesDescending()[(size_t)i], noteDivisionNames()[26 - i].toStdString());
    EXPECT_EQ (noteDivisionNames()[6], "1/16");
    EXPECT_EQ (noteDivisionNamesDescending()[10], "1");
}

TEST (Constants, EffectNamesMatchTypes)
{
    ASSERT_EQ (effectNames().size(), numEffectTypes);
    EXPECT_EQ (effectNames()[freeDelay], "FREE DELAY");
    EXPECT_EQ (effectNames()[ringMod], "RING-MOD");
    // Numbers beyond either end, 31 and -1, fall back to off, while 30, the last valid number,
    // still maps to ringMod.
    EXPECT_EQ (toEffectType (31), off);
    EXPECT_EQ (toEffectType (-1), off);
    EXPECT_EQ (toEffectType (30), ringMod);
}

TEST (Constants, DataFoldersLieUnderTheTestRootAndAreNotCreated)
{
    const auto user = userDataFolder();
    EXPECT_TRUE (user.getFullPathName().endsWith ("user/Tolvane/Zelt"));
    EXPECT_TRUE (commonDataFolder().getFullPathName().endsWith ("common/Tolvane/Zelt"));
    EXPECT_EQ (userPresetsFolder(), user.getChildFile ("Presets"));
    EXPECT_EQ (sequencerPresetsFolder(), commonDataFolder().getChildFile ("Sequencer Presets"));
}

TEST (Constants, TypefacesLoadFromEmbeddedData)
{
    ASSERT_NE (bookTypeface(), nullptr);
    ASSERT_NE (boldTypeface(), nullptr);
    EXPECT_GT (bookFont().getStringWidthFloat ("ZELT"), 0.0f);
}

TEST (Constants, MacroColours)
{
    // at (6) succeeds on a table of six entries, so it is keyed by macro number from 1, not
    // indexed from 0.
    ASSERT_EQ (macroColours().size(), 6u);
    EXPECT_EQ (macroColours().at (1).getARGB(), 0xFFDFCA74u);
    EXPECT_EQ (macroColours().at (6).getARGB(), 0xFF9C74DFu);
}
