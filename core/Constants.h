#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>
#include <vector>

namespace quarn
{

/** The effect type of a slot: an index into effectNames. */
enum EffectType
{
    off = 0,
    stereoDelay,
    pingPongLR,
    pingPongRL,
    modDelay,
    ballDown,
    ballUp,
    rainDrop,
    stereoWidth,
    revSmall,
    revMedium,
    revLarge,
    chorus,
    flanger,
    phaser4,
    phaser6,
    phaser8,
    phaser12,
    barberPole,
    compressor,
    decimator,
    distortion,
    freeDelay,
    lowPass,
    bandPass,
    highPass,
    lowShelf,
    bellPeak,
    highShelf,
    pitchShifter,
    ringMod
};

constexpr int numEffectTypes = 31;
constexpr int numEffectSlots = 6;
constexpr int numMacros = 6;

/** Clamps any stored or received number to a valid effect type (unknown -> off). */
EffectType toEffectType (int value) noexcept;

//==============================================================================
// Data folders. Nothing is created on disk when they are resolved; they are
// computed on first use so that loading the module touches nothing.
juce::File userDataFolder();
juce::File commonDataFolder();
juce::File userPresetsFolder();
juce::File commonPresetsFolder();
juce::File sequencerPresetsFolder();
/** The user's desktop, where the sequencer menu saves its single preset file. */
juce::File desktopFolder();

/** Points every data folder below one root (user/, common/ and desktop/).
    Used by the tests, and by the environment variable ZELT_DATA_ROOT when it
    holds an absolute path. Passing an empty file restores the system folders. */
void setDataRootForTesting (const juce::File& root);

//==============================================================================
// Typefaces, built on first use from the embedded TrueType data.
juce::Typeface::Ptr bookTypeface();
juce::Typeface::Ptr boldTypeface();
juce::Font bookFont();
juce::Font boldFont();

//==============================================================================
const juce::StringArray& noteDivisionNames();
const std::vector<std::string>& noteDivisionNamesDescending();
const juce::StringArray& effectNames();
/** Menu position -> effect type. */
const std::map<int, int>& effectMenuOrder();
/** Macro number 1 to 6 -> colour. */
const std::map<int, juce::Colour>& macroColours();

constexpr const char* productName = "Zelt";
constexpr const char* makerName = "Tolvane";
constexpr const char* versionString = "1.0.10";

} // namespace quarn
