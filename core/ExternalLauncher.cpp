#include "core/ExternalLauncher.h"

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
ExternalLauncher::Launch& testLaunch()
{
    static ExternalLauncher::Launch launch;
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

void ExternalLauncher::setLaunchForTesting (Launch launch) { testLaunch() = std::move (launch); }

bool ExternalLauncher::openUrl (const juce::URL& url)
{
    const auto address = url.toString (true);

    if (!address.startsWithIgnoreCase ("https://") && !address.startsWithIgnoreCase ("http://"))
        return false;

    if (testLaunch())
        return testLaunch() (address);

#if JUCE_LINUX || JUCE_BSD
    return startXdgOpen (address);
#else
    // The platform's own call opens the address itself, through no command line.
    return url.launchInDefaultBrowser();
#endif
}

} // namespace quarn
