#include "core/UserSettings.h"

#include "core/Constants.h"
#include "core/SafeFileWriter.h"
#include "core/XmlInput.h"

#include <cmath>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace quarn
{
namespace
{
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";

bool isKnownKey (const juce::String& key)
{
    for (const auto* known : { UserSettings::guiScaleKey, UserSettings::updateMacrosKey,
                               UserSettings::defaultLaneIsRampKey, UserSettings::clickStepNumberMutesKey })
        if (key.equalsIgnoreCase (known))
            return true;
    return false;
}

/** The key-value pairs of one settings file, in the file's order, keys
    matched without regard to case. Holds the known keys and at most
    maxOtherKeys others, so that finding a key takes the same short time
    whatever the file held. */
class Values
{
public:
    /** The stored value of a key; null when the key is not held. */
    const juce::String* find (const juce::String& key) const
    {
        const auto it = positions.find (key.toLowerCase());
        return it == positions.end() ? nullptr : &entries[it->second].second;
    }

    /** Replaces a held key's value, else adds the key when it is known or
        there is room for it. */
    void set (const juce::String& key, const juce::String& value)
    {
        const auto lowerCaseKey = key.toLowerCase();

        if (const auto it = positions.find (lowerCaseKey); it != positions.end())
        {
            entries[it->second].second = value;
            return;
        }

        if (!isKnownKey (key))
        {
            if (otherKeys == UserSettings::maxOtherKeys)
                return;
            ++otherKeys;
        }

        positions.emplace (lowerCaseKey, entries.size());
        entries.emplace_back (key, value);
    }

    void clear()
    {
        entries.clear();
        positions.clear();
        otherKeys = 0;
    }

    const std::vector<std::pair<juce::String, juce::String>>& getEntries() const noexcept { return entries; }

private:
    std::vector<std::pair<juce::String, juce::String>> entries;
    std::map<juce::String, size_t> positions; // lower-case key -> index into entries
    size_t otherKeys = 0;
};

/** The key-value pairs of a settings file; nothing when it is missing or not
    one. A later value of a key replaces an earlier one; a key name longer
    than maxKeyLength is passed over and a value longer than maxValueLength
    is cut to it. Takes time in proportion to the file's size. */
Values readFile (const juce::File& file)
{
    Values values;

    if (const auto document = XmlInput::parseFile (file); document != nullptr && document->hasTagName (rootTag))
        for (auto* element : document->getChildWithTagNameIterator (valueTag))
            if (const auto& name = element->getStringAttribute ("name");
                name.isNotEmpty() && name.length() <= UserSettings::maxKeyLength)
                values.set (name, element->getStringAttribute ("val").substring (0, UserSettings::maxValueLength));

    return values;
}

/** Both files as read, behind one lock: instances come and go on any thread. */
struct Store
{
    std::mutex lock;
    bool loaded = false;
    bool unsaved = false; // the last write failed: the next change writes everything again
    Values user, common;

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

        for (const auto& [key, value] : user.getEntries())
        {
            auto* element = document.createNewChildElement (valueTag);
            element->setAttribute ("name", key);
            element->setAttribute ("val", value);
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

    if (const auto* value = s.user.find (key))
        return *value;

    const auto* value = s.common.find (key);
    return value != nullptr ? *value : juce::String();
}

bool UserSettings::setValue (const char* key, const juce::String& value)
{
    auto& s = store();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.load();

    // Only a real change writes the file.
    if (const auto* stored = s.user.find (key); !s.unsaved && stored != nullptr && *stored == value)
        return true;

    s.user.set (key, value);
    return s.save();
}

float UserSettings::getGuiScale()
{
    const auto scale = (float)XmlInput::toFiniteNumber (getValue (guiScaleKey)).value_or (1.0);
    return sanitisedGuiScale (scale);
}

bool UserSettings::setGuiScale (float scale)
{
    return setValue (guiScaleKey, juce::String (sanitisedGuiScale (scale)));
}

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
