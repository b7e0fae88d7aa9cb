#pragma once

// The pixels of a window as the X server shows them, its child windows
// included. A plug-in's editor is drawn into a child window of the host's by
// the module's own copy of the framework, which the host's component
// snapshots never see; what the user sees is read back from the server.
// libX11 is looked up at run time; without it available() is false.

#include "common/XDisplayConnection.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace zelt::test
{

class WindowPixels
{
public:
    WindowPixels()
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (x11 == nullptr)
            return;
        openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
        sync = reinterpret_cast<Sync> (dlsym (x11, "XSync"));
        getImage = reinterpret_cast<GetImage> (dlsym (x11, "XGetImage"));
        getPixel = reinterpret_cast<GetPixel> (dlsym (x11, "XGetPixel"));
        destroyImage = reinterpret_cast<DestroyImage> (dlsym (x11, "XDestroyImage"));
        if (openDisplay != nullptr && closeDisplay != nullptr && sync != nullptr && getImage != nullptr &&
            getPixel != nullptr && destroyImage != nullptr)
            display = openDisplayRetrying (openDisplay);
    }

    ~WindowPixels()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    WindowPixels (const WindowPixels&) = delete;
    WindowPixels& operator= (const WindowPixels&) = delete;

    bool available() const noexcept { return display != nullptr; }

    /** The width x height pixels at the window's top left, row by row, as 0xRRGGBB;
        empty when the window cannot be read (not mapped, or gone). */
    std::vector<std::uint32_t> read (unsigned long window, int width, int height)
    {
        std::vector<std::uint32_t> pixels;
        if (!available() || window == 0 || width <= 0 || height <= 0)
            return pixels;

        sync (display, 0);
        constexpr int zPixmap = 2;
        auto* image = getImage (display, window, 0, 0, (unsigned)width, (unsigned)height, ~0ul, zPixmap);
        if (image == nullptr)
            return pixels;

        pixels.reserve ((size_t)width * (size_t)height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back ((std::uint32_t) (getPixel (image, x, y) & 0xffffff));
        destroyImage (image);
        return pixels;
    }

private:
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*) (void*);
    using Sync = int (*) (void*, int);
    using GetImage = void* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int);
    using GetPixel = unsigned long (*) (void*, int, int);
    using DestroyImage = int (*) (void*);

    void *x11 = nullptr, *display = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Sync sync = nullptr;
    GetImage getImage = nullptr;
    GetPixel getPixel = nullptr;
    DestroyImage destroyImage = nullptr;
};

} // namespace zelt::test
