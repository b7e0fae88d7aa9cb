// libFuzzer target: every input goes to setStateInformation as it is, then
// wrapped in a well-formed host block header, then as a preset file. Whatever
// the input, nothing may crash, and the state written afterwards must read back.

#include "core/Constants.h"
#include "core/HostBlock.h"
#include "core/QuarnAudioProcessor.h"
#include "core/UserSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/TempFolder.h"

#include <cstdint>
#include <cstdlib>

namespace
{
struct FuzzEnvironment
{
    FuzzEnvironment() : home (zelt::test::makeUniqueTempFolder ("zelt-fuzz-home"))
    {
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        quarn::setDataRootForTesting (home);
        processor = std::make_unique<quarn::QuarnAudioProcessor>();
        presetFile = home.getChildFile ("fuzz.xml");
    }

    juce::File home;
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<quarn::QuarnAudioProcessor> processor;
    juce::File presetFile;
};

FuzzEnvironment& environment()
{
    static FuzzEnvironment env; // lives for the whole run; the folder is left in the temp directory
    return env;
}

void checkStateReadsBack (quarn::QuarnAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    if (quarn::HostBlock::read (block.getData(), (int)block.getSize()) == nullptr)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& env = environment();
    auto& p = *env.processor;

    p.setStateInformation (data, (int)size);
    checkStateReadsBack (p);

    juce::MemoryBlock wrapped;
    {
        juce::MemoryOutputStream out (wrapped, false);
        out.writeInt ((int)quarn::HostBlock::magic);
        out.writeInt ((int)size);
        out.write (data, size);
        out.writeByte (0);
    }
    p.setStateInformation (wrapped.getData(), (int)wrapped.getSize());
    checkStateReadsBack (p);

    if (env.presetFile.replaceWithData (data, size))
        p.loadPreset (env.presetFile);
    checkStateReadsBack (p);

    return 0;
}
