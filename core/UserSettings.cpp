#include "core/UserSettings.h"

#include "core/Constants.h"

#include <cmath>

namespace quarn
{
namespace
{
juce::PropertiesFile::Options makeOptions (bool common)
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = ".xml";
    options.folderName = juce::String (makerName) + "/" + productName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = common;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = common; // the common file is only ever read
    options.millisecondsBeforeSaving = 100;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

struct Store
{
    std::unique_ptr<juce::PropertiesFile> common, user;

    juce::PropertiesFile& open()
    {
        if (user == nullptr)
        {
            common = std::make_unique<juce::PropertiesFile> (UserSettings::getCommonFile(), makeOptions (true));
            user = std::make_unique<juce::PropertiesFile> (UserSettings::getUserFile(), makeOptions (false));
            user->setFallbackPropertySet (common.get());
        }

        return *user;
    }

    void close()
    {
        if (user != nullptr)
            user->saveIfNeeded();

        user.reset();
        common.reset();
    }

    ~Store() { close(); }
};

Store& store()
{
    static Store instance;
    return instance;
}

juce::String settingsFileName() { return juce::String (productName) + ".xml"; }
} // namespace

juce::File UserSettings::getUserFile() { return userDataFolder().getChildFile (settingsFileName()); }
juce::File UserSettings::getCommonFile() { return commonDataFolder().getChildFile (settingsFileName()); }

juce::PropertiesFile& UserSettings::getInstance() { return store().open(); }

void UserSettings::closeFiles() { store().close(); }

void UserSettings::setValue (const char* key, const juce::var& value)
{
    auto& file = getInstance();

    // Only a real change marks the file for writing; the folder must exist by then.
    if (!file.containsKey (key) || file.getValue (key) != value.toString())
    {
        file.getFile().getParentDirectory().createDirectory();
        file.setValue (key, value);
    }
}

float UserSettings::getGuiScale()
{
    const auto scale = static_cast<float> (getInstance().getDoubleValue (guiScaleKey, 1.0));
    return sanitisedGuiScale (scale);
}

void UserSettings::setGuiScale (float scale) { setValue (guiScaleKey, sanitisedGuiScale (scale)); }

float UserSettings::sanitisedGuiScale (float scale) noexcept
{
    if (!std::isfinite (scale) || scale <= 0.0f)
        return 1.0f;
    return juce::jlimit (minGuiScale, maxGuiScale, scale);
}

bool UserSettings::getUpdateMacrosWithStepValues() { return getInstance().getBoolValue (updateMacrosKey, true); }
void UserSettings::setUpdateMacrosWithStepValues (bool shouldUpdate) { setValue (updateMacrosKey, shouldUpdate); }

bool UserSettings::getDefaultParamLaneIsRamp() { return getInstance().getBoolValue (defaultLaneIsRampKey, false); }
void UserSettings::setDefaultParamLaneIsRamp (bool isRamp) { setValue (defaultLaneIsRampKey, isRamp); }

bool UserSettings::getClickStepNumberMutesStep() { return getInstance().getBoolValue (clickStepNumberMutesKey, true); }
void UserSettings::setClickStepNumberMutesStep (bool mutes) { setValue (clickStepNumberMutesKey, mutes); }

} // namespace quarn
