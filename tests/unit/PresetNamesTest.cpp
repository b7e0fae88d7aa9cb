/*
 * Checks the naming rules that preset handling depends on. These are a natural, case-blind order
 * for preset and file names, a plain byte order for bank names, lookup of a preset file by exact
 * base name, and the mapping of any user text onto a free, cleaned file name inside a given
 * folder. The order tests run one table of name pairs in both directions. They then check the
 * strict-weak-order properties over every pair and triple of names, and sort those names with a
 * separate checked sort. The file tests work in a fresh temporary folder that a scoped helper
 * deletes when each test ends.
 */
#include "sequencer/PresetNames.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelt::test
{
// The test below expects out, which must already hold count strings, to come back holding the
// count names ordered by naturalNameLess.
void sortNamesWithCheckedLibrary (const std::string* names, std::size_t count, std::string* out);
}

namespace
{
using quarn::naturalNameLess;

// getNonexistentChildFile picks a name not yet present under the temp directory, so a folder left
// behind by an earlier run is never reused.
juce::File makeTempFolder()
{
    auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zelt-names", {}, false);
    folder.createDirectory();
    return folder;
}

// Owns one fresh temp folder for the length of a test and deletes it with all its contents on
// destruction, so files created by findFreePresetFile do not pile up between runs.
struct ScopedFolder
{
    juce::File folder = makeTempFolder();
    ~ScopedFolder() { folder.deleteRecursively(); }
};

const std::string eAcute = "\xc3\xa9";    // é
const std::string capEAcute = "\xc3\x89"; // É

// One row of the order table. Both directions are checked, so an expected value of 0 requires that
// neither name is less than the other.
struct OrderCase
{
    std::string a, b;
    int expected; // -1: a first, 0: equivalent, 1: b first
};

// Each row pins one rule: numbers compare by value (2 before 10, 9a before 10), leading zeros and
// case do not count, digits come before letters, a prefix comes first, and numbers past 2147483647
// compare equal to it while 2147483646 stays below. The table also expects 1 b and 1 a to be
// equivalent.
const std::vector<OrderCase> orderCases{
    { "2 Lead.xml", "10 Bass.xml", -1 },
    { "10 Bass.xml", "Acid.xml", -1 },
    { "7 Pad.xml", "007 Keys.xml", 0 },
    { "1 b", "1 a", 0 },
    { "Bass", "bass", 0 },
    { "Ab", "ab c", -1 },
    { "", "a", -1 },
    { "", "0", -1 },
    { "", "", 0 },
    { "9a", "10", -1 },
    { "a b", "ab", -1 },                             // blank before letter
    { " 1", "0", -1 },                               // a blank first: plain bytes
    { "99999999999999999999 x", "2147483647 y", 0 }, // saturates
    { "2147483646", "99999999999999999999", -1 },
    { "z", capEAcute + "tude", -1 }, // bytes of UTF-8 count as unsigned
    { capEAcute, eAcute, -1 },       // only ASCII letters are lower-cased
    { "Z", "[", 1 },                 // 'z' after lower-casing is above '['
};

// naturalNameLess (a, b) must be true only for rows marked -1, and naturalNameLess (b, a) only for
// rows marked 1, so an equivalent pair fails if either call returns true.
TEST (NaturalOrder, TableOfNames)
{
    for (const auto& c : orderCases)
    {
        SCOPED_TRACE ("'" + c.a + "' vs '" + c.b + "'");
        EXPECT_EQ (naturalNameLess (c.a, c.b), c.expected < 0);
        EXPECT_EQ (naturalNameLess (c.b, c.a), c.expected > 0);
    }
}

// The 17 rows give 34 names and 11 extras are added, so 45 names are checked for irreflexivity,
// asymmetry, transitivity of less and transitivity of equivalence, which is 45 × 45 × 45 = 91125
// triples.
TEST (NaturalOrder, IsAStrictWeakOrderAndSortsUnderTheCheckedLibrary)
{
    std::vector<std::string> names;

    for (const auto& c : orderCases)
    {
        names.push_back (c.a);
        names.push_back (c.b);
    }

    for (auto extra : { "1", "01", "1x", "10", "x", "X", "~", "Best of", "best of", "\x7f", "\xff" })
        names.push_back (extra);

    // Two names are equivalent when neither is less than the other. A sort also needs this
    // relation to be transitive, or equal-ranking names could be placed inconsistently.
    auto equivalent = [] (const std::string& x, const std::string& y)
    { return !naturalNameLess (x, y) && !naturalNameLess (y, x); };

    for (const auto& a : names)
    {
        EXPECT_FALSE (naturalNameLess (a, a)) << a;

        for (const auto& b : names)
        {
            EXPECT_FALSE (naturalNameLess (a, b) && naturalNameLess (b, a)) << a << " / " << b;

            for (const auto& c : names)
            {
                if (naturalNameLess (a, b) && naturalNameLess (b, c))
                {
                    EXPECT_TRUE (naturalNameLess (a, c)) << a << " < " << b << " < " << c;
                }

                if (equivalent (a, b) && equivalent (b, c))
                {
                    EXPECT_TRUE (equivalent (a, c)) << a << " ~ " << b << " ~ " << c;
                }
            }
        }
    }

    // sorted is sized up front because the helper writes through a raw pointer and cannot grow the
    // vector.
    std::vector<std::string> sorted (names.size());
    zelt::test::sortNamesWithCheckedLibrary (names.data(), names.size(), sorted.data());
    EXPECT_TRUE (std::is_sorted (sorted.begin(), sorted.end(), naturalNameLess));
}

// The bool picks ascending (true) or descending (false) order. File comparison looks only at the
// file name, and bank names use a separate byte-wise order.
TEST (NaturalOrder, DirectionsFilesAndBanks)
{
    EXPECT_TRUE (quarn::comparePresetNamesNaturally ("2 Lead", "10 Bass", true));
    EXPECT_TRUE (quarn::comparePresetNamesNaturally ("10 Bass", "2 Lead", false));
    EXPECT_TRUE (quarn::comparePresetNamesNaturally ("b", "a", false));

    // File names compare whole, extension included; folders further up do not count.
    const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // The parent folders z and a would order the pair the other way, so only 2 Lead.xml against 10
    // Bass.xml can decide the result.
    EXPECT_TRUE (
        quarn::compareFileNamesNaturally (tmp.getChildFile ("z/2 Lead.xml"), tmp.getChildFile ("a/10 Bass.xml")));
    EXPECT_TRUE (quarn::compareFileNamesNaturally (tmp.getChildFile ("Pad.a"), tmp.getChildFile ("Pad.b")));

    // Bank names: plain unsigned bytes, case-sensitive, digits not read as numbers.
    EXPECT_TRUE (quarn::compareBankNames ("Bank 10", "Bank 2"));
    // In byte order capitals precede lower case, so Zeta precedes alpha. A prefix also comes
    // first, and a UTF-8 lead byte above ASCII sorts after z.
    EXPECT_TRUE (quarn::compareBankNames ("Zeta", "alpha"));
    EXPECT_TRUE (quarn::compareBankNames ("Best", "Best of"));
    EXPECT_TRUE (quarn::compareBankNames ("z", capEAcute));
    EXPECT_FALSE (quarn::compareBankNames ("a", "a"));
}

// The match is on the file name minus its last extension, exact and case-sensitive: Init finds
// Init.xml and not init.xml, Init.old keeps its inner dot, and INIT finds nothing.
TEST (PresetNames, FindSequencerPresetByExactBaseName)
{
    const auto p = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("p");
    const std::vector<juce::File> files{ p.getChildFile ("init.xml"), p.getChildFile ("Init.xml"),
                                         p.getChildFile ("Init.old.xml"), p.getChildFile (".xml") };

    EXPECT_EQ (quarn::findSequencerPresetByName (files, "Init") - files.begin(), 1);
    EXPECT_EQ (quarn::findSequencerPresetByName (files, "Init.old") - files.begin(), 2);
    EXPECT_EQ (quarn::findSequencerPresetByName (files, "INIT"), files.end());
    // The file name that is only a suffix is its own base name.
    EXPECT_EQ (quarn::findSequencerPresetByName (files, ""), files.end());
    EXPECT_EQ (quarn::findSequencerPresetByName (files, ".xml") - files.begin(), 3);
}

// Each created file stays on disk, so the next call must pick a new name. The second Pad gets (2),
// and a name that already ends in a bracketed number counts on from it instead of nesting
// brackets.
TEST (PresetNames, FreePresetFilesAreNumberedAndNeverReplaceAFile)
{
    ScopedFolder tmp;
    const auto& folder = tmp.folder;

    auto create = [&] (const std::string& name)
    {
        auto f = quarn::findFreePresetFile (folder, name);
        EXPECT_TRUE (f.create());
        return f.getFileName().toStdString();
    };

    EXPECT_EQ (create ("Pad"), "Pad.xml");
    EXPECT_EQ (create ("Pad"), "Pad(2).xml");
    EXPECT_EQ (create ("Pad"), "Pad(3).xml");
    EXPECT_EQ (create ("Pad "), "Pad .xml"); // the blank stays in the file name
    // The slash is removed rather than read as a folder, so A/B and AB share the base name AB and
    // the later one gets (2).
    EXPECT_EQ (create ("A/B"), "AB.xml");
    EXPECT_EQ (create ("AB"), "AB(2).xml");

    folder.getChildFile ("Lead(4).xml").create();
    EXPECT_EQ (create ("Lead(4)"), "Lead(5).xml"); // counts on from the bracketed number

    folder.getChildFile ("Keys.xml").createDirectory(); // a folder takes the name too
    EXPECT_EQ (create ("Keys"), "Keys(2).xml");
}

// Feeds empty, blank, dot-only, tilde, path-like, device-reserved and over-long names. Each result
// must be a direct child of folder with the expected cleaned name, and reserved names such as CON
// get a leading underscore.
TEST (PresetNames, EveryNameStaysInsideItsFolder)
{
    ScopedFolder tmp;
    const auto folder = tmp.folder.getChildFile ("bank");
    folder.createDirectory();

    // 300 one-byte characters and 300 two-byte characters (600 bytes) are both too long. The
    // shortened name must stay between 100 and 240 UTF-8 bytes and end on a whole character.
    const std::string longName (300, 'x');
    std::string longUtf8;
    for (int i = 0; i < 300; ++i)
        longUtf8 += eAcute;

    const std::vector<std::pair<std::string, std::string>> cases{
        { "..", "Untitled.xml" },     { ".", "Untitled.xml" },
        { "~", "Untitled.xml" },      { "~root", "root.xml" },
        { ".hidden", "hidden.xml" },  { "a/b", "ab.xml" },
        { "a\\b", "ab.xml" },         { "../../etc/passwd", "etcpasswd.xml" },
        { "", "Untitled.xml" },       { "   ", "Untitled.xml" },
        { "\t\n", "Untitled.xml" },   { "Bass\x01\x1f\x7f", "Bass.xml" },
        { "CON", "_CON.xml" },        { "lpt1.mid", "_lpt1.mid.xml" },
        { "Console", "Console.xml" }, { "/abs/path", "abspath.xml" },
    };

    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE ("name '" + name + "'");
        const auto f = quarn::findFreePresetFile (folder, name);
        EXPECT_EQ (f.getParentDirectory(), folder);
        EXPECT_EQ (f.getFileName().toStdString(), expected);
    }

