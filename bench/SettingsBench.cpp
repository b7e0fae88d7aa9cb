// Reading the settings file as every new instance does (the store is closed
// when an instance ends, so the next one reads both files again), with a user
// file of a given number of distinct keys and the editor scale last.

#include "core/Constants.h"
#include "core/UserSettings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

void readSettingsFileOfManyKeys (benchmark::State& state)
{
    const auto root =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zelt-bench", {}, false);
    quarn::setDataRootForTesting (root);

    const auto keys = (int)state.range (0);
    std::string text ("<PROPERTIES>"); // a juce::String would copy itself on every append
    for (int i = 0; i < keys; ++i)
        text += "<VALUE name=\"key-" + std::to_string (i) + "\" val=\"" + std::to_string (i) + "\"/>";
    text += "<VALUE name=\"gui-scale\" val=\"1.5\"/></PROPERTIES>";
    const auto file = quarn::UserSettings::getUserFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (juce::String (text));

    for (auto _ : state)
    {
        quarn::UserSettings::closeFiles();
        benchmark::DoNotOptimize (quarn::UserSettings::getGuiScale());
    }

    quarn::UserSettings::closeFiles();
    quarn::setDataRootForTesting ({});
    root.deleteRecursively();
}

} // namespace

BENCHMARK (readSettingsFileOfManyKeys)->Arg (12)->Arg (10000)->Arg (80000)->Unit (benchmark::kMillisecond);
