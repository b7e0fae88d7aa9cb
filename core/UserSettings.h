#pragma once

#include <juce_core/juce_core.h>

namespace quarn
{

/** The user's preferences that outlive every plug-in instance: the editor scale
    and three behaviour switches.

    They live in an XML property file "Zelt.xml" in the user's "Tolvane/Zelt"
    data folder. A file of the same name in the common data folder is read as a
    fallback for keys that the user file lacks and is never written. Keys ignore
    case. Both files are read with the plug-in's own bounded XML reader: a
    damaged file gives the defaults. Of a file's other keys (a later version's,
    or anything else) the first maxOtherKeys are kept and written back with the
    user file; the rest are ignored, so that reading takes time in proportion
    to the file's size. One store exists per loaded module, shared
    by its instances; every call may come from any thread. A setter writes the
    user file at once (as a whole, see SafeFileWriter) and returns false when
    that failed; the new value holds for this session either way. */
class UserSettings
{
public:
    static constexpr const char* guiScaleKey = "gui-scale";
    static constexpr const char* updateMacrosKey = "update-macros-with-step-values";
    static constexpr const char* defaultLaneIsRampKey = "default-param-lane-is-ramp";
    static constexpr const char* clickStepNumberMutesKey = "click-step-number-mutes-step";

    /** Bounds on what a settings file can make the store hold: keys other than
        the four above (a file written by the plug-in has none), the length of a
        key (a longer one is ignored) and of a value (a longer one is cut). */
    static constexpr size_t maxOtherKeys = 256;
    static constexpr int maxKeyLength = 128;
    static constexpr int maxValueLength = 1024;

    /** The editor scale, 0.5 to 2 (see sanitisedGuiScale). */
    static float getGuiScale();
    static bool setGuiScale (float scale);
    static constexpr float minGuiScale = 0.5f, maxGuiScale = 2.0f;
    /** A scale limited to minGuiScale .. maxGuiScale; one that is no positive number gives 1. */
    static float sanitisedGuiScale (float scale) noexcept;

    static bool getUpdateMacrosWithStepValues();
    static bool setUpdateMacrosWithStepValues (bool shouldUpdate);

    static bool getDefaultParamLaneIsRamp();
    static bool setDefaultParamLaneIsRamp (bool isRamp);

    static bool getClickStepNumberMutesStep();
    static bool setClickStepNumberMutesStep (bool mutes);

    /** Forgets what was read; the next call reads both files again. */
    static void closeFiles();

    /** The two files' locations. */
    static juce::File getUserFile();
    static juce::File getCommonFile();

private:
    static juce::String getValue (const char* key);
    static bool setValue (const char* key, const juce::String& value);
};

} // namespace quarn
