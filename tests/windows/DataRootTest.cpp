// Checks, on Windows, that ZELT_DATA_ROOT moves the plug-in's data folders:
// an absolute Windows path (drive letter, also with non-ASCII names) puts
// every folder below it; a relative path or none leaves the system's folders.
// Run under Wine by scripts/test-windows.sh before the module tests.

#include "HostTest.h"

#include "core/Constants.h"

#include <windows.h>

#include <cstdio>

namespace
{
using zelt::winhost::check;

void setRoot (const wchar_t* value) { SetEnvironmentVariableW (L"ZELT_DATA_ROOT", value); }

bool allBelow (const juce::File& root)
{
    return quarn::userDataFolder().isAChildOf (root) && quarn::commonDataFolder().isAChildOf (root) &&
           quarn::userPresetsFolder().isAChildOf (root) && quarn::commonPresetsFolder().isAChildOf (root) &&
           quarn::sequencerPresetsFolder().isAChildOf (root) && quarn::desktopFolder().isAChildOf (root);
}

bool allSystem()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto common = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
    return quarn::userDataFolder() == appData.getChildFile ("Tolvane").getChildFile ("Zelt") &&
           quarn::commonDataFolder() == common.getChildFile ("Tolvane").getChildFile ("Zelt") &&
           quarn::desktopFolder() == juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}
} // namespace

int main()
{
    // The root the script set, as a Windows path.
    const auto given = juce::SystemStats::getEnvironmentVariable ("ZELT_DATA_ROOT", {});
    if (check (juce::File::isAbsolutePath (given),
               "ZELT_DATA_ROOT is an absolute Windows path: " + given.toStdString()))
    {
        const juce::File root (given);
        check (allBelow (root), "every data folder lies below ZELT_DATA_ROOT");
        check (quarn::userDataFolder() == root.getChildFile ("user").getChildFile ("Tolvane").getChildFile ("Zelt"),
               "the user data folder is user\\Tolvane\\Zelt below the root");
    }

    struct Case
    {
        const wchar_t* value;
        bool redirected;
        const char* what;
    };
    const Case cases[] = {
        { L"C:\\zelt-root", true, "a drive-letter path moves the folders" },
        { L"C:\\Zelt D\u00e4ten \u03a9", true, "a path with non-ASCII names moves the folders" },
        { L"relative\\root", false, "a relative path is ignored" },
        { L"", false, "an empty value is ignored" },
        { nullptr, false, "no value leaves the system's folders" },
    };
    for (const auto& c : cases)
    {
        setRoot (c.value);
        const bool ok = c.redirected ? allBelow (juce::File (juce::String (c.value))) : allSystem();
        check (ok, std::string ("ZELT_DATA_ROOT: ") + c.what);
    }

    const auto& r = zelt::winhost::results();
    std::printf ("ZELT_DATA_ROOT: %d passed, %d failed\n", r.passed, r.failed);
    return r.failed == 0 ? 0 : 1;
}