    // The third name also starts with ~ and a dot, so leading characters are stripped as well as
    // the length being cut.
    for (const auto& name : { longName, longUtf8, "~." + longUtf8 + "x" })
    {
        const auto safe = quarn::makeSafeFileName (juce::String::fromUTF8 (name.c_str()), quarn::NameKind::preset);
        EXPECT_LE (safe.getNumBytesAsUTF8(), 240u);
        EXPECT_GE (safe.getNumBytesAsUTF8(), 100u);

        const auto f = quarn::findFreePresetFile (folder, name);
        ASSERT_EQ (f.getParentDirectory(), folder);
        EXPECT_TRUE (f.hasFileExtension (".xml"));
        EXPECT_TRUE (f.create()) << "the file system takes the name";

        const auto bytes = f.getFileName().toStdString();
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (bytes.c_str(), (int)bytes.size()))
            << "no character is cut in half";
    }

    // A default-constructed folder yields a default-constructed file.
    EXPECT_EQ (quarn::findFreePresetFile (juce::File(), "Pad"), juce::File());
}

// Unlike presets, banks get no fallback name. Anything that cleans down to nothing returns an
// empty string, which callers treat as a refusal.
TEST (PresetNames, BankNamesAreRefusedWhenNothingUsableIsLeft)
{
    using quarn::NameKind;

    for (auto name : { "", "   ", "..", ".", "~", "/", ". .", "\x01" })
        EXPECT_TRUE (quarn::makeSafeFileName (name, NameKind::bank).isEmpty()) << "'" << name << "'";

    EXPECT_EQ (quarn::makeSafeFileName ("My/Bank", NameKind::bank), "MyBank");
    // For banks, trailing dots and blanks are trimmed while a leading blank is kept.
    EXPECT_EQ (quarn::makeSafeFileName ("Live. ", NameKind::bank), "Live");
    EXPECT_EQ (quarn::makeSafeFileName (" Live", NameKind::bank), " Live");
    EXPECT_EQ (quarn::makeSafeFileName ("..", NameKind::preset), "Untitled");
}

} // namespace

// 255 two-byte characters pass unchanged. Appending abc keeps only the a, so the bound falls
// exactly one character past them, while short names are untouched.
TEST (PresetNames, ABoundedStoredNameKeepsEveryNameAFileCanHave)
{
    const auto longest = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 255);
    EXPECT_EQ (quarn::boundStoredName (longest), longest);
    EXPECT_EQ (quarn::boundStoredName (longest + "abc"), longest + "a");
    EXPECT_EQ (quarn::boundStoredName ("Deep Space"), "Deep Space");
}
