#include "core/UserSettings.h"

#include "core/Constants.h"
#include "core/SafeFileWriter.h"
#include "core/XmlInput.h"

#include <cmath>
#include <mutex>

namespace quarn
{
namespace
{
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";

/** The key-value pairs of a settings file; nothing when it is missing or not one. */
juce::StringPairArray readFile (const juce::File& file)
{
    juce::StringPairArray values (true);

    if (const auto document = XmlInput::parseFile (file); document != nullptr && document->hasTagName (rootTag))
        for (auto* element : document->getChildWithTagNameIterator (valueTag))
            if (const auto name = element->getStringAttribute ("name"); name.isNotEmpty())
                values.set (name, element->getStringAttribute ("val"));

    return values;
}

/** Both files as read, behind one lock: instances come and go on any thread. */
struct Store
{
    std::mutex lock;
    bool loaded = false;
    bool unsaved = false; // the last write failed: the next change writes everything again
    juce::StringPairArray user{ true }, common{ true };

    void load()
    {
        if (loaded)
            return;

        common = readFile (UserSettings::getCommonFile());
        user = readFile (UserSettings::getUserFile());
        loaded = true;
    }

    bool save()
    {
        juce::XmlElement document (rootTag);

        for (int i = 0; i < user.size(); ++i)
        {
            auto* element = document.createNewChildElement (valueTag);
            element->setAttribute ("name", user.getAllKeys()[i]);
            element->setAttribute ("val", user.getAllValues()[i]);
        }

        const auto file = UserSettings::getUserFile();
        file.getParentDirectory().createDirectory();
        unsaved = !SafeFileWriter::writeXml (file, document, SafeFileWriter::Mode::replaceExisting);
        return !unsaved;
    }
};

Store& store()
{
    static Store instance;
    return instance;
}

juce::String settingsFileName() { return juce::String (productName) + ".xml"; }

bool toBool (const juce::String& text, bool defaultValue)
{
    if (text.trim().equalsIgnoreCase ("true") || text.trim().equalsIgnoreCase ("yes"))
        return true;

    const auto number = XmlInput::toInt (text);
    return number.has_value() ? *number != 0 : defaultValue;
}
} // namespace

juce::File UserSettings::getUserFile() { return userDataFolder().getChildFile (settingsFileName()); }
juce::File UserSettings::getCommonFile() { return commonDataFolder().getChildFile (settingsFileName()); }

void UserSettings::closeFiles()
{
    auto& s = store();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.loaded = s.unsaved = false;
    s.user.clear();
    s.common.clear();
}

juce::String UserSettings::getValue (const char* key)
{
    auto& s = store();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.load();

    if (s.user.containsKey (key))
        return s.user[key];

    return s.common[key];
}

bool UserSettings::setValue (const char* key, const juce::String& value)
{
    auto& s = store();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.load();

    // Only a real change writes the file.
    if (!s.unsaved && s.user.containsKey (key) && s.user[key] == value)
        return true;

    s.user.set (key, value);
    return s.save();
}

float UserSettings::getGuiScale()
{
    const auto scale = (float) XmlInput::toFiniteNumber (getValue (guiScaleKey)).value_or (1.0);
    return sanitisedGuiScale (scale);
}

bool UserSettings::setGuiScale (float scale) { return setValue (guiScaleKey, juce::String (sanitisedGuiScale (scale))); }

float UserSettings::sanitisedGuiScale (float scale) noexcept
{
    if (!std::isfinite (scale) || scale <= 0.0f)
        return 1.0f;
    return juce::jlimit (minGuiScale, maxGuiScale, scale);
}

bool UserSettings::getUpdateMacrosWithStepValues() { return toBool (getValue (updateMacrosKey), true); }
bool UserSettings::setUpdateMacrosWithStepValues (bool shouldUpdate)
{
    return setValue (updateMacrosKey, shouldUpdate ? "1" : "0");
}

bool UserSettings::getDefaultParamLaneIsRamp() { return toBool (getValue (defaultLaneIsRampKey), false); }
bool UserSettings::setDefaultParamLaneIsRamp (bool isRamp)
{
    return setValue (defaultLaneIsRampKey, isRamp ? "1" : "0");
}

bool UserSettings::getClickStepNumberMutesStep() { return toBool (getValue (clickStepNumberMutesKey), true); }
bool UserSettings::setClickStepNumberMutesStep (bool mutes)
{
    return setValue (clickStepNumberMutesKey, mutes ? "1" : "0");
}

} // namespace quarn
