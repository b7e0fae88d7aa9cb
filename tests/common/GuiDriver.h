#pragma once

// Drives real components as a user would: mouse events enter through the
// window's peer, so JUCE finds the component under the pointer (hit tests
// included), tracks enter and exit, and delivers presses, drags and wheel
// moves with the keyboard modifiers held. Needs a display (Xvfb in CI).

#include "common/GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelt::test
{

/** Like Mouse, for any window (an editor included), with keyboard modifiers
    held through presses and drags, and wheel turns. */
class GuiDriver
{
public:
    /** Puts the window on the desktop (without a title bar) and shows it. */
    explicit GuiDriver (juce::Component& windowToDrive) : window (windowToDrive)
    {
        if (!window.isOnDesktop())
            window.addToDesktop (0);
        window.setVisible (true);
    }

    ~GuiDriver() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }

    void move (juce::Component& c, juce::Point<float> p) { send (c, p, keys); }

    /** Presses the left button at p, holding the given keyboard modifiers. */
    void press (juce::Component& c, juce::Point<float> p, juce::ModifierKeys withKeys = {})
    {
        keys = withKeys;
        send (c, p, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void drag (juce::Component& c, juce::Point<float> p)
    {
        send (c, p, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void release (juce::Component& c, juce::Point<float> p)
    {
        send (c, p, keys);
        keys = {};
        juce::ModifierKeys::currentModifiers = keys;
    }

    void click (juce::Component& c, juce::Point<float> p, juce::ModifierKeys withKeys = {})
    {
        move (c, p);
        press (c, p, withKeys);
        release (c, p);
    }

    /** Two clicks at p, close enough in time to make a double-click. */
    void doubleClick (juce::Component& c, juce::Point<float> p)
    {
        move (c, p);
        const auto down = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        send (c, p, down);
        for (const auto mods : { keys, down, keys })
            send (c, p, mods, doubleClickGap);
    }

    /** A press at from, a drag in a few steps to to, and the release there.
        Both points are taken where c is at the press: c may move as it is
        dragged, the pointer does not. */
    void dragFromTo (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
    {
        const auto a = toPeer (c, from), b = toPeer (c, to);
        move (window, a);
        press (window, a);
        for (int i = 1; i <= 4; ++i)
            drag (window, a + (b - a) * ((float)i / 4.0f));
        release (window, b);
    }

    /** A wheel turn over p; a negative deltaY scrolls down. */
    void wheel (juce::Component& c, juce::Point<float> p, float deltaY)
    {
        move (c, p);
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        if (auto* peer = window.getPeer())
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (c, p), nextTime(), details);
    }

private:
    juce::Point<float> toPeer (juce::Component& c, juce::Point<float> p) const { return window.getLocalPoint (&c, p); }

    void send (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods, int msAfter = 1000)
    {
        juce::ModifierKeys::currentModifiers = mods;
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (c, p), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    nextTime (msAfter));
    }

    // Events are far apart unless a double-click is meant.
    juce::int64 nextTime (int msAfter = 1000) { return time += msAfter; }

    static constexpr int doubleClickGap = 30;

    juce::Component& window;
    juce::ModifierKeys keys;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace zelt::test
