#pragma once

#include <unistd.h>

namespace zelt::test
{

/** Opens the default X display through XOpenDisplay as looked up at run time, trying again for a
    second before giving up: a busy X server may turn a connection away for a moment. */
template <typename OpenDisplay>
auto openDisplayRetrying (OpenDisplay openDisplay) -> decltype (openDisplay (nullptr))
{
    decltype (openDisplay (nullptr)) display = nullptr;
    for (int attempt = 0; attempt < 20 && display == nullptr; ++attempt)
    {
        if (attempt > 0)
            ::usleep (50000);
        display = openDisplay (nullptr);
    }
    return display;
}

} // namespace zelt::test
