#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quarn
{

/** Hands a web address to the desktop's browser without a shell: on Linux
    "xdg-open" is started as a child process with the address as its single
    argument, so no character of it is ever read as a command. Tests replace
    what starts the program. Message thread. */
class ExternalLauncher
{
public:
    /** Receives the address; returns whether it started. */
    using Launch = std::function<bool (const juce::String& target)>;

    /** Opens an http or https address; anything else is refused. */
    static bool openUrl (const juce::URL& url);

    /** Replaces what starts the desktop's program; an empty function restores it. */
    static void setLaunchForTesting (Launch launch);
};

} // namespace quarn
