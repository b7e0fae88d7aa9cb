#pragma once

// Under Xvfb with no window manager some atoms and properties that the window
// code asks for do not exist. Xlib's default error handler ends the process on
// such a harmless error; tests that open windows install this one instead, which
// ignores them. It is looked up at run time so the tests need no X11 headers.

#include <dlfcn.h>

namespace zelt::test
{

inline int ignoreXError (void* /*display*/, void* /*event*/) { return 0; }

/** Installs the ignoring handler (again, when a module that set its own has
    gone). Does nothing where there is no libX11. */
inline void installQuietXErrorHandler()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    static void* const library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (library == nullptr)
        return;
    if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
        setHandler (&ignoreXError);
}

} // namespace zelt::test
