#pragma once

#include "TestSupport.h"
#include "common/MessageLoop.h"
#include "editor/QuarnAudioProcessorEditor.h"

#include <gtest/gtest.h>

namespace zelt::test
{

/** A prepared processor with its editor, optionally on the desktop so that
    mouse events reach the controls through the window as a user's do. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture() : processor (makePreparedProcessor (48000.0, 512))
    {
        quarn::UserSettings::setGuiScale (1.0f);
        editor = std::make_unique<quarn::QuarnAudioProcessorEditor> (*processor);
    }

    ~EditorFixture() override
    {
        editor.reset();
        processor.reset();
        quarn::Sequencer::getDesktopPresetFile().deleteFile();
    }

    void showOnDesktop()
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoop (50);
    }

    /** Moves the mouse onto a control of the editor on the desktop, presses
        and releases a button there. */
    void click (juce::Component& c, bool rightButton = false)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr) << "the editor is not on the desktop";
        const auto at = editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat()
                        * editor->getTransform().getScaleFactor();
        const auto button = rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        send (*peer, at, {});
        send (*peer, at, juce::ModifierKeys (button));
        send (*peer, at, {});
        send (*peer, at + juce::Point<float> (0.0f, 1000.0f), {}); // away, so the next click is no double click
        runMessageLoop (10);
    }

    void send (juce::ComponentPeer& peer, juce::Point<float> at, juce::ModifierKeys mods)
    {
        time += 500; // far enough apart that no two presses count as a double click
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time);
    }

    /** Renders blocks of silence (the sequencer runs when its run state is on). */
    void render (int blocks, int blockSize = 512)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
    }

    std::unique_ptr<quarn::QuarnAudioProcessor> processor;
    std::unique_ptr<quarn::QuarnAudioProcessorEditor> editor;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace zelt::test
