#include "TestSupport.h"

#include "core/HostBlock.h"

#include <gtest/gtest.h>

using namespace quarn;

// The fuzzer's seed corpus (real blocks and presets) and every input that ever
// crashed it: each must restore without harm, as a host block, as the document
// inside a well-formed block and as a preset file, and leave a state that
// reads back.
TEST (FuzzInputs, EveryStoredInputRestoresSafely)
{
    const juce::File root (ZELT_FUZZ_INPUTS_DIR);
    auto files = root.getChildFile ("corpus").findChildFiles (juce::File::findFiles, false, "*");
    files.addArray (root.getChildFile ("regressions").findChildFiles (juce::File::findFiles, false, "*"));
    ASSERT_FALSE (files.isEmpty());

    const auto presetFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("zelt-fuzz-replay", ".xml", false);
    QuarnAudioProcessor p;

    for (auto& file : files)
    {
        if (file.getFileName().startsWithChar ('.') || file.getFileName() == "README.md")
            continue;

        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));

        juce::MemoryBlock wrapped;
        {
            juce::MemoryOutputStream out (wrapped, false);
            out.writeInt ((int)HostBlock::magic);
            out.writeInt ((int)data.getSize());
            out << data;
            out.writeByte (0);
        }

        EXPECT_NO_THROW (p.setStateInformation (data.getData(), (int)data.getSize()));
        EXPECT_NO_THROW (p.setStateInformation (wrapped.getData(), (int)wrapped.getSize()));
        ASSERT_TRUE (presetFile.replaceWithData (data.getData(), data.getSize()));
        EXPECT_NO_THROW (p.loadPreset (presetFile));

        juce::MemoryBlock state;
        p.getStateInformation (state);
        EXPECT_NE (HostBlock::read (state.getData(), (int)state.getSize()), nullptr);
    }

    presetFile.deleteFile();
}
