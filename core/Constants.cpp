/*
 * Works out where the data folders lie and builds shared tables that are created once, on first
 * use. Folder lookups take a mutex and read the test root: a set root wins, otherwise
 * ZELT_DATA_ROOT is used when it holds an absolute path, otherwise the system's folders. Folders
 * are resolved again on every call and never created on disk. Typefaces, name lists, the effect
 * menu order and the macro colours are function-local statics, built at their first call and
 * returned by reference afterwards.
 */
#include "core/Constants.h"

#include <BinaryData.h>

#include <mutex>

namespace quarn
{

EffectType toEffectType (int value) noexcept
{
    // Any number outside 0 to 30 becomes off, for example -1 or 31; 5 becomes ballDown.
    return (value >= 0 && value < numEffectTypes) ? static_cast<EffectType> (value) : off;
}

//==============================================================================
namespace
{
struct Folders
{
    juce::File user, common, desktop;
};

// The mutex guards the override flag and root, which setDataRootForTesting writes and
// resolveFolders reads.
std::mutex folderMutex;
// A separate flag records whether a root was set, because an empty juce::File is what "no root"
// looks like.
bool folderRootOverridden = false;
juce::File folderRootOverride;

Folders resolveFolders()
{
    std::lock_guard<std::mutex> lock (folderMutex);

    juce::File root = folderRootOverride;

    // Read through JUCE rather than std::getenv: on Windows that gives the
    // wide-character environment, so a root with non-ASCII names works too.
    if (!folderRootOverridden)
    {
        const auto env = juce::SystemStats::getEnvironmentVariable ("ZELT_DATA_ROOT", {});
        // A relative or empty value is ignored, so the system folders are used.
        if (env.isNotEmpty() && juce::File::isAbsolutePath (env))
            root = juce::File (env);
    }

    // With a root, the three folders become its children user, common and desktop.
    if (root != juce::File())
        return { root.getChildFile ("user"), root.getChildFile ("common"), root.getChildFile ("desktop") };

    return { juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
             juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory),
             juce::File::getSpecialLocation (juce::File::userDesktopDirectory) };
}
} // namespace

void setDataRootForTesting (const juce::File& root)
{
    std::lock_guard<std::mutex> lock (folderMutex);
    folderRootOverride = root;
    // Setting an empty file clears the flag, so the environment variable is read again on the next
    // lookup.
    folderRootOverridden = root != juce::File();
}

// Nothing is cached, so a root set later applies at once to every folder function.
juce::File userDataFolder() { return resolveFolders().user.getChildFile (makerName).getChildFile (productName); }
juce::File commonDataFolder() { return resolveFolders().common.getChildFile (makerName).getChildFile (productName); }
juce::File userPresetsFolder() { return userDataFolder().getChildFile ("Presets"); }
juce::File commonPresetsFolder() { return commonDataFolder().getChildFile ("Presets"); }
juce::File sequencerPresetsFolder() { return commonDataFolder().getChildFile ("Sequencer Presets"); }
juce::File desktopFolder() { return resolveFolders().desktop; }

//==============================================================================
juce::Typeface::Ptr bookTypeface()
{
    // Created once, on the first call; each later call returns the same typeface.
    static juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::DejaVuSans_ttf, BinaryData::DejaVuSans_ttfSize);
    return typeface;
}

juce::Typeface::Ptr boldTypeface()
{
    static juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::DejaVuSansBold_ttf, BinaryData::DejaVuSansBold_ttfSize);
    return typeface;
}

juce::Font bookFont() { return juce::Font (bookTypeface()); }
juce::Font boldFont() { return juce::Font (boldTypeface()); }

//==============================================================================
const juce::StringArray& noteDivisionNames()
{
    static const juce::StringArray names{ "1/128", "1/96", "1/64", "1/48", "1/32", "1/24", "1/16", "1/12", "1/8",
                                          "1/6",   "3/16", "1/4",  "1/3",  "3/8",  "1/2",  "3/4",  "1",    "5/4",
                                          "6/4",   "7/4",  "2",    "3",    "4",    "5",    "6",    "7",    "8" };
    return names;
}

const std::vector<std::string>& noteDivisionNamesDescending()
{
    // The list is built once by reversing noteDivisionNames, so it starts with "8" and ends with
    // "1/128".
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> v;
        const auto& ascending = noteDivisionNames();
        // Counts i down from size - 1 to 0.
        for (int i = ascending.size(); --i >= 0;)
            v.push_back (ascending[i].toStdString());
        return v;
    }();
    return names;
}

const juce::StringArray& effectNames()
{
    static const juce::StringArray names{ "OFF",        "STEREO DELAY", "PING-PONG LR", "PING-PONG RL", "MOD DELAY",
                                          "BALL DOWN",  "BALL UP",      "RAIN DROP",    "STEREO WIDTH", "REV SMALL",
                                          "REV MEDIUM", "REV LARGE",    "CHORUS",       "FLANGER",      "PHASER 4",
                                          "PHASER 6",   "PHASER 8",     "PHASER 12",    "BARBER-POLE",  "COMPRESSOR",
                                          "DECIMATOR",  "DISTORTION",   "FREE DELAY",   "LOW-PASS",     "BAND-PASS",
                                          "HIGH-PASS",  "LOW-SHELF",    "BELL-PEAK",    "HIGH-SHELF",   "PITCH SHIFTER",
                                          "RING-MOD" };
    return names;
}

const std::map<int, int>& effectMenuOrder()
{
    static const std::map<int, int> order = []
    {
        std::map<int, int> m;
        m[0] = off;
        m[1] = stereoDelay;
        m[2] = freeDelay;
        // Positions 3 to 22 hold types 2 to 21, one below the position, because freeDelay (22) is
        // moved up to position 2. For example, position 3 is pingPongLR and position 22 is
        // distortion.
        for (int p = 3; p <= 22; ++p)
            m[p] = p - 1;
        // From lowPass onward, position and type match, so the 31 positions hold each effect type
        // once.
        for (int p = 23; p <= 30; ++p)
            m[p] = p;
        return m;
    }();
    return order;
}

const std::map<int, juce::Colour>& macroColours()
{
    // Keys run from 1 to 6, one per macro; there is no key 0.
    static const std::map<int, juce::Colour> colours{
        { 1, juce::Colour (0xFFDFCA74) }, { 2, juce::Colour (0xFFE8AA79) }, { 3, juce::Colour (0xFFDF7474) },
        { 4, juce::Colour (0xFF6ACCB2) }, { 5, juce::Colour (0xFF74C0DF) }, { 6, juce::Colour (0xFF9C74DF) }
    };
    return colours;
}

} // namespace quarn
