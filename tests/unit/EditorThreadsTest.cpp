// The editor beside an audio thread that calls processBlock as a host's does:
// what the knobs that follow their modulation show while it runs and while it
// is stopped.

#include "EditorTestSupport.h"

#include "sequencer/ParameterLane.h"

#include <atomic>
#include <thread>

namespace
{

using zelt::test::pumpMessages;
using zelt::test::runMessageLoopUntil;

/** Calls processBlock about every 5 ms under the callback lock, as a host's
    audio thread does, from start until stop. */
class AudioThread
{
public:
    explicit AudioThread (quarn::QuarnAudioProcessor& p) : processor (p) {}
    ~AudioThread() { stop(); }

    void start()
    {
        stop();
        running = true;
        thread = std::thread (
            [this]
            {
                juce::AudioBuffer<float> buffer (2, 256);
                juce::MidiBuffer midi;
                while (running)
                {
                    buffer.clear();
                    {
                        const juce::ScopedLock lock (processor.getCallbackLock());
                        processor.processBlock (buffer, midi);
                    }
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
            });
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

private:
    quarn::QuarnAudioProcessor& processor;
    std::atomic<bool> running{ false };
    std::thread thread;
};

class EditorThreads : public zelt::test::EditorFixture
{
protected:
    EditorThreads()
    {
        // A lane holds the first macro knob's sound at 0 while its parameter stays where the user puts it.
        auto& sequencer = processor->getSequencer();
        for (int i = 0; i < sequencer.getNumLanes(); ++i)
            if (auto& lane = sequencer.getLane (i); lane.getDestinationID() == "knob1")
            {
                lane.setEnabled (true);
                for (int step = 0; step < quarn::Lane::numSteps; ++step)
                    lane.setStepValue (step, 0.0f);
            }
        processor->setUpdateMacrosWithStepValues (true);
        processor->setRunState (2);
        showOnDesktop();
    }

    ~EditorThreads() override { audio.stop(); }

    quarn::MacroKnob& knob() { return *editor->macroKnobs[0]; }
    float parameter() { return processor->knobs[0]->get(); }

    /** Drags the knob up by the given pixels with the mouse and lets go. */
    void dragUp (int pixels)
    {
        auto* peer = window.getPeer();
        const auto from = window.getLocalPoint (&knob(), knob().getLocalBounds().getCentre().toFloat());
        send (*peer, from, {});
        send (*peer, from, juce::ModifierKeys::leftButtonModifier);
        for (int i = 1; i <= 4; ++i)
            send (*peer, from - juce::Point<float> (0.0f, (float)(pixels * i / 4)),
                  juce::ModifierKeys::leftButtonModifier);
        send (*peer, from - juce::Point<float> (0.0f, (float)pixels), {});
    }

    /** The knob's value that the last block used. */
    float soundsValue() { return processor->getModulationParameter ("knob1").getDisplayValue(); }

    /** The knob shows the value the sound uses, within the time the editor's timer is given. */
    bool knobShowsTheSound (int timeoutMs = 2000)
    {
        return runMessageLoopUntil ([this] { return std::abs (knob().getValue() - soundsValue()) < 1e-6; }, timeoutMs);
    }

    AudioThread audio{ *processor };
};

TEST_F (EditorThreads, AReleasedKnobFollowsTheSoundWhileAudioRunsAndKeepsTheUsersValueWhileItIsStopped)
{
    audio.start();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return soundsValue() < 1e-6f; }));
    ASSERT_TRUE (knobShowsTheSound());
    EXPECT_NEAR (knob().getValue(), 0.0, 1e-6);

    // While audio runs: dragged, then typed; each time the knob returns to the sound's value once let go,
    // although that value never changes.
    dragUp (50);
    EXPECT_GT (parameter(), 0.1f);
    EXPECT_TRUE (knobShowsTheSound());
    EXPECT_NEAR (knob().getValue(), 0.0, 1e-6);

    editor->applyTypedValue (35.0f, &knob(), juce::NormalisableRange<float> (0.0f, 100.0f));
    EXPECT_TRUE (knobShowsTheSound());
    EXPECT_NEAR (parameter(), 0.35f, 1e-6) << "the typed value reached the parameter";
    EXPECT_NEAR (knob().getValue(), 0.0, 1e-6);

    // Stopped: a dragged and a typed value stay shown over many ticks.
    audio.stop();
    pumpMessages (100);
    dragUp (50);
    const auto dragged = knob().getValue();
    EXPECT_GT (dragged, 0.1);
    pumpMessages (300);
    EXPECT_EQ (knob().getValue(), dragged);

    editor->applyTypedValue (70.0f, &knob(), juce::NormalisableRange<float> (0.0f, 100.0f));
    pumpMessages (300);
    EXPECT_NEAR (knob().getValue(), 0.7, 1e-6);
    EXPECT_NEAR (parameter(), 0.7f, 1e-6);

    // Audio again: back to what the sound uses.
    audio.start();
    EXPECT_TRUE (knobShowsTheSound());
    EXPECT_NEAR (knob().getValue(), 0.0, 1e-6);
}

TEST_F (EditorThreads, ATypedValueIsNotPutBackBeforeItReachesTheParameter)
{
    // A block runs and a tick comes between the typed value and its attachment's write: the tick must not
    // put the old value back, or the attachment would write that instead.
    audio.start();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return soundsValue() < 1e-6f; }));
    ASSERT_TRUE (knobShowsTheSound());
    audio.stop();
    editor->applyTypedValue (60.0f, &knob(), juce::NormalisableRange<float> (0.0f, 100.0f));
    render (1);
    editor->refresh();
    pumpMessages (20);
    EXPECT_NEAR (parameter(), 0.6f, 1e-6);
}

} // namespace
