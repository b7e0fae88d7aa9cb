#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quarn
{

/** Hands a folder or a web address to the desktop (the file manager, the
    browser) without a shell: on Linux "xdg-open" is started as a child
    process with the target as its single argument, so no character of a
    bank name or an address is ever read as a command. Message thread. */
class SystemLauncher
{
public:
    /** Receives the folder path or the address; returns whether it started. */
    using Launch = std::function<bool (const juce::String& target)>;

    static bool showFolder (const juce::File& folder);
    static bool openUrl (const juce::URL& url);

    /** Replaces what starts the desktop's program; an empty function restores it. */
    static void setLaunchForTesting (Launch launch);

private:
    static bool launch (const juce::String& target, bool isFolder);
};

} // namespace quarn
