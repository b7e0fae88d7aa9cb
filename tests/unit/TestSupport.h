#pragma once

#include "common/TempFolder.h"
#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace zelt::test
{

/** Points HOME, TMPDIR, the XDG folders and every data folder of the plug-in
    at a fresh temporary directory for as long as it lives. One per process:
    the test executable's main holds it. */
class TemporaryHome
{
public:
    TemporaryHome() : root (makeUniqueTempFolder ("zelt-test-home"))
    {
        // Temporary files of this process go inside it too, so no two test
        // executables running at once can meet there.
        const auto tmp = root.getChildFile ("tmp");
        tmp.createDirectory();
        setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);
        setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        quarn::setDataRootForTesting (root);
    }

    ~TemporaryHome()
    {
        quarn::UserSettings::closeFiles();
        quarn::setDataRootForTesting ({});
        root.deleteRecursively();
    }

    const juce::File& getRoot() const { return root; }

private:
    juce::File root;
};

/** A processor prepared to play. */
inline std::unique_ptr<quarn::QuarnAudioProcessor> makePreparedProcessor (double sampleRate = 48000.0,
                                                                          int blockSize = 512, int numInputs = 2)
{
    auto p = std::make_unique<quarn::QuarnAudioProcessor>();
    p->setPlayConfigDetails (numInputs, 2, sampleRate, blockSize);
    p->prepareToPlay (sampleRate, blockSize);
    return p;
}

/** Ends the test process with a message when it is still alive after the given seconds: for
    tests of things that must never block, so that a fault shows as a failure, not as a hang. */
class ScopedDeadline
{
public:
    explicit ScopedDeadline (unsigned int seconds)
    {
        struct sigaction action = {};
        action.sa_handler = [] (int)
        {
            static const char message[] = "\nBlocked: the deadline of the test passed\n";
            [[maybe_unused]] const auto written = ::write (2, message, sizeof (message) - 1);
            _exit (1);
        };
        sigaction (SIGALRM, &action, &previous);
        alarm (seconds);
    }

    ~ScopedDeadline()
    {
        alarm (0);
        sigaction (SIGALRM, &previous, nullptr);
    }

private:
    struct sigaction previous = {};
};

} // namespace zelt::test
