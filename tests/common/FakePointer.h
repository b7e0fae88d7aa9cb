#pragma once

// Clicks at a point of the X screen and types keys as a user would, through
// the XTEST extension, so that a test can press a button or choose from a menu
// inside a plug-in's own window.
// The libraries are looked up at run time; without them available() is false.
// While one exists it holds the display lock, so no other test's window is in
// the way of its clicks.

#include "common/DisplayLock.h"

#include "common/XDisplayConnection.h"

#include <dlfcn.h>
#include <unistd.h>

namespace zelt::test
{

class FakePointer
{
public:
    FakePointer()
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        xtst = dlopen ("libXtst.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (x11 == nullptr || xtst == nullptr)
            return;
        openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
        flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
        motion = reinterpret_cast<Motion> (dlsym (xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<Button> (dlsym (xtst, "XTestFakeButtonEvent"));
        keyCodeOf = reinterpret_cast<KeyCodeOf> (dlsym (x11, "XKeysymToKeycode"));
        keyEvent = reinterpret_cast<KeyEvent> (dlsym (xtst, "XTestFakeKeyEvent"));
        if (openDisplay != nullptr && closeDisplay != nullptr && flush != nullptr && motion != nullptr &&
            button != nullptr && keyCodeOf != nullptr && keyEvent != nullptr)
            display = openDisplayRetrying (openDisplay);
    }

    ~FakePointer()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    bool available() const noexcept { return display != nullptr; }

    /** A left click at a point of the screen. */
    void click (int x, int y)
    {
        if (!available())
            return;
        motion (display, -1, x, y, 0);
        button (display, 1, 1, 0);
        button (display, 1, 0, 0);
        flush (display);
    }

    /** Moves the pointer to a point of the screen, pressing nothing. */
    void move (int x, int y)
    {
        if (!available())
            return;
        motion (display, -1, x, y, 0);
        flush (display);
    }

    /** A press and release of the key with this X key symbol (XK_Down is 0xff54,
        XK_Up 0xff52, XK_Return 0xff0d), sent to the window that has the focus. */
    void typeKey (unsigned long keySymbol)
    {
        if (!available())
            return;
        const auto code = keyCodeOf (display, keySymbol);
        keyEvent (display, code, 1, 0);
        keyEvent (display, code, 0, 0);
        flush (display);
    }

private:
    DisplayLock lock;
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*) (void*);
    using Flush = int (*) (void*);
    using Motion = int (*) (void*, int, int, int, unsigned long);
    using Button = int (*) (void*, unsigned int, int, unsigned long);
    using KeyCodeOf = unsigned char (*) (void*, unsigned long);
    using KeyEvent = int (*) (void*, unsigned int, int, unsigned long);

    void *x11 = nullptr, *xtst = nullptr, *display = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Flush flush = nullptr;
    Motion motion = nullptr;
    Button button = nullptr;
    KeyCodeOf keyCodeOf = nullptr;
    KeyEvent keyEvent = nullptr;
};

} // namespace zelt::test
