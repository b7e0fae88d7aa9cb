#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quarn
{

/** The user's preferences that outlive every plug-in instance: the editor scale
    and three behaviour switches.

    They live in an XML property file "Zelt.xml" in the user's "Tolvane/Zelt"
    data folder. A file of the same name in the common data folder is read as a
    fallback for keys that the user file lacks and is never written. One store
    exists per loaded module; every call comes from the message thread. */
class UserSettings
{
public:
    static constexpr const char* guiScaleKey = "gui-scale";
    static constexpr const char* updateMacrosKey = "update-macros-with-step-values";
    static constexpr const char* defaultLaneIsRampKey = "default-param-lane-is-ramp";
    static constexpr const char* clickStepNumberMutesKey = "click-step-number-mutes-step";

    /** The user file, opened on first use; its fallback is the common file. */
    static juce::PropertiesFile& getInstance();

    /** The editor scale, 0.5 to 2 (see sanitisedGuiScale). */
    static float getGuiScale();
    static void setGuiScale (float scale);
    static constexpr float minGuiScale = 0.5f, maxGuiScale = 2.0f;
    /** A scale limited to minGuiScale .. maxGuiScale; one that is no positive number gives 1. */
    static float sanitisedGuiScale (float scale) noexcept;

    static bool getUpdateMacrosWithStepValues();
    static void setUpdateMacrosWithStepValues (bool shouldUpdate);

    static bool getDefaultParamLaneIsRamp();
    static void setDefaultParamLaneIsRamp (bool isRamp);

    static bool getClickStepNumberMutesStep();
    static void setClickStepNumberMutesStep (bool mutes);

    /** Writes pending changes and releases both files; the next call reopens them. */
    static void closeFiles();

    /** The two files' locations. */
    static juce::File getUserFile();
    static juce::File getCommonFile();

private:
    static void setValue (const char* key, const juce::var& value);
};

} // namespace quarn
