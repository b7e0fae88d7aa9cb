#pragma once

#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace zelt::test
{

/** Points HOME, the XDG folders and every data folder of the plug-in at a
    fresh temporary directory for as long as it lives. */
class TemporaryHome
{
public:
    TemporaryHome()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("zelt-test-home-" + juce::String (juce::Time::getHighResolutionTicks()) +
                                                  "-" + juce::String ((int)getpid()),
                                              {}, false))
    {
        root.createDirectory();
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

} // namespace zelt::test
