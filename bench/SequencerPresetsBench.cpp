// One "next" click of the sequencer presets over a folder of broken files: 100 files of 16 MB each,
// none of which can be loaded, so that the click looks at every one of them. A sequencer preset is a
// few kilobytes; larger files are to be passed over without being read (target: well under 0.5 s).

#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{

void nextOverBrokenPresets (benchmark::State& state)
{
    const auto root =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zelt-bench", {}, false);
    quarn::setDataRootForTesting (root);
    const auto folder = quarn::sequencerPresetsFolder();
    folder.createDirectory();

    // Each file holds elements up to the size of a preset file and never closes its root: the kind
    // of file a parser has to read to its end before it can say it is broken.
    constexpr int numFiles = 100;
    constexpr size_t fileBytes = 16 * 1024 * 1024;
    {
        juce::MemoryOutputStream text;
        text << "<sequencer offset=\"0\">";
        while (text.getDataSize() + 32 < fileBytes)
            text << "<parameter rate=\"10\"/>";

        for (int i = 0; i < numFiles; ++i)
            folder.getChildFile ("Broken " + juce::String (i) + ".xml")
                .replaceWithData (text.getData(), text.getDataSize());
    }

    {
        quarn::QuarnAudioProcessor processor;
        auto& sequencer = processor.getSequencer();

        for (auto _ : state)
        {
            // From the default, next tries every listed file and, finding none it can load, stays there.
            sequencer.loadNextSequencerPreset();
            benchmark::DoNotOptimize (sequencer.getCurrentSequencerPresetName());
        }
    }

    quarn::setDataRootForTesting ({});
    root.deleteRecursively();
}

} // namespace

BENCHMARK (nextOverBrokenPresets)->Unit (benchmark::kMillisecond)->Iterations (3);
