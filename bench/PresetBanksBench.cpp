// The editor with many preset banks: how long the editor takes to open, how
// long the presets panel takes to show, and what an edit of one preset costs,
// with no banks and with 2,000 user banks of 10 presets each in a temporary
// data folder. Each figure is the time until the window has painted, with the
// heap the step left in use (malloc's own count, so freed and reused memory
// does not blur it). Needs a display (run under xvfb-run).

#include "common/GuiTestSupport.h"
#include "common/HostWindow.h"
#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"
#include "editor/QuarnAudioProcessorEditor.h"
#include "sequencer/PresetRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>
#include <memory>
#include <vector>

namespace
{

constexpr int presetsPerBank = 10;

double heapBytes() { return (double)mallinfo2().uordblks; }

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** A processor in a temporary data folder holding banks user banks of ten
    presets each, and a desktop window to hold its editor. */
class ManyBanks
{
public:
    explicit ManyBanks (int banks)
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("zelt-bench-banks", {}, false))
    {
        zelt::test::ignoreXErrors();
        quarn::setDataRootForTesting (root);
        quarn::UserSettings::setGuiScale (1.0f);

        if (banks > 0)
        {
            // One real preset, written under every name: presets are not read until loaded.
            juce::MemoryBlock preset;
            {
                quarn::QuarnAudioProcessor source;
                const auto file = root.getChildFile ("preset.xml");
                source.savePreset (file);
                file.loadFileAsData (preset);
            }

            for (int b = 0; b < banks; ++b)
            {
                const auto bank = quarn::userPresetsFolder().getChildFile ("Bank " + juce::String (b + 1));
                bank.createDirectory();

                for (int p = 0; p < presetsPerBank; ++p)
                    bank.getChildFile ("Preset " + juce::String (p + 1) + ".xml")
                        .replaceWithData (preset.getData(), preset.getSize());
            }
        }

        processor = std::make_unique<quarn::QuarnAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, 48000.0, 512);
        processor->prepareToPlay (48000.0, 512);

        window.setTopLeftPosition (0, 0);
        window.setSize (100, 100);
        window.addToDesktop (0);
        window.setVisible (true);
        zelt::test::pumpMessages (100);
    }

    ~ManyBanks()
    {
        editor.reset();
        window.removeFromDesktop();
        processor.reset();
        quarn::UserSettings::closeFiles();
        quarn::setDataRootForTesting ({});
        root.deleteRecursively();
    }

    void openEditor()
    {
        editor = std::make_unique<quarn::QuarnAudioProcessorEditor> (*processor);
        window.addAndMakeVisible (*editor);
        window.childBoundsChanged (editor.get());
        paintNow();
    }

    void closeEditor()
    {
        editor.reset();
        zelt::test::pumpMessages (20);
    }

    void paintNow()
    {
        if (auto* peer = window.getPeer())
            peer->performAnyPendingRepaintsNow();
    }

    quarn::PresetRegistry& registry() { return processor->getPresetRegistry(); }

    juce::File root;
    std::unique_ptr<quarn::QuarnAudioProcessor> processor;
    zelt::test::HostWindow window;
    std::unique_ptr<quarn::QuarnAudioProcessorEditor> editor;
};

void editorOpens (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        ManyBanks banks ((int)state.range (0));
        banks.openEditor(); // images decoded and cached, as after the first open in a host
        banks.closeEditor();

        double heap = 0.0;
        for (auto _ : state)
        {
            const auto heap0 = heapBytes();
            const auto start = std::chrono::steady_clock::now();
            banks.openEditor();
            state.SetIterationTime (secondsSince (start));
            heap += heapBytes() - heap0;
            banks.closeEditor();
        }
        state.counters["heap_mb"] = heap / (double)state.iterations() / 1.0e6;
    }
    quarn::UserSettings::closeFiles();
}

void presetsPanelShows (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        ManyBanks banks ((int)state.range (0));
        banks.openEditor();
        auto& overlay = banks.editor->presetsOverlay;

        double heap = 0.0;
        for (auto _ : state)
        {
            const auto heap0 = heapBytes();
            const auto start = std::chrono::steady_clock::now();
            overlay.show();
            banks.paintNow();
            state.SetIterationTime (secondsSince (start));
            heap += heapBytes() - heap0;
            overlay.setVisible (false);
            zelt::test::pumpMessages (20);
        }
        state.counters["heap_mb"] = heap / (double)state.iterations() / 1.0e6;
    }
    quarn::UserSettings::closeFiles();
}

/** Renames the current preset of one bank back and forth through the panel,
    as its row does; counts the banks that were listed again or rebuilt. */
void editInOneBank (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        ManyBanks banks ((int)state.range (0));
        banks.openEditor();
        auto& overlay = banks.editor->presetsOverlay;
        auto& registry = banks.registry();
        const auto folder = quarn::userPresetsFolder().getChildFile ("Extra");
        folder.createDirectory();
        folder.getChildFile ("Lead.xml").replaceWithText ("<x/>");
        overlay.show();
        banks.paintNow();
        registry.getWritableBank (folder)->selectPresetByName ("Lead");
        banks.paintNow();

        auto& panel = overlay.getPanel();
        juce::String names[] = { "Lead", "Lead 2" };
        int flip = 0;
        double rescanned = 0.0;

        for (auto _ : state)
        {
            std::vector<std::pair<const quarn::PresetBank*, int>> before;
            for (int i = 0; i < registry.getNumBanks(); ++i)
                before.emplace_back (registry.getBankAt (i), registry.getBankAt (i)->getScanCount());

            const auto from = folder.getChildFile (names[flip] + ".xml");
            flip = 1 - flip;
            const auto start = std::chrono::steady_clock::now();
            panel.renamePreset (folder, from, names[flip]);
            banks.paintNow();
            state.SetIterationTime (secondsSince (start));

            for (int i = 0; i < registry.getNumBanks(); ++i)
            {
                const auto* bank = registry.getBankAt (i);
                if (i >= (int)before.size() || before[(size_t)i].first != bank ||
                    before[(size_t)i].second != bank->getScanCount())
                    rescanned += 1.0;
            }
        }
        state.counters["banks_rescanned_per_edit"] = rescanned / (double)state.iterations();
    }
    quarn::UserSettings::closeFiles();
}

} // namespace

BENCHMARK (editorOpens)
    ->ArgName ("banks")
    ->Arg (0)
    ->Arg (2000)
    ->Iterations (5)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK (presetsPanelShows)
    ->ArgName ("banks")
    ->Arg (0)
    ->Arg (2000)
    ->Iterations (5)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK (editInOneBank)
    ->ArgName ("banks")
    ->Arg (0)
    ->Arg (2000)
    ->Iterations (10)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
