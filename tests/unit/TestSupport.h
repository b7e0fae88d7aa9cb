#pragma once

#include "common/TempFolder.h"
#include "core/Constants.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>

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

} // namespace zelt::test
