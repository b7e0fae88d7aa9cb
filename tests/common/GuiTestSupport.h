#pragma once

// Support for tests that drive real components with real mouse and key events
// under a display (Xvfb in CI): an X error handler that ignores errors, a
// message pump, a desktop window holding the component under test and a mouse
// that moves, presses and releases through the window's peer.

#include "common/DisplayLock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
#include <dlfcn.h>
#endif

#include <memory>

namespace juce
{
// The message loop's single step (juce_events); the test executables run
// no dispatch loop of their own.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zelt::test
{

/** Xlib's default error handler ends the process on any error, and a test
    host under Xvfb without a window manager meets harmless ones (an atom
    that nobody owns). This handler ignores them; JUCE installs its own only
    in stand-alone applications. */
inline void ignoreXErrors()
{
#if JUCE_LINUX
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
    }
#endif
}

/** Delivers pending messages (asynchronous updates, callAsync, timers) for
    about the given time. */
inline void pumpMessages (int milliseconds = 20)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;

    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

/** A window on the desktop whose only child is the component under test,
    placed at (0, 0) with its own size. */
class TestWindow
{
public:
    explicit TestWindow (juce::Component& content, int x = 60, int y = 60)
    {
        window.setBounds (x, y, juce::jmax (1, content.getWidth()), juce::jmax (1, content.getHeight()));
        window.addAndMakeVisible (content);
        window.setOpaque (true);
        window.addToDesktop (0);
        window.setVisible (true);
        pumpMessages (30);
    }

    ~TestWindow()
    {
        window.removeFromDesktop();
        window.removeAllChildren();
    }

    juce::ComponentPeer& peer() { return *window.getPeer(); }
    juce::Component& component() { return window; }

private:
    struct Window : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    // Test processes share one display: while this window is up, no other
    // test's window or pointer gets in the way of its mouse.
    DisplayLock lock;
    Window window;
};

/** The mouse, moved and pressed through a window's peer, so that hover,
    press, drag, click counting and release run exactly as for a user. */
class Mouse
{
public:
    explicit Mouse (TestWindow& w) : window (w) {}

    void move (juce::Point<float> p) { send (p, mods.withoutMouseButtons()); }

    void press (juce::Point<float> p, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        move (p);
        mods = juce::ModifierKeys (button);
        send (p, mods);
    }

    void drag (juce::Point<float> p) { send (p, mods); }

    void release (juce::Point<float> p)
    {
        mods = {};
        send (p, mods);
    }

    void click (juce::Point<float> p, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        press (p, button);
        release (p);
    }

    void doubleClick (juce::Point<float> p)
    {
        click (p);
        click (p);
    }

    /** Lets enough time pass that the next press starts a new click count. */
    void pause() { time += 2000; }

private:
    void send (juce::Point<float> p, juce::ModifierKeys m)
    {
        // Hover is judged from where the pointer really is, so it goes there too.
        juce::Desktop::setMousePosition (window.component().localPointToGlobal (p).roundToInt());
        time += 10;
        window.peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, m,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, time);
    }

    TestWindow& window;
    juce::ModifierKeys mods;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** Records every area of a component that is marked for repainting (its own
    and its children's, in its own coordinates) and paints it as usual.
    Installed with setCachedComponentImage, which hands it to the component. */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c) {}
    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> areas;
};

/** Types text into a text editor key by key, as the keyboard would. */
inline void typeKeys (juce::TextEditor& editor, const juce::String& text)
{
    for (auto c : text)
        editor.keyPressed (juce::KeyPress ((int)c, {}, c));
}

/** Return, and the message that carries it to the editor's owner. */
inline void pressReturn (juce::TextEditor& editor)
{
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
}

/** The colour of frame i of a numbered strip. */
inline juce::Colour frameColour (int i)
{
    return juce::Colour ((juce::uint8)i, (juce::uint8) (255 - i), (juce::uint8)0x40, (juce::uint8)255);
}

/** A strip whose frame i is filled with one colour whose red channel is i,
    so a drawn frame can be told from its pixels. */
inline juce::Image numberedStrip (int frameWidth, int frameHeight, int frames, int extraRows = 0)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * frames + extraRows, true);
    juce::Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        g.setColour (frameColour (i));
        g.fillRect (0, i * frameHeight, frameWidth, frameHeight);
    }

    if (extraRows > 0)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (0, frames * frameHeight, frameWidth, extraRows);
    }

    return strip;
}

/** The frame number at a pixel of a component drawn from a numbered strip,
    or -1 where no frame was drawn. */
inline int frameAt (const juce::Image& snapshot, int x, int y)
{
    const auto c = snapshot.getPixelAt (x, y);
    return c.getAlpha() == 255 && c.getBlue() == 0x40 && c.getGreen() == 255 - c.getRed() ? (int)c.getRed() : -1;
}

/** What a component draws, rendered as it would be at a pixel scale. */
inline juce::Image snapshot (juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, scale);
}

} // namespace zelt::test
