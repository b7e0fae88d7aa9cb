// A host may restore a state on any thread: a VST2 host loading a project on a worker, or the
// plug-in's own message thread before an editor is attached. These tests restore states on a
// thread of their own while the message thread opens and closes the real editor and the audio
// runs, as such a host does; under the sanitizers any view touched off the message thread, or
// any model value read there while the restore writes it, shows up.

#include "EditorTestSupport.h"

#include "core/HostBlock.h"
#include "views/SequencerComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
using quarn::QuarnAudioProcessor;

/** A state saved by another instance, and what the editor shows of it once restored. */
struct StoredState
{
    juce::MemoryBlock block;
    int lanes = 0;
    juce::String firstLabel;
    juce::String sequence; // the sequencer's document, on one line
};

juce::String oneLine (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

/** The bank and preset that the states with a selection name: listed under the user folder. */
const juce::String bankName ("Restore Bank"), presetName ("Kept");

juce::File writeSelectablePreset()
{
    auto bank = quarn::userPresetsFolder().getChildFile (bankName);
    bank.createDirectory();
    const auto file = bank.getChildFile (presetName + ".xml");
    auto author = zelt::test::makePreparedProcessor();
    author->setMacroLabel (0, "FROM PRESET");
    EXPECT_TRUE (author->savePreset (file));
    return file;
}

/** States that differ in everything a restore rebuilds: the number of lanes (so lanes come and
    go), their rates and destinations, the macro labels and destinations, the tempo, the run
    state and the effect types, with a listed preset selected, with one that is gone (which
    resets the processor first) and with no selection at all. */
std::vector<StoredState> makeStates()
{
    std::vector<StoredState> states;
    const int laneCounts[] = { 12, 3, 9, 1, 16 };
    const juce::String selections[] = { presetName, "Gone", {}, presetName, "Gone" };

    for (int i = 0; i < 5; ++i)
    {
        auto author = zelt::test::makePreparedProcessor();
        auto& sequencer = author->getSequencer();
        while (sequencer.getNumLanes() < laneCounts[i])
            sequencer.addLane();
        while (sequencer.getNumLanes() > laneCounts[i])
            sequencer.removeLane (sequencer.getLane (sequencer.getNumLanes() - 1));
        for (int lane = 0; lane < sequencer.getNumLanes(); ++lane)
        {
            sequencer.getLane (lane).setRate ((lane * 5 + i) % quarn::Lane::numRates);
            sequencer.getLane (lane).setStepValue (lane % 32, 0.25f * (float)i);
        }
        sequencer.getLane (0).setDestination ("knob" + juce::String (1 + i % 6));

        for (int m = 0; m < quarn::numMacros; ++m)
            author->setMacroLabel (m, "S" + juce::String (i) + " M" + juce::String (m + 1));
        author->getMacro ("knob" + juce::String (1 + i % 6))
            ->addDestination ("effect1-param" + juce::String (1 + i % 3));

        *author->bpm = 70.0f + 30.0f * (float)i;
        author->setRunState (i % 2 == 0 ? 2 : 1);
        const quarn::EffectType types[] = { quarn::chorus, quarn::revSmall, quarn::phaser8, quarn::lowPass,
                                            quarn::stereoWidth };
        author->getEffect (0).setType (types[i]);
        author->getEffect (1).setType (types[(i + 2) % 5]);

        auto xml = author->createXml();
        if (selections[i].isNotEmpty())
        {
            xml->setAttribute ("bank-name", bankName);
            xml->setAttribute ("preset-name", selections[i]);
        }
        xml->setAttribute ("seq-visible", 1);

        StoredState state;
        quarn::HostBlock::write (*xml, state.block);
        state.lanes = laneCounts[i];
        state.firstLabel = author->getMacroLabel (0);
        state.sequence = oneLine (*sequencer.createXml());
        states.push_back (std::move (state));
    }

    return states;
}

/** How long the stress runs: ZELT_STRESS_SECONDS when set, else a short stretch. */
double stressSeconds (double fallback)
{
    if (const char* text = std::getenv ("ZELT_STRESS_SECONDS"))
        if (const double seconds = std::atof (text); seconds > 0.0)
            return seconds;
    return fallback;
}

/** Delivers messages for about that long. Unlike pumpMessages it never waits for a quiet queue, which a
    restoring thread keeps busy. */
void deliverMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Sequencer presets of 5 and 20 lanes in the presets folder, each lane at its own rate; their documents
    on one line. */
std::vector<juce::String> writeSequencerPresets()
{
    std::vector<juce::String> sequences;
    for (int lanes : { 5, 20 })
    {
        auto author = zelt::test::makePreparedProcessor();
        auto& sequencer = author->getSequencer();
        while (sequencer.getNumLanes() < lanes)
            sequencer.addLane();
        while (sequencer.getNumLanes() > lanes)
            sequencer.removeLane (sequencer.getLane (sequencer.getNumLanes() - 1));
        for (int lane = 0; lane < lanes; ++lane)
            sequencer.getLane (lane).setRate ((lane * 3 + lanes) % quarn::Lane::numRates);

        const auto xml = sequencer.createXml();
        EXPECT_TRUE (quarn::sequencerPresetsFolder().createDirectory());
        EXPECT_TRUE (
            xml->writeTo (quarn::sequencerPresetsFolder().getChildFile ("Lanes " + juce::String (lanes) + ".xml")));
        sequences.push_back (oneLine (*xml));
    }
    return sequences;
}

/** Delivers messages until nothing waits for the message thread any more (for at most ten seconds), then
    for a little longer, for the views to paint. */
void catchUp()
{
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (quarn::MessageThreadHandOff::pendingCount() > 0 && juce::Time::getMillisecondCounter() < end)
        deliverMessagesFor (5);
    zelt::test::pumpMessages (20);
}

/** Blocks as a host's audio thread runs them, inside the callback lock, until stopped. */
class AudioThread
{
public:
    explicit AudioThread (QuarnAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    bool allFinite() const { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (!stop)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float)i));
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (!std::isfinite (buffer.getSample (ch, i)))
                        finite = false;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    QuarnAudioProcessor& processor;
    std::atomic<bool> stop{ false }, finite{ true };
    std::thread thread;
};

