#include "editor/SystemLauncher.h"

#include <algorithm>
#include <string>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#include <fcntl.h>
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
/** Started programs not yet reaped. They are collected without waiting at the
    next start, so no thread of this module outlives it and the host's own
    child-process handling is left alone. */
std::vector<pid_t>& startedPrograms()
{
    static std::vector<pid_t> pids;
    return pids;
}

/** Starts "xdg-open target" directly (no shell), without the host's open files. */
bool startXdgOpen (const juce::String& target)
{
    auto& started = startedPrograms();
    started.erase (std::remove_if (started.begin(), started.end(),
                                   [] (pid_t pid) { return waitpid (pid, nullptr, WNOHANG) != 0; }),
                   started.end());

    std::string program = "xdg-open", argument = target.toStdString();
    char* argv[] = { program.data(), argument.data(), nullptr };
    posix_spawn_file_actions_t actions;

    if (posix_spawn_file_actions_init (&actions) != 0)
        return false;

    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);
#endif

    pid_t pid = 0;
    const auto result = posix_spawnp (&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);

    if (result != 0)
        return false;

    started.push_back (pid);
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
