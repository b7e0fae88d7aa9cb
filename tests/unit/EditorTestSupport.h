#pragma once

#include "TestSupport.h"
#include "common/DisplayLock.h"
#include "common/HostWindow.h"
#include "common/MessageLoop.h"
#include "editor/QuarnAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelt::test
{

/** The entries of one menu level. Separators are left out, or kept as items
    with ID 0 and text "-". */
struct MenuItemInfo
{
    juce::String text;
    int id;
    bool enabled, ticked;
    const juce::PopupMenu* subMenu;
};

inline std::vector<MenuItemInfo> itemsOf (const juce::PopupMenu& menu, bool keepSeparators = false)
{
    std::vector<MenuItemInfo> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (!item.isSeparator)
            items.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, item.subMenu.get() });
        else if (keepSeparators)
            items.push_back ({ "-", 0, false, false, nullptr });
    }
    return items;
}

/** The scale at which the open popup menu is drawn on the screen, 0 when no
    menu is open. */
inline float openMenuScale()
{
    if (auto* menu = juce::Component::getCurrentlyModalComponent(); menu != nullptr && menu->getName() == "menu")
        return menu->getDesktopScaleFactor();
    return 0.0f;
}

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
        window.removeFromDesktop();
        editor.reset();
        processor.reset();
        quarn::Sequencer::getDesktopPresetFile().deleteFile();
    }

    void showOnDesktop()
    {
        displayLock = std::make_unique<DisplayLock>();
        window.setTopLeftPosition (0, 0);
        window.addAndMakeVisible (*editor);
        window.childBoundsChanged (editor.get());
        window.addToDesktop (0);
        window.setVisible (true);
        pumpMessages (50);
        // The first press on a new window only brings the mouse to it.
        click (editor->sequencerPresetLabel, true);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
    }

    /** Moves the mouse onto a control of the editor on the desktop, presses
        and releases a button there. */
    void click (juce::Component& c, bool rightButton = false)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr) << "the editor is not on the desktop";
        const auto at = window.getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
        const auto button =
            rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        send (*peer, at, {});
        send (*peer, at, juce::ModifierKeys (button));
        send (*peer, at, {});
        send (*peer, at + juce::Point<float> (0.0f, 1000.0f), {}); // away, so the next click is no double click
        pumpMessages (10);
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
    std::unique_ptr<DisplayLock> displayLock; // declared first: released after the window has gone
    HostWindow window;
    std::unique_ptr<quarn::QuarnAudioProcessorEditor> editor;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace zelt::test
