#include "editor/SystemLauncher.h"

#include <thread>

#if JUCE_LINUX || JUCE_BSD
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace quarn
{

namespace
{
SystemLauncher::Launch& testLaunch()
{
    static SystemLauncher::Launch launch;
    return launch;
}

#if JUCE_LINUX || JUCE_BSD
/** Starts "xdg-open target" directly (no shell) and reaps it in the background. */
bool startXdgOpen (const juce::String& target)
{
    std::string program = "xdg-open", argument = target.toStdString();
    char* argv[] = { program.data(), argument.data(), nullptr };
    pid_t pid = 0;

    if (posix_spawnp (&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;

    std::thread ([pid] { waitpid (pid, nullptr, 0); }).detach();
    return true;
}
#endif
} // namespace

void SystemLauncher::setLaunchForTesting (Launch l) { testLaunch() = std::move (l); }

bool SystemLauncher::showFolder (const juce::File& folder)
{
    return folder.isDirectory() && launch (folder.getFullPathName(), true);
}

bool SystemLauncher::openUrl (const juce::URL& url)
{
    const auto address = url.toString (true);
    return (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")) &&
           launch (address, false);
}

bool SystemLauncher::launch (const juce::String& target, bool isFolder)
{
    if (testLaunch())
        return testLaunch() (target);

#if JUCE_LINUX || JUCE_BSD
    juce::ignoreUnused (isFolder);
    return startXdgOpen (target);
#else
    // The platform's own call opens the target itself, through no command line.
    return isFolder ? juce::File (target).startAsProcess() : juce::URL (target).launchInDefaultBrowser();
#endif
}

} // namespace quarn