/** A window of the host's that shows one editor at a time. */
struct EditorHost
{
    explicit EditorHost (QuarnAudioProcessor& p) : processor (p) {}
    ~EditorHost() { close(); }

    void open()
    {
        editor = std::make_unique<quarn::QuarnAudioProcessorEditor> (processor);
        window.setTopLeftPosition (0, 0);
        window.addAndMakeVisible (*editor);
        window.childBoundsChanged (editor.get());
        if (!window.isOnDesktop())
            window.addToDesktop (0);
        window.setVisible (true);
    }

    void close()
    {
        if (editor != nullptr)
            window.removeChildComponent (editor.get());
        editor.reset();
    }

    QuarnAudioProcessor& processor;
    zelt::test::DisplayLock displayLock;
    zelt::test::HostWindow window;
    std::unique_ptr<quarn::QuarnAudioProcessorEditor> editor;
};

TEST (StateRestoreThreads, AWorkerRestoresStatesWhileTheEditorOpensAndClosesAndAudioRuns)
{
    const auto presetFile = writeSelectablePreset();
    const auto states = makeStates();

    auto processor = zelt::test::makePreparedProcessor (48000.0, 256);
    processor->getPresetRegistry().rescan();
    EditorHost host (*processor);
    const zelt::test::ScopedDeadline deadline (600);

    {
        AudioThread audio (*processor);
        // The restores come in step with the editor: two as each editor starts to open, so that they
        // run while it is built and shown and while it closes. A host restores now and then, and the
        // message loop returns only once its queue is empty, which an unpaced loop of restores would
        // never let it be.
        std::atomic<bool> stop{ false };
        std::atomic<int> restores{ 0 }, allowed{ 0 };
        std::thread restorer (
            [&]
            {
                for (size_t i = 0; !stop; ++i)
                {
                    while (restores >= allowed && !stop)
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    if (stop)
                        break;
                    const auto& state = states[i % states.size()];
                    processor->setStateInformation (state.block.getData(), (int)state.block.getSize());
                    ++restores;
                }
            });

        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (stressSeconds (8.0));
        int cycles = 0;
        while (cycles < 300 && (cycles < 3 || std::chrono::steady_clock::now() < end))
        {
            allowed += 2;
            host.open();
            deliverMessagesFor (3);
            host.close();
            deliverMessagesFor (2);
            ++cycles;
        }

        stop = true;
        restorer.join();
        zelt::test::pumpMessages();
        EXPECT_GT (restores.load(), 0);
        RecordProperty ("cycles", cycles);
        RecordProperty ("restores", restores.load());
        EXPECT_TRUE (audio.allFinite());
    }

    // The last word is a restore on the worker; once the message thread has caught up, an editor
    // open throughout and one opened afterwards both show it.
    host.open();
    const auto& last = states[0];
    std::thread ([&] { processor->setStateInformation (last.block.getData(), (int)last.block.getSize()); }).join();
    catchUp();

    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ (processor->getSequencer().getNumLanes(), last.lanes);
        EXPECT_EQ (host.editor->sequencerComponent.getNumRows(), last.lanes) << pass;
        EXPECT_EQ (host.editor->macroLabels[0]->getText(), last.firstLabel) << pass;
        EXPECT_EQ (processor->getPresetRegistry().getCurrentPresetName(), presetName.toStdString());
        host.close();
        host.open();
        zelt::test::pumpMessages (5);
    }

    presetFile.getParentDirectory().deleteRecursively();
}

/** Restores back to back, as fast as the thread can, until stopped; counts them and keeps the index
    of the state restored last. */
class Restorer
{
public:
    Restorer (QuarnAudioProcessor& p, const std::vector<StoredState>& s)
        : processor (p), states (s), thread ([this] { run(); })
    {
    }
    ~Restorer() { stopNow(); }

    void stopNow()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    int count() const { return restores.load(); }
    const StoredState& last() const { return states[(size_t)lastIndex.load()]; }

private:
    void run()
    {
        for (size_t i = 0; !stop; ++i)
        {
            const auto& state = states[i % states.size()];
            processor.setStateInformation (state.block.getData(), (int)state.block.getSize());
            lastIndex = (int)(i % states.size());
            ++restores;
        }
    }

    QuarnAudioProcessor& processor;
    const std::vector<StoredState>& states;
    std::atomic<bool> stop{ false };
    std::atomic<int> restores{ 0 }, lastIndex{ 0 };
    std::thread thread;
};

TEST (StateRestoreThreads, BackToBackRestoresLeaveTheEditorCyclingAndWhatWaitsBounded)
{
    const auto states = makeStates();
    auto processor = zelt::test::makePreparedProcessor (48000.0, 256);
    EditorHost host (*processor);
    const zelt::test::ScopedDeadline deadline (600);

    AudioThread audio (*processor);
    Restorer restorer (*processor, states);

    // The message thread opens and closes the editor while restores come faster than any view can show
    // them: each turn of its loop shows the latest state, so it keeps cycling, and what waits for it is
    // bounded by the models the views show, not by the number of restores.
    // At least a few editors however slow the build (the sanitizers'), for at least a few seconds; with no
    // more than two minutes more for those few.
    constexpr int fewCycles = 5;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double> (stressSeconds (4.0));
    const auto cap = end + std::chrono::minutes (2);
    int cycles = 0;
    size_t mostWaiting = 0;
    for (auto now = start; (cycles < fewCycles || now < end) && now < cap; now = std::chrono::steady_clock::now())
    {
        host.open();
        deliverMessagesFor (3);
        mostWaiting = std::max (mostWaiting, quarn::MessageThreadHandOff::pendingCount());
        host.close();
        deliverMessagesFor (2);
        mostWaiting = std::max (mostWaiting, quarn::MessageThreadHandOff::pendingCount());
        ++cycles;
    }

    // An editor left open while the last restores come shows the last one once they stop.
    host.open();
    deliverMessagesFor (20);
    restorer.stopNow();
    catchUp();

    RecordProperty ("cycles", cycles);
    RecordProperty ("restores", restorer.count());
    RecordProperty ("most_waiting", (int)mostWaiting);
    EXPECT_GE (cycles, fewCycles) << "the editor stopped opening and closing";
    EXPECT_GT (restorer.count(), cycles);
    // The processor, the sequencer, each shown lane (at most 16 here), the macros, slots and presets.
    EXPECT_LE (mostWaiting, 64u);
    EXPECT_TRUE (audio.allFinite());

    const auto& last = restorer.last();
    EXPECT_EQ (host.editor->sequencerComponent.getNumRows(), last.lanes);
    EXPECT_EQ (host.editor->macroLabels[0]->getText(), last.firstLabel);
    EXPECT_EQ (oneLine (*processor->getSequencer().createXml()), last.sequence);
    for (int row = 0; row < last.lanes; ++row)
        EXPECT_EQ (host.editor->sequencerComponent.getShownLanes()[(size_t)row],
                   processor->getSequencer().getParameterLane (row));
}

TEST (StateRestoreThreads, LoadsOnTheMessageThreadAndRestoresOnAWorkerLeaveOneSidesLanes)
{
    const auto states = makeStates();
    const auto presets = writeSequencerPresets();
    auto processor = zelt::test::makePreparedProcessor (48000.0, 256);
    auto& sequencer = processor->getSequencer();
    sequencer.scanSequencerPresets();
    ASSERT_EQ (sequencer.getSequencerPresetNames().size(), 2u);

    EditorHost host (*processor);
    host.open();
    const zelt::test::ScopedDeadline deadline (600);

    {
        AudioThread audio (*processor);
        Restorer restorer (*processor, states);

        // The message thread replaces the lanes too, by sequencer presets and by restores of its own, while
        // the worker's restores replace them and the editor shows them.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (stressSeconds (3.0));
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
        {
            EXPECT_TRUE (sequencer.loadSequencerPreset (i % 2 == 0 ? "Lanes 5" : "Lanes 20"));
            deliverMessagesFor (1);
            const auto& state = states[(size_t)(i * 3) % states.size()];
            processor->setStateInformation (state.block.getData(), (int)state.block.getSize());
            deliverMessagesFor (1);
        }

        restorer.stopNow();
        EXPECT_TRUE (audio.allFinite());
    }
    catchUp();

    // Whoever loaded last, the lanes are all of that one load, and the rows show exactly them.
    const auto now = oneLine (*sequencer.createXml());
    bool ofOneLoad = std::find (presets.begin(), presets.end(), now) != presets.end();
    for (auto& state : states)
        ofOneLoad = ofOneLoad || state.sequence == now;
    EXPECT_TRUE (ofOneLoad) << now;

    const auto lanes = sequencer.getLaneList();
    const auto shown = host.editor->sequencerComponent.getShownLanes();
    ASSERT_EQ (shown.size(), lanes.size());
    for (size_t i = 0; i < lanes.size(); ++i)
        EXPECT_EQ (shown[i], lanes[i].get());

    quarn::sequencerPresetsFolder().deleteRecursively();
}

} // namespace
