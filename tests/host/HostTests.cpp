// Loads the built VST3 and VST2 modules through JUCE's hosting classes and
// checks them as a host sees them.

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/FakePointer.h"
#include "common/GuiTestSupport.h"
#include "common/MessageLoop.h"
#include "common/TempFolder.h"
#include "common/WindowPixels.h"

#if ZELT_COUNT_MALLOC
#include "host/MallocCounter.h"
#endif

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include <unistd.h>

namespace
{
juce::File vst3Bundle()
{
    // .../Zelt.vst3/Contents/<arch>/Zelt.so -> .../Zelt.vst3
    return juce::File (ZELT_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File vst2Module() { return juce::File (ZELT_VST2_BINARY); }

struct Module
{
    const char* name;
    bool isVst3;
};

void PrintTo (const Module& m, std::ostream* os) { *os << m.name; }

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

void render (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

void fillSine (juce::AudioBuffer<float>& buffer, double sampleRate, int offset = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (
                ch, i,
                0.5f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (i + offset) / sampleRate));
}

/** A host's audio thread: a 440 Hz sine through the instance in blocks of blockSize, one every 2 ms,
    until stopped. */
class HostAudioThread
{
public:
    HostAudioThread (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
        : thread (
              [this, &instance, sampleRate, blockSize]
              {
                  juce::AudioBuffer<float> buffer (2, blockSize);
                  for (int offset = 0; running; offset += blockSize)
                  {
                      fillSine (buffer, sampleRate, offset);
                      render (instance, buffer);
                      for (int ch = 0; ch < 2; ++ch)
                          if (!std::isfinite (buffer.getMagnitude (ch, 0, blockSize)))
                              finite = false;
                      ++blocks;
                      std::this_thread::sleep_for (std::chrono::milliseconds (2));
                  }
              })
    {
    }

    ~HostAudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int getBlocks() const { return blocks.load(); }
    bool allFinite() const { return finite.load(); }

private:
    std::atomic<bool> running{ true }, finite{ true };
    std::atomic<int> blocks{ 0 };
    std::thread thread;
};

/** A different signal on each side: a 440 Hz sine on the left, a 1000 Hz sine at another level on the right. */
void fillSides (juce::AudioBuffer<float>& buffer, double sampleRate, int offset = 0)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = (i + offset) / sampleRate;
        buffer.setSample (0, i, 0.5f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t));
        buffer.setSample (1, i, 0.25f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t));
    }
}

bool setInputChannels (juce::AudioPluginInstance& p, int inputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return p.setBusesLayout (layout) && p.getTotalNumInputChannels() == inputs;
}

class HostTest : public ::testing::TestWithParam<Module>
{
protected:
    void SetUp() override
    {
        formats.addFormat (new juce::VST3PluginFormat());
        formats.addFormat (new juce::VSTPluginFormat());
    }

    juce::AudioPluginFormat& format() { return *formats.getFormat (GetParam().isVst3 ? 0 : 1); }
    juce::String modulePath() { return (GetParam().isVst3 ? vst3Bundle() : vst2Module()).getFullPathName(); }

    juce::PluginDescription describe()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format().findAllTypesForFile (found, modulePath());
        EXPECT_EQ (found.size(), 1) << modulePath();
        return found.isEmpty() ? juce::PluginDescription() : *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (describe(), sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::AudioPluginFormatManager formats;
};

TEST_P (HostTest, IdentityAsTheHostSeesIt)
{
    const auto d = describe();
    EXPECT_EQ (d.name, "Zelt");
    EXPECT_EQ (d.manufacturerName, "Tolvane");
    EXPECT_TRUE (d.version == "1.0.10" || d.version == "1.0.10.0") << d.version;
    EXPECT_FALSE (d.isInstrument);
    if (GetParam().isVst3)
        EXPECT_TRUE (d.category.contains ("Fx")) << d.category;
}

TEST_P (HostTest, ParametersInOrder)
{
    auto p = load();
    ASSERT_NE (p, nullptr);

    const auto& params = p->getParameters();
    const int expected = GetParam().isVst3 ? 39 : 38; // VST3 adds the host's "Bypass"
    ASSERT_EQ (params.size(), expected);

    EXPECT_EQ (params[0]->getName (100), "GAIN IN");
    EXPECT_EQ (params[1]->getName (100), "GAIN OUT");
    EXPECT_EQ (params[2]->getName (100), "Knob 1");
    EXPECT_EQ (params[8]->getName (100), "DRY/WET");
    EXPECT_EQ (params[9]->getName (100), "Sync to Host");
    EXPECT_EQ (params[10]->getName (100), "Sequencer Rate");
    EXPECT_EQ (params[13]->getName (100), "Sequencer Variation");
    EXPECT_EQ (params[14]->getName (100), "Effect 1, ctrl 1");
    EXPECT_EQ (params[37]->getName (100), "Effect 6, mix");
    if (GetParam().isVst3)
        EXPECT_EQ (params[38]->getName (100), "Bypass");
}

// Both modules start stereo, as hosts that keep a plug-in's first layout need, and each input side reaches
// its own output; one input and two outputs stay available to hosts that ask for them.
TEST_P (HostTest, StartsWithTwoInputsThatKeepTheirSides)
{
    const double rate = 48000.0;
    auto p = load (rate, 256);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getTotalNumInputChannels(), 2);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    p->prepareToPlay (rate, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    fillSides (buffer, rate);
    const juce::AudioBuffer<float> input (buffer);
    render (*p, buffer);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;

    p->releaseResources();
    EXPECT_TRUE (setInputChannels (*p, 1));
    EXPECT_TRUE (setInputChannels (*p, 2));
}

TEST_P (HostTest, PassesAudioAndAppliesTheInputGain)
{
    const double rate = 48000.0;
    auto p = load (rate, 256);
    ASSERT_NE (p, nullptr);
    p->setPlayConfigDetails (2, 2, rate, 256);
    p->prepareToPlay (rate, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    fillSine (buffer, rate);
    juce::AudioBuffer<float> input (buffer);
    render (*p, buffer);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;

    auto* gainIn = findParameter (*p, "GAIN IN");
    ASSERT_NE (gainIn, nullptr);
    gainIn->setValueNotifyingHost (0.25f); // a quarter of the range: 0.4988 as a factor

    for (int block = 0; block < 20; ++block)
    {
        fillSine (buffer, rate, block * 256);
        render (*p, buffer);
    }

    fillSine (input, rate, 19 * 256);
    const float expectedGain = 0.25f * 1.9952623f;
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), input.getSample (0, i) * expectedGain, 1.0e-4f);

    p->releaseResources();
}

TEST_P (HostTest, StateRoundTrip)
{
    auto a = load();
    ASSERT_NE (a, nullptr);
    findParameter (*a, "GAIN OUT")->setValueNotifyingHost (0.75f);
    findParameter (*a, "Knob 3")->setValueNotifyingHost (0.125f);

    juce::MemoryBlock state;
    a->getStateInformation (state);
    ASSERT_GT (state.getSize(), 8u);

    auto b = load();
    ASSERT_NE (b, nullptr);
    b->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_NEAR (findParameter (*b, "GAIN OUT")->getValue(), 0.75f, 1.0e-6f);
    EXPECT_NEAR (findParameter (*b, "Knob 3")->getValue(), 0.125f, 1.0e-6f);
}

TEST_P (HostTest, AnyBlockSizeAndRateStaysFinite)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto p = load (rate, 8192);
        ASSERT_NE (p, nullptr);
        p->setPlayConfigDetails (2, 2, rate, 8192);
        p->prepareToPlay (rate, 8192);

        for (int size : { 1, 2, 31, 64, 511, 1024, 4096, 8192 })
        {
            juce::AudioBuffer<float> buffer (2, size);
            fillSine (buffer, rate);
            render (*p, buffer);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < size; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << rate << " Hz, block " << size;
        }

        p->releaseResources();
    }
}

/** A host that plays from the start of the song, at 120 BPM unless told otherwise. */
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        info.setTimeSignature (TimeSignature{ 4, 4 });
        return info;
    }

    double ppq = 0.0;
    double bpm = 120.0;
};

/** The VST3 host block wraps the plug-in's own block in base64 ("IComponent"). */
class Vst3LaneTest : public HostTest
{
protected:
    static std::unique_ptr<juce::XmlElement> pluginState (const juce::MemoryBlock& hostState,
                                                          std::unique_ptr<juce::XmlElement>& outer)
    {
        outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize());
        juce::MemoryBlock inner;
        if (outer == nullptr || outer->getChildByName ("IComponent") == nullptr ||
            !inner.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText()))
            return nullptr;
        return juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int)inner.getSize());
    }

    static juce::MemoryBlock withPluginState (juce::XmlElement& outer, const juce::XmlElement& state)
    {
        juce::MemoryBlock inner, result;
        juce::AudioProcessor::copyXmlToBinary (state, inner);
        auto* component = outer.getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (inner.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (outer, result);
        return result;
    }
};

TEST_P (Vst3LaneTest, AGainLaneMovesTheLevelInTimeWithTheHost)
{
    // A state whose "gain-in" lane is on, with step 0 silent and the others at half the range.
    const double rate = 48000.0;
    const int blockSize = 512;
    auto p = load (rate, blockSize);
    ASSERT_NE (p, nullptr);

    juce::MemoryBlock state;
    p->getStateInformation (state);
    std::unique_ptr<juce::XmlElement> outer;
    auto xml = pluginState (state, outer);
    ASSERT_NE (xml, nullptr);
    auto* sequencer = xml->getChildByName ("sequencer");
    ASSERT_NE (sequencer, nullptr);
    auto* lane = sequencer->getChildByAttribute ("destination", "gain-in");
    ASSERT_NE (lane, nullptr);
    lane->setAttribute ("enabled", 1);
    lane->deleteAllTextElements();
    lane->addTextElement ("0 " + juce::String::repeatedString ("0.5 ", 31));
    const auto changed = withPluginState (*outer, *xml);
    p->setStateInformation (changed.getData(), (int)changed.getSize());

    PlayingHead head;
    p->setPlayHead (&head);
    p->setPlayConfigDetails (2, 2, rate, blockSize);
    p->prepareToPlay (rate, blockSize);

    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < 16; ++block) // a step lasts 6000 samples at 1/16
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, blockSize);
        render (*p, buffer);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        head.ppq += blockSize * 2.0 / rate;
    }

    const float half = 0.5f * 1.9952623f;
    EXPECT_LT (std::abs (output[5999]), 1.0e-4f);
    EXPECT_GT (output[6000], 1.0e-4f); // the glide starts on the step's sample
    EXPECT_NEAR (output[6960], half, 1.0e-3f);
    EXPECT_NEAR (output[8191], half, 1.0e-3f);

    p->setPlayHead (nullptr);
    p->releaseResources();
}

/** Every parameter that both instances have, by name, with its normalised value. */
std::map<juce::String, float> parameterValues (juce::AudioPluginInstance& p)
{
    std::map<juce::String, float> values;
    for (auto* param : p.getParameters())
        values[param->getName (100)] = param->getValue();
    values.erase ("Bypass"); // the VST3 module's own host parameter
    return values;
}

/** The plug-in's own block inside what the VST3 host stores: the component state. */
juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& vst3)
{
    juce::MemoryBlock hostState, component;
    vst3.getStateInformation (hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return component;
}

void setComponentState (juce::AudioPluginInstance& vst3, const juce::MemoryBlock& component)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    vst3.setStateInformation (hostState.getData(), (int)hostState.getSize());
}

// The editor as a host shows it: opened while audio runs on another thread, at
// the host's display scales 1 and 2, made narrow and wide again by clicking the
// sequencer tab in the plug-in's own window, and closed.
TEST_P (HostTest, EditorOpensScalesResizesAndClosesWhileAudioRuns)
{
    zelt::test::ignoreXErrors();
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    auto instance = load (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    HostAudioThread audio (*instance, sampleRate, blockSize);

    zelt::test::FakePointer pointer;
    EXPECT_TRUE (pointer.available()) << "no XTEST: the sequencer tab cannot be clicked";

    for (const int scale : { 1, 2 })
    {
        SCOPED_TRACE ("host scale " + std::to_string (scale));
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setScaleFactor ((float)scale);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);

        const auto hasSize = [&] (int width)
        {
            return zelt::test::runMessageLoopUntil (
                [&]
                {
                    return std::abs (editor->getWidth() - width * scale) <= scale &&
                           std::abs (editor->getHeight() - 346 * scale) <= scale;
                });
        };
        const auto clickSequencerTab = [&]
        {
            // The tab lies at (310, 150, 20, 100) of the window at 100 %.
            const auto b = editor->getScreenBounds();
            pointer.click (b.getX() + 320 * scale, b.getY() + 200 * scale);
        };

        EXPECT_TRUE (hasSize (913)) << editor->getWidth() << " x " << editor->getHeight();
        zelt::test::pumpMessages (300);
        if (pointer.available())
        {
            clickSequencerTab();
            EXPECT_TRUE (hasSize (346)) << editor->getWidth() << " x " << editor->getHeight();
            zelt::test::pumpMessages (200);
            clickSequencerTab();
            EXPECT_TRUE (hasSize (913)) << editor->getWidth() << " x " << editor->getHeight();
        }
        zelt::test::pumpMessages (200);
        editor.reset();
        zelt::test::pumpMessages (100);
    }

    audio.stop();
    EXPECT_GT (audio.getBlocks(), 20);
    instance->releaseResources();
}

TEST (CrossModule, AStateSavedByOneModuleRestoresInTheOther)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::VSTPluginFormat());

    auto load = [&] (bool vst3)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        formats.getFormat (vst3 ? 0 : 1)
            ->findAllTypesForFile (found, (vst3 ? vst3Bundle() : vst2Module()).getFullPathName());
        juce::String error;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        if (found.size() == 1)
            instance = formats.createPluginInstance (*found[0], 44100.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    };

    // Every parameter away from its default, the stepped ones onto legal steps
    // (a host keeps the value it sent, the plug-in stores the step).
    auto moveAway = [] (juce::AudioPluginInstance& p, bool firstSet)
    {
        const std::map<juce::String, std::pair<float, float>> stepped = {
            { "Sync to Host", { 0.0f, 1.0f } },
            { "Sequencer Rate", { 3.0f / 26.0f, 20.0f / 26.0f } },
            { "Sequencer Swing", { 60.0f / 200.0f, 125.0f / 200.0f } },
            { "BPM", { 67.5f / 979.0f, 120.0f / 979.0f } },
            { "Sequencer Variation", { 12.3f / 100.0f, 50.0f / 100.0f } },
        };

        int i = 0;
        for (auto* param : p.getParameters())
        {
            const auto name = param->getName (100);
            if (name == "Bypass")
                continue;
            if (auto it = stepped.find (name); it != stepped.end())
                param->setValueNotifyingHost (firstSet ? it->second.first : it->second.second);
            else
                param->setValueNotifyingHost (std::fmod ((firstSet ? 0.21f : 0.64f) + 0.137f * (float)i++, 1.0f));
        }
    };

    for (bool fromVst3 : { true, false })
    {
        SCOPED_TRACE (fromVst3 ? "VST3 to VST2" : "VST2 to VST3");
        auto source = load (fromVst3);
        auto target = load (!fromVst3);
        ASSERT_TRUE (source != nullptr && target != nullptr);
        moveAway (*source, true);
        moveAway (*target, false);

        juce::MemoryBlock block;
        if (fromVst3)
            block = componentStateOf (*source);
        else
            ASSERT_TRUE (juce::VSTPluginFormat::getChunkData (source.get(), block, false));
        ASSERT_GT (block.getSize(), 9u);
        ASSERT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);

        if (fromVst3)
            ASSERT_TRUE (
                juce::VSTPluginFormat::setChunkData (target.get(), block.getData(), (int)block.getSize(), false));
        else
            setComponentState (*target, block);

        const auto expected = parameterValues (*source);
        const auto restored = parameterValues (*target);
        ASSERT_EQ (expected.size(), 38u);
        ASSERT_EQ (restored.size(), 38u);
        for (auto& [name, value] : expected)
            EXPECT_NEAR (restored.at (name), value, 1.0e-6f) << name;
    }
}

//==============================================================================
// Damaged states, blocks longer than announced, allocations on the audio path, tails and program names.

/** The plug-in's own state document, as either module stores it. */
std::unique_ptr<juce::XmlElement> pluginDocument (juce::AudioPluginInstance& p, bool vst3)
{
    juce::MemoryBlock block;
    if (vst3)
        block = componentStateOf (p);
    else
        juce::VSTPluginFormat::getChunkData (&p, block, false);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
}

void setPluginDocument (juce::AudioPluginInstance& p, bool vst3, const juce::XmlElement& document)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (document, block);
    if (vst3)
        setComponentState (p, block);
    else
        juce::VSTPluginFormat::setChunkData (&p, block.getData(), (int)block.getSize(), false);
}

/** Sets the six slots' effect types in the instance's state; slots without a type are turned off. */
void setSlotTypes (juce::AudioPluginInstance& p, bool vst3, std::vector<int> types)
{
    auto document = pluginDocument (p, vst3);
    ASSERT_NE (document, nullptr);
    types.resize (6, 0);
    for (int n = 1; n <= 6; ++n)
        document->getChildByName ("effect" + juce::String (n))->setAttribute ("type", types[(size_t)n - 1]);
    setPluginDocument (p, vst3, *document);
}

// Effect types, as the state stores them.
constexpr int stereoDelayType = 1, revLargeType = 11, chorusType = 12, phaser8Type = 16, compressorType = 19,
              distortionType = 21, pitchShifterType = 29, ringModType = 30;

/** The name of the VST3 module's one program, as a host's program list shows it (IUnitInfo). */
juce::String vst3ProgramName (juce::AudioPluginInstance& p)
{
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    p.getExtensions (visitor);
    auto* component = visitor.component;

    Steinberg::Vst::IUnitInfo* units = nullptr;
    if (component == nullptr ||
        component->queryInterface (Steinberg::Vst::IUnitInfo_iid, (void**)&units) != Steinberg::kResultOk ||
        units == nullptr)
        return "<no IUnitInfo>";

    juce::String result = "<no program list>";
    Steinberg::Vst::ProgramListInfo list{};
    Steinberg::Vst::String128 name{};
    if (units->getProgramListCount() == 1 && units->getProgramListInfo (0, list) == Steinberg::kResultOk &&
        list.programCount == 1 && units->getProgramName (list.id, 0, name) == Steinberg::kResultOk)
        result =
            juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)));

    units->release();
    return result;
}

TEST_P (HostTest, TailAndProgramNameAsTheHostReadsThem)
{
    const bool vst3 = GetParam().isVst3;

    // A user bank with one preset, there before the instance scans the banks.
    const auto bank = juce::File (std::getenv ("ZELT_DATA_ROOT"))
                          .getChildFile ("user")
                          .getChildFile ("Tolvane")
                          .getChildFile ("Zelt")
                          .getChildFile ("Presets")
                          .getChildFile ("Host Bank");
    ASSERT_TRUE (bank.createDirectory());
    ASSERT_TRUE (bank.getChildFile ("Warm Echo.xml").replaceWithText ("<?xml version=\"1.0\"?>\n<Zelt/>\n"));

    auto p = load (48000.0, 512);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512); // the VST3 tail is read in samples
    auto programName = [&] { return vst3 ? vst3ProgramName (*p) : p->getProgramName (0); };

    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (programName(), "Default");

    // A delay in one slot, and a preset selected.
    auto document = pluginDocument (*p, vst3);
    ASSERT_NE (document, nullptr);
    document->getChildByName ("effect3")->setAttribute ("type", stereoDelayType);
    document->setAttribute ("bank-name", "Host Bank");
    document->setAttribute ("preset-name", "Warm Echo");
    setPluginDocument (*p, vst3, *document);
    EXPECT_EQ (p->getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    EXPECT_EQ (programName(), "Warm Echo");

    // Types without memory keep the tail at 0.
    setSlotTypes (*p, vst3, { distortionType, compressorType, ringModType });
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    setSlotTypes (*p, vst3, { compressorType, revLargeType });
    EXPECT_EQ (p->getTailLengthSeconds(), std::numeric_limits<double>::infinity());

    // All slots off and no preset selected.
    document = pluginDocument (*p, vst3);
    ASSERT_NE (document, nullptr);
    for (int n = 1; n <= 6; ++n)
        document->getChildByName ("effect" + juce::String (n))->setAttribute ("type", 0);
    document->setAttribute ("bank-name", "");
    document->setAttribute ("preset-name", "");
    setPluginDocument (*p, vst3, *document);
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (programName(), "Default");

    p->releaseResources();
    bank.deleteRecursively();
}

// A preset that cannot be read, clicked in the plug-in's own presets panel as a user would,
// leaves the whole state as it was, the unsaved edits since the last preset included.
TEST_P (HostTest, ClickingADamagedPresetChangesNothing)
{
    zelt::test::ignoreXErrors();
    zelt::test::FakePointer pointer;
    if (!pointer.available())
        GTEST_SKIP() << "no XTEST: the presets panel cannot be clicked";

    // The first bank (plain byte order), with a damaged file before a readable one.
    const auto bank = juce::File (std::getenv ("ZELT_DATA_ROOT"))
                          .getChildFile ("user/Tolvane/Zelt/Presets")
                          .getChildFile ("0 Damaged Test");
    ASSERT_TRUE (bank.createDirectory());
    ASSERT_TRUE (bank.getChildFile ("Damaged.xml").replaceWithText ("<Zelt version=\"1.0.10\"><parameters>"));
    ASSERT_TRUE (bank.getChildFile ("Warm Echo.xml").replaceWithText ("<Zelt enabled=\"1\" label1=\"ECHO\"/>\n"));

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    auto instance = load (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto stateNow = [&]
    {
        fillSine (buffer, sampleRate);
        render (*instance, buffer);
        juce::MemoryBlock block;
        instance->getStateInformation (block);
        return block;
    };

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    zelt::test::pumpMessages (300);

    // At 100 %: the presets button, then the first bank's row and its preset rows (18 pixels apart).
    const auto clickAt = [&] (int x, int y)
    {
        const auto b = editor->getScreenBounds();
        pointer.click (b.getX() + x, b.getY() + y);
        zelt::test::pumpMessages (200);
    };
    const auto presetRow = [] (int row) { return 103 + 18 * row; };
    clickAt (180, 84);
    clickAt (160, presetRow (0));
    clickAt (556, presetRow (1)); // Warm Echo
    const auto loaded = stateNow();
    const auto programName = [&]
    { return GetParam().isVst3 ? vst3ProgramName (*instance) : instance->getProgramName (0); };
    ASSERT_EQ (programName(), "Warm Echo") << "the readable preset did not load";

    // An edit after loading, not saved anywhere.
    auto* mix = findParameter (*instance, "GAIN OUT");
    ASSERT_NE (mix, nullptr);
    mix->setValueNotifyingHost (0.125f);
    const auto before = stateNow();
    EXPECT_FALSE (before == loaded);

    clickAt (556, presetRow (0)); // Damaged
    EXPECT_TRUE (stateNow() == before);
    EXPECT_EQ (programName(), "Warm Echo");

    editor.reset();
    zelt::test::pumpMessages (100);
    instance->releaseResources();
    bank.deleteRecursively();
}

/** The head of the VST2 ABI's AEffect, up to its flags. */
struct EffectHead
{
    using Dispatcher = std::intptr_t (*) (EffectHead*, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                          void* ptr, float opt);
    std::int32_t magic;
    Dispatcher dispatcher;
    void *process, *setParameter, *getParameter;
    std::int32_t numPrograms, numParams, numInputs, numOutputs, flags;
};

/** A VST2 instance's AEffect, as the module gave it to the host; null for other formats. */
EffectHead* vst2EffectOf (juce::AudioPluginInstance& p)
{
    struct EffectOf : juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override { effect = client.getAEffectPtr(); }
        void* effect = nullptr;
    } visitor;
    p.getExtensions (visitor);
    return static_cast<EffectHead*> (visitor.effect);
}

/** Whether a VST2 instance tells its host it falls silent when its input stops (the "no sound in stop"
    flag of the plug-in's AEffect, read by hosts after an I/O change). */
bool vst2SaysNoSoundInStop (juce::AudioPluginInstance& p)
{
    constexpr std::int32_t noSoundInStop = 1 << 9;
    const auto* effect = vst2EffectOf (p);
    return effect != nullptr && (effect->flags & noSoundInStop) != 0;
}

TEST_P (HostTest, TailChangesAreAnnouncedToTheHost)
{
    const bool vst3 = GetParam().isVst3;
    auto p = load (48000.0, 512);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512);

    // A VST3 module restarts its component, after which JUCE's hosting tells its listeners; a VST2
    // module updates its flag and asks the host to re-read its I/O.
    struct Announcements : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++count; }
        int count = 0;
    } announcements;
    p->addListener (&announcements);
    if (!vst3)
        EXPECT_TRUE (vst2SaysNoSoundInStop (*p));

    const struct
    {
        std::vector<int> types;
        double tail;
    } steps[] = { { { distortionType }, 0.0 },
                  { { distortionType, revLargeType }, std::numeric_limits<double>::infinity() },
                  { { stereoDelayType }, std::numeric_limits<double>::infinity() },
                  { { compressorType }, 0.0 } };

    double tail = 0.0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE ("types " + std::to_string (step.types.size()) + ", tail " + std::to_string (step.tail));
        zelt::test::pumpMessages (50);
        announcements.count = 0;
        setSlotTypes (*p, vst3, step.types);
        EXPECT_EQ (p->getTailLengthSeconds(), step.tail);
        if (vst3 && step.tail != tail)
            EXPECT_TRUE (zelt::test::runMessageLoopUntil ([&] { return announcements.count > 0; }, 2000));
        if (!vst3)
            EXPECT_EQ (vst2SaysNoSoundInStop (*p), step.tail == 0.0);
        tail = step.tail;
    }

    p->removeListener (&announcements);
    p->releaseResources();
}

#if ZELT_COUNT_MALLOC
TEST_P (HostTest, ProcessingAllocatesNothing)
{
    const double rate = 48000.0;
    const int blockSize = 256;

    for (int inputs : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (inputs) + " input(s)");
        auto p = load (rate, blockSize);
        ASSERT_NE (p, nullptr);
        ASSERT_TRUE (setInputChannels (*p, inputs));
        setSlotTypes (*p, GetParam().isVst3,
                      { stereoDelayType, revLargeType, chorusType, phaser8Type, pitchShifterType, ringModType });
        p->prepareToPlay (rate, blockSize);

        auto* knob = findParameter (*p, "Knob 1");
        auto* mix = findParameter (*p, "Effect 2, mix");
        ASSERT_TRUE (knob != nullptr && mix != nullptr);

        juce::AudioBuffer<float> buffer (2, blockSize);
        std::size_t allocations = 0;

        for (int block = 0; block < 48; ++block)
        {
            // The host's own work stays outside the count: filling the buffer and queueing the changes.
            fillSine (buffer, rate, block * blockSize);
            knob->setValue (0.25f + 0.01f * (float)(block % 20));
            mix->setValue (0.5f + 0.01f * (float)(block % 30));

            zelt::test::ScopedMallocCounter counter;
            render (*p, buffer);
            if (block >= 8) // the first blocks may set up the host's side
                allocations += counter.count();
        }

        EXPECT_EQ (allocations, 0u);
        p->releaseResources();
    }
}
#endif

/** Loads the built VST3 module, as the tests of its state and block handling need it. */
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (double rate, int blockSize)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat (0)->findAllTypesForFile (found, vst3Bundle().getFullPathName());
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    if (found.size() == 1)
        instance = formats.createPluginInstance (*found[0], rate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

/** A component state of the VST3 module away from the defaults in its parameters and slots. */
juce::MemoryBlock movedComponentState (float gainOut, float knob3, std::vector<int> slotTypes)
{
    auto p = loadVst3 (44100.0, 512);
    if (p == nullptr)
        return {};
    setSlotTypes (*p, true, std::move (slotTypes));
    findParameter (*p, "GAIN OUT")->setValueNotifyingHost (gainOut);
    findParameter (*p, "Knob 3")->setValueNotifyingHost (knob3);
    return componentStateOf (*p);
}

constexpr const char* trailerMagic = "JUCEPrivateData";
constexpr size_t trailerMagicSize = 15;

TEST (Vst3States, ACorruptTrailerIsIgnoredAndTheNextStateRestoresFully)
{
    const auto first = movedComponentState (0.75f, 0.125f, { stereoDelayType, 0, revLargeType });
    const auto second = movedComponentState (0.3f, 0.9f, { chorusType, pitchShifterType });
    ASSERT_GT (first.getSize(), trailerMagicSize + 8);
    ASSERT_EQ (
        std::memcmp ((const char*)first.getData() + first.getSize() - trailerMagicSize, trailerMagic, trailerMagicSize),
        0);

    // The eight bytes in front of the trailer's text hold the size of the wrapper's data.
    auto corrupt = first;
    const unsigned char hugeSize[8] = { 0x00, 0xff, 0xff, 0xff, 0x7f, 0x00, 0x00, 0x00 }; // 0x7fffffff00
    std::memcpy ((char*)corrupt.getData() + corrupt.getSize() - trailerMagicSize - 8, hugeSize, 8);

    auto p = loadVst3 (44100.0, 512);
    ASSERT_NE (p, nullptr);
    setComponentState (*p, corrupt);

    // The trailer is ignored; the plug-in's own block in front of it is still read.
    EXPECT_NEAR (findParameter (*p, "GAIN OUT")->getValue(), 0.75f, 1.0e-6f);
    EXPECT_NEAR (findParameter (*p, "Knob 3")->getValue(), 0.125f, 1.0e-6f);
    EXPECT_EQ (p->getTailLengthSeconds(), std::numeric_limits<double>::infinity()); // the delay and the reverb

    setComponentState (*p, second);
    EXPECT_TRUE (componentStateOf (*p) == second) << "the state after the restore differs from the one restored";
    EXPECT_NEAR (findParameter (*p, "GAIN OUT")->getValue(), 0.3f, 1.0e-6f);
}

/** A copy of a component state with one kind of damage, chosen at random. */
juce::MemoryBlock damage (const juce::MemoryBlock& state, std::mt19937& random)
{
    auto pick = [&] (size_t limit) { return limit == 0 ? size_t (0) : (size_t)(random() % limit); };
    auto bytes = std::vector<unsigned char> ((const unsigned char*)state.getData(),
                                             (const unsigned char*)state.getData() + state.getSize());
    const size_t sizeField = bytes.size() - trailerMagicSize - 8;

    switch (random() % 7)
    {
        case 0: // a few bytes anywhere
            for (size_t i = 1 + pick (8); i > 0; --i)
                bytes[pick (bytes.size())] = (unsigned char)random();
            break;
        case 1: // the size of the wrapper's data
            for (size_t i = 0; i < 8; ++i)
                bytes[sizeField + i] = (unsigned char)random();
            break;
        case 2: // the bytes just in front of the size: the wrapper's data
            for (size_t i = 1 + pick (40); i > 0; --i)
                bytes[sizeField - std::min (sizeField, 1 + pick (64))] = (unsigned char)random();
            break;
        case 3: // cut short
            bytes.resize (pick (bytes.size()));
            break;
        case 4: // the plug-in's own length field, after its four-byte magic
            for (size_t i = 4; i < 8; ++i)
                bytes[i] = (unsigned char)random();
            break;
        case 5: // noise that ends like a state
        {
            bytes.resize (pick (2000));
            for (auto& b : bytes)
                b = (unsigned char)random();
            for (size_t i = 0; i < 8; ++i)
                bytes.push_back ((unsigned char)(i < 2 ? random() : 0));
            bytes.insert (bytes.end(), trailerMagic, trailerMagic + trailerMagicSize);
            break;
        }
        default: // a slice taken out of the middle
        {
            const size_t from = pick (bytes.size());
            bytes.erase (bytes.begin() + (long)from,
                         bytes.begin() + (long)std::min (bytes.size(), from + 1 + pick (64)));
            break;
        }
    }

    return juce::MemoryBlock (bytes.data(), bytes.size());
}

TEST (Vst3States, RandomlyDamagedStatesAreSurvived)
{
    const auto good = movedComponentState (0.6f, 0.2f, { stereoDelayType, revLargeType, phaser8Type });
    ASSERT_GT (good.getSize(), 64u);

    auto p = loadVst3 (48000.0, 256);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    std::mt19937 random (19);

    for (int i = 0; i < 300; ++i)
    {
        setComponentState (*p, damage (good, random));

        if (i % 30 == 0)
        {
            fillSine (buffer, 48000.0);
            render (*p, buffer);
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < 256; ++s)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, s))) << "after damaged state " << i;
        }
    }

    setComponentState (*p, good);
    EXPECT_TRUE (componentStateOf (*p) == good) << "the good state was not restored whole";
    p->releaseResources();
}

TEST (Vst3Blocks, BlocksLongerThanAnnouncedAreProcessedInPiecesOfTheAnnouncedSize)
{
    const double rate = 48000.0;
    const int announced = 256;

    for (int inputs : { 1, 2 })
        for (int factor : { 2, 16 })
        {
            SCOPED_TRACE (juce::String (inputs) + " input(s), blocks of " + juce::String (factor) + " x announced");

            // One instance gets the long blocks, the other the same audio in blocks of the announced size.
            auto longer = loadVst3 (rate, announced);
            auto reference = loadVst3 (rate, announced);
            ASSERT_TRUE (longer != nullptr && reference != nullptr);
            for (auto* p : { longer.get(), reference.get() })
            {
                ASSERT_TRUE (setInputChannels (*p, inputs));
                setSlotTypes (*p, true, { stereoDelayType, revLargeType });
                p->prepareToPlay (rate, announced);
            }

            const int length = 2 * factor * announced;
            juce::AudioBuffer<float> input (2, length);
            fillSine (input, rate);

            auto run = [&] (juce::AudioPluginInstance& p, int blockSize)
            {
                juce::AudioBuffer<float> output (2, length);
                juce::AudioBuffer<float> block (2, blockSize);
                for (int start = 0; start < length; start += blockSize)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        block.copyFrom (ch, 0, input, ch, start, blockSize);
                    render (p, block);
                    for (int ch = 0; ch < 2; ++ch)
                        output.copyFrom (ch, start, block, ch, 0, blockSize);
                }
                return output;
            };

            const auto fromLong = run (*longer, factor * announced);
            const auto fromShort = run (*reference, announced);

            float largest = 0.0f, difference = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    ASSERT_TRUE (std::isfinite (fromLong.getSample (ch, i)));
                    largest = std::max (largest, std::abs (fromShort.getSample (ch, i)));
                    difference =
                        std::max (difference, std::abs (fromLong.getSample (ch, i) - fromShort.getSample (ch, i)));
                }

            EXPECT_GT (largest, 0.1f);
            EXPECT_LE (difference, 1.0e-6f);
        }
}

//==============================================================================
// What a new user meets first in a host: the host's bypass, its defaults, the first block, the start of playback.

// One input goes to both outputs, as processing sends it, two pass unchanged; nothing is allocated on the way.
TEST_P (HostTest, TheHostsBypassKeepsBothChannels)
{
    const double rate = 48000.0;
    const int blockSize = 256;

    for (int inputs : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (inputs) + " input(s)");
        auto p = load (rate, blockSize);
        ASSERT_NE (p, nullptr);
        ASSERT_TRUE (setInputChannels (*p, inputs));
        p->prepareToPlay (rate, blockSize);
        findParameter (*p, "GAIN IN")->setValueNotifyingHost (0.0f); // processing would be silent

        juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
        juce::MidiBuffer midi;
        std::size_t allocations = 0;

        for (int block = 0; block < 16; ++block)
        {
            fillSides (buffer, rate, block * blockSize);
            input.makeCopyOf (buffer);
            {
#if ZELT_COUNT_MALLOC
                zelt::test::ScopedMallocCounter counter;
#endif
                p->processBlockBypassed (buffer, midi);
#if ZELT_COUNT_MALLOC
                if (block >= 8) // the first blocks may set up the host's side
                    allocations += counter.count();
#endif
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), input.getSample (inputs == 1 ? 0 : ch, i))
                        << "block " << block << ", channel " << ch << ", sample " << i;
        }

        EXPECT_EQ (allocations, 0u);
        p->releaseResources();
    }
}

// A host's "reset to default" must leave a fresh instance as it is. (A VST2 host learns no defaults.)
TEST (Vst3Defaults, EveryDeclaredDefaultIsTheValueOfAFreshInstance)
{
    auto p = loadVst3 (44100.0, 512);
    ASSERT_NE (p, nullptr);

    for (auto* param : p->getParameters())
        EXPECT_FLOAT_EQ (param->getDefaultValue(), param->getValue()) << param->getName (100);
}

// Values set before the first block take effect at once: the audio does not glide from the creation values,
// and how the host cuts the render into blocks does not matter.
TEST_P (HostTest, ValuesSetBeforeTheFirstBlockApplyFromItsFirstSample)
{
    const double rate = 48000.0;
    const int length = 4096;
    const bool vst3 = GetParam().isVst3;

    juce::AudioBuffer<float> input (2, length);
    fillSides (input, rate);

    // A fresh instance, prepared, set as the values say, and rendered in blocks of blockSize; with settle, only
    // after a second of the input has run through it, so that every glide has arrived.
    auto renderFresh =
        [&] (int blockSize, const std::map<juce::String, float>& values, int slotType, bool settle = false)
    {
        juce::AudioBuffer<float> output (input);
        auto p = load (rate, blockSize);
        if (p == nullptr)
            return output;
        if (slotType != 0)
            setSlotTypes (*p, vst3, { slotType });
        p->prepareToPlay (rate, blockSize);
        for (auto& [name, value] : values)
            findParameter (*p, name)->setValueNotifyingHost (value);

        juce::AudioBuffer<float> block (2, blockSize);
        for (int start = 0; settle && start < (int)rate; start += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, 0, blockSize);
            render (*p, block);
        }
        for (int start = 0; start < length; start += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, output, ch, start, blockSize);
            render (*p, block);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, blockSize);
        }
        p->releaseResources();
        return output;
    };

    auto largestDifference = [&] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float d = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                d = std::max (d, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        return d;
    };

    juce::AudioBuffer<float> silent (2, length);
    silent.clear();

    // GAIN IN at 0: silent from the first sample.
    EXPECT_EQ (largestDifference (renderFresh (length, { { "GAIN IN", 0.0f } }, 0), silent), 0.0f);

    // DRY/WET at 0 with a distortion in slot 1: the input passes unchanged from the first sample.
    EXPECT_EQ (largestDifference (renderFresh (length, { { "DRY/WET", 0.0f } }, distortionType), input), 0.0f);

    // Gains, master mix and slot values away from their defaults: one block of 4096 samples gives what
    // eight blocks of 512 give.
    const std::map<juce::String, float> moved{ { "GAIN IN", 0.3f },          { "GAIN OUT", 0.6f },
                                               { "DRY/WET", 1.0f },          { "Effect 1, mix", 0.7f },
                                               { "Effect 1, ctrl 1", 0.9f }, { "Effect 1, ctrl 2", 0.2f } };
    const auto whole = renderFresh (length, moved, distortionType);
    EXPECT_LE (largestDifference (whole, renderFresh (512, moved, distortionType)), 1.0e-6f);
    EXPECT_GT (largestDifference (whole, input), 0.05f); // the values did change the sound

    // The slot's own glides (the distortion's drive) start on their values too: the stateless distortion gives
    // from the first block what it gives once everything has settled.
    EXPECT_LE (largestDifference (whole, renderFresh (length, moved, distortionType, true)), 1.0e-6f);
}

// A gain lane "1 1 0 0 ..." while the host starts playing at the start of the song, inside a step and on a step
// boundary, at two tempi: the level of the step the host starts in holds from the first sample. A jump into a
// step of the other level reaches it within a few milliseconds, not at the next step.
TEST_P (HostTest, ALanePlaysItsStepFromTheFirstSampleOfPlayback)
{
    const double rate = 48000.0;
    const int blockSize = 512;
    const bool vst3 = GetParam().isVst3;
    const float loud = 1.9952623f; // a lane value of 1 on GAIN IN

    for (double bpm : { 120.0, 93.0 })
        for (double startStep : { 0.0, 1.5, 2.5, 2.0, 4.0, 7.25 })
        {
            SCOPED_TRACE (juce::String (bpm) + " BPM, from step " + juce::String (startStep));
            auto p = load (rate, blockSize);
            ASSERT_NE (p, nullptr);

            auto document = pluginDocument (*p, vst3);
            ASSERT_NE (document, nullptr);
            auto* lane = document->getChildByName ("sequencer")->getChildByAttribute ("destination", "gain-in");
            ASSERT_NE (lane, nullptr);
            lane->setAttribute ("enabled", 1);
            lane->deleteAllTextElements();
            lane->addTextElement (juce::String::repeatedString ("1 1 0 0 ", 8));
            setPluginDocument (*p, vst3, *document);

            PlayingHead head;
            head.bpm = bpm;
            head.ppq = startStep / 4.0; // steps of a 1/16
            p->setPlayHead (&head);
            p->prepareToPlay (rate, blockSize);

            const double samplesPerStep = rate * 60.0 / bpm / 4.0;
            auto levelOfStep = [&] (double step) { return ((int)std::floor (step) % 4) < 2 ? loud : 0.0f; };

            // Played to the end of the step that it starts in.
            const int stepEnd = (int)std::floor ((std::floor (startStep) + 1.0 - startStep) * samplesPerStep);
            std::vector<float> output;
            juce::AudioBuffer<float> buffer (2, blockSize);
            while ((int)output.size() < stepEnd)
            {
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, blockSize);
                render (*p, buffer);
                output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
                head.ppq += blockSize * bpm / 60.0 / rate;
            }

            const float expected = levelOfStep (startStep);
            for (int i = 0; i < stepEnd - 1; ++i)
                ASSERT_NEAR (output[(size_t)i], expected, 1.0e-4f) << "sample " << i;

            // A jump into the middle of a step of the other level (the host moved or looped).
            const double jumpStep = expected > 0.0f ? 10.5 : 12.5;
            head.ppq = jumpStep / 4.0;
            std::vector<float> afterJump;
            for (int block = 0; block < 2; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, blockSize);
                render (*p, buffer);
                afterJump.insert (afterJump.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
                head.ppq += blockSize * bpm / 60.0 / rate;
            }
            EXPECT_NEAR (afterJump[480], levelOfStep (jumpStep), 1.0e-2f) << "10 ms after the jump";

            p->setPlayHead (nullptr);
            p->releaseResources();
        }
}

//==============================================================================
// The GUI scale chosen in the plug-in's own window sizes the host's window.

/** The editor's 100 % size (wide layout) and where its scale box lies in it. */
constexpr int editorWidth = 913, editorHeight = 346;
const juce::Rectangle<int> scaleBoxBounds (660, 24, 34, 13);
/** The scale box's items, in order. */
constexpr float guiScales[] = { 0.5f, 0.75f, 0.9f, 1.0f, 1.1f, 1.25f, 1.5f, 1.75f, 2.0f };

juce::File userSettingsFile()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("ZELT_DATA_ROOT", {}))
        .getChildFile ("user/Tolvane/Zelt/Zelt.xml");
}

/** The scale the editor last stored in the user's settings file; 1 when none is. */
float storedGuiScale()
{
    if (const auto xml = juce::parseXML (userSettingsFile()))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "gui-scale")
                return (float)value->getDoubleAttribute ("val", 1.0);
    return 1.0f;
}

TEST_P (HostTest, ChoosingEachGuiScaleSizesTheHostWindowToTheEditor)
{
    zelt::test::ignoreXErrors();
    zelt::test::FakePointer pointer;
    if (!pointer.available())
        GTEST_SKIP() << "no XTEST: the scale box cannot be clicked";

    // The editor opens at 100 %.
    userSettingsFile().deleteFile();
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    window->setTopLeftPosition (40, 40);
    window->addToDesktop (0);
    window->setVisible (true);

    // The window reaches the editor's size at that scale (give or take the
    // rounding to whole pixels) and keeps it.
    const auto settlesAtSizeOf = [&] (float s)
    {
        const auto hasSize = [&]
        {
            return std::abs (window->getWidth() - editorWidth * s) <= 1.0f &&
                   std::abs (window->getHeight() - editorHeight * s) <= 1.0f;
        };
        if (!zelt::test::runMessageLoopUntil (hasSize))
            return false;
        zelt::test::pumpMessages (300);
        return hasSize();
    };
    float scale = 1.0f;
    ASSERT_TRUE (settlesAtSizeOf (scale)) << window->getWidth() << " x " << window->getHeight();

    // Each scale as a user chooses it: a click opens the box's list on the
    // current item, the arrow keys walk to the wanted one, Return takes it.
    // 200 % comes last: the scale box then lies beyond the test screen's edge.
    // On a loaded machine the list may open late, so that the keys reach the
    // box itself: then the user looks at the scale shown and tries again.
    const auto indexOfStoredScale = [&]
    {
        size_t nearest = 0;
        for (size_t k = 0; k < std::size (guiScales); ++k)
            if (std::abs (guiScales[k] - storedGuiScale()) < std::abs (guiScales[nearest] - storedGuiScale()))
                nearest = k;
        return nearest;
    };
    for (size_t i : { 2, 0, 1, 3, 4, 5, 6, 7, 8 })
    {
        const auto expected = guiScales[i];
        SCOPED_TRACE ("GUI scale " + std::to_string (expected));
        const auto isStored = [&] { return std::abs (storedGuiScale() - expected) < 1.0e-4f; };
        for (int attempt = 0; attempt < 3 && !isStored(); ++attempt)
        {
            size_t current = indexOfStoredScale();
            scale = guiScales[current];
            settlesAtSizeOf (scale);
            const auto box =
                window->getScreenBounds().getPosition() + (scaleBoxBounds.getCentre().toFloat() * scale).roundToInt();
            pointer.click (box.x, box.y);
            zelt::test::pumpMessages (300);
            for (; current < i; ++current)
                pointer.typeKey (0xff54);
            for (; current > i; --current)
                pointer.typeKey (0xff52);
            zelt::test::pumpMessages (100);
            pointer.typeKey (0xff0d);
            if (!zelt::test::runMessageLoopUntil (isStored, 3000))
            {
                pointer.typeKey (0xff1b); // a list still open closes
                zelt::test::pumpMessages (300);
            }
        }

        ASSERT_TRUE (isStored()) << storedGuiScale();
        scale = expected;
        EXPECT_TRUE (settlesAtSizeOf (scale)) << window->getWidth() << " x " << window->getHeight();
    }

    window.reset();
    zelt::test::pumpMessages (100);
}

//==============================================================================
// A VST2 host may restore a state on a thread of its own (a project loading on a worker) while its message
// thread opens and closes the editor and its audio thread plays. (A VST3 host restores on the message thread,
// as that format demands.)

/** ZELT_STRESS_SECONDS, when it holds a positive number: how long the stress tests run instead of their
    usual number of cycles; 0 otherwise. */
double stressSeconds()
{
    const auto seconds = juce::SystemStats::getEnvironmentVariable ("ZELT_STRESS_SECONDS", {}).getDoubleValue();
    return seconds > 0.0 ? seconds : 0.0;
}

/** Ends the process, saying why, unless it is destroyed within the given time: threads of the module
    that wait for each other for ever fail the run instead of hanging it. */
class HangWatchdog
{
public:
    HangWatchdog (double seconds, std::string what)
        : thread (
              [this, seconds, what = std::move (what)]
              {
                  std::unique_lock<std::mutex> lock (mutex);
                  if (!woken.wait_for (lock, std::chrono::duration<double> (seconds), [this] { return done; }))
                  {
                      std::fprintf (stderr, "%s did not end within %.0f s: the threads hang\n", what.c_str(), seconds);
                      std::fflush (stderr);
                      std::_Exit (1);
                  }
              })
    {
    }

    ~HangWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        woken.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable woken;
    bool done = false;
    std::thread thread;
};

/** Hands a VST2 instance a chunk of its state (effSetChunk) straight through the module's dispatcher, as a
    host's worker thread does. JUCE's hosting would hold a lock of its own around the call, and around each of
    its other calls into the module (the editor's opening, idling and closing among them); hosts in general
    hold none, and a module cannot count on one. */
void setChunkAsAHostDoes (juce::AudioPluginInstance& p, const juce::MemoryBlock& chunk)
{
    constexpr std::int32_t effSetChunk = 24;
    if (auto* effect = vst2EffectOf (p))
        effect->dispatcher (effect, effSetChunk, 0, (std::intptr_t)chunk.getSize(), const_cast<void*> (chunk.getData()),
                            0.0f);
}

/** The module's block of a document, as effGetChunk gives it and effSetChunk takes it. */
juce::MemoryBlock chunkOf (const juce::XmlElement& document)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (document, chunk);
    return chunk;
}

/** A state made from the module's own document: the first lanes of its sequencer kept at a rate each, the
    macro labels, the BPM, the run state, the slots' effect types, and the selected preset (the names left out
    when bank is null). */
struct StateShape
{
    int lanes;
    int rate;
    const char* label;
    double bpm;
    bool running;
    std::vector<int> types;
    const char* bank;
    const char* preset;
};

std::unique_ptr<juce::XmlElement> shapedDocument (const juce::XmlElement& base, const StateShape& shape)
{
    auto document = std::make_unique<juce::XmlElement> (base);

    if (auto* sequencer = document->getChildByName ("sequencer"))
    {
        juce::Array<juce::XmlElement*> lanes;
        for (auto* lane : sequencer->getChildWithTagNameIterator ("parameter"))
            lanes.add (lane);
        for (int i = lanes.size(); --i >= shape.lanes;)
            sequencer->removeChildElement (lanes[i], true);
        for (int i = 0; i < juce::jmin (shape.lanes, lanes.size()); ++i)
        {
            lanes[i]->setAttribute ("rate", (shape.rate + 3 * i) % 27);
            lanes[i]->setAttribute ("enabled", (i + shape.lanes) % 3 != 0 ? 1 : 0);
        }
    }

    for (int n = 1; n <= 6; ++n)
        document->setAttribute ("label" + juce::String (n), juce::String (shape.label) + " " + juce::String (n));

    if (auto* parameters = document->getChildByName ("parameters"))
        if (auto* bpm = parameters->getChildByAttribute ("id", "bpm"))
            bpm->setAttribute ("value", shape.bpm);

    document->setAttribute ("enabled", shape.running ? 1 : 0);

    auto types = shape.types;
    types.resize (6, 0);
    for (int n = 1; n <= 6; ++n)
        if (auto* slot = document->getChildByName ("effect" + juce::String (n)))
            slot->setAttribute ("type", types[(size_t)n - 1]);

    document->removeAttribute ("bank-name");
    document->removeAttribute ("preset-name");
    if (shape.bank != nullptr)
    {
        document->setAttribute ("bank-name", shape.bank);
        document->setAttribute ("preset-name", shape.preset);
    }

    return document;
}

class Vst2Threads : public HostTest
{
protected:
    /** Opens the instance's editor in a window of the host's, runs whileOpen, and returns what the window
        shows once it has stopped changing (empty when it never does), then closes the editor. */
    std::vector<std::uint32_t> editorPixels (juce::AudioPluginInstance& p, const std::function<void()>& whileOpen = {})
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        if (editor == nullptr)
            return {};
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        zelt::test::pumpMessages (300);
        if (whileOpen)
            whileOpen();

        std::vector<std::uint32_t> last, pixels;
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            zelt::test::pumpMessages (100);
            pixels = screen.read ((unsigned long)(juce::pointer_sized_int)editor->getWindowHandle(), editor->getWidth(),
                                  editor->getHeight());
            if (!pixels.empty() && pixels == last)
                break;
            last = std::move (pixels);
            pixels.clear();
        }

        editor.reset();
        zelt::test::pumpMessages (100);
        return pixels;
    }

    /** A second of silence, as a host plays it: the state's tempo reaches the display, the meters fall. */
    static void playSilence (juce::AudioPluginInstance& p)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int i = 0; i < 48000 / 256; ++i)
        {
            buffer.clear();
            render (p, buffer);
        }
    }

    zelt::test::WindowPixels screen;
};

/** How many pixels of two images differ; all of them when their sizes do. */
size_t pixelsDiffering (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    if (a.size() != b.size())
        return std::max (a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

// A worker restores state after state while the message thread opens and closes the editor and the audio
// thread plays: for 200 editors or 30 s, whichever ends first, or for ZELT_STRESS_SECONDS. Then a last state
// restored on the worker while the editor is open is what the instance holds, and what its editor shows (open
// during the restore, and opened again), as for an instance given that state on the message thread.
TEST_P (Vst2Threads, StatesRestoredOnAWorkerWhileTheEditorOpensAndClosesLeaveTheInstanceWhole)
{
    const double seconds = stressSeconds();
    const int maxCycles = seconds > 0.0 ? std::numeric_limits<int>::max() : 200;
    const double limitMs = 1000.0 * (seconds > 0.0 ? seconds : 30.0);
    const HangWatchdog watchdog (limitMs / 1000.0 + 180.0, "restoring states while the editor opens and closes");

    zelt::test::ignoreXErrors();
    // Holds the display for the test's windows, and keeps the pointer off them (no hover, no tooltip).
    zelt::test::FakePointer pointer;
    pointer.move (1279, 1023);
    ASSERT_TRUE (screen.available()) << "no X display to show the editor on";

    // A user bank with one preset, there before the instances scan the banks.
    const auto bank = juce::File (std::getenv ("ZELT_DATA_ROOT")).getChildFile ("user/Tolvane/Zelt/Presets/Threads");
    ASSERT_TRUE (bank.createDirectory());
    ASSERT_TRUE (bank.getChildFile ("Slow Pulse.xml").replaceWithText ("<Zelt enabled=\"1\" label1=\"PULSE\"/>\n"));

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    auto instance = load (sampleRate, blockSize);
    auto reference = load (sampleRate, blockSize);
    ASSERT_TRUE (instance != nullptr && reference != nullptr);

    // Lanes removed and added back, their rates, the labels, BPM, run state and effect types changing from
    // state to state; the preset found, missing (the selection is cleared and the sequencer reset), cleared,
    // or not named at all.
    const StateShape shapes[] = {
        { 9, 10, "DRIVE", 120.0, true, { stereoDelayType, revLargeType }, "Threads", "Slow Pulse" },
        { 2, 3, "AIR", 87.5, false, { distortionType }, "Threads", "Missing" },
        { 5, 20, "WIDE", 200.0, true, { chorusType, phaser8Type, compressorType }, "", "" },
        { 1, 0, "LOW", 60.0, false, {}, nullptr, nullptr },
        { 7, 14, "SWEEP", 140.0, true, { pitchShifterType, ringModType, stereoDelayType }, "Threads", "Missing" },
        { 3, 25, "TAPE", 99.9, false, { revLargeType }, "Threads", "Slow Pulse" },
    };
    const StateShape last{ 4, 7, "LAST", 133.0, false, { revLargeType, distortionType }, "Threads", "Slow Pulse" };

    const auto base = pluginDocument (*reference, false);
    ASSERT_NE (base, nullptr);
    std::vector<juce::MemoryBlock> states;
    for (const auto& shape : shapes)
        states.push_back (chunkOf (*shapedDocument (*base, shape)));
    const auto lastState = chunkOf (*shapedDocument (*base, last));

    // What the editor shows for the first state and the last, each given on the message thread: they differ.
    reference->prepareToPlay (sampleRate, blockSize);
    setChunkAsAHostDoes (*reference, states[0]);
    playSilence (*reference);
    const auto firstPixels = editorPixels (*reference);
    setChunkAsAHostDoes (*reference, lastState);
    playSilence (*reference);
    const auto lastPixels = editorPixels (*reference);
    ASSERT_FALSE (lastPixels.empty()) << "the editor never showed";
    ASSERT_GT (pixelsDiffering (firstPixels, lastPixels), 0u) << "the editor shows no difference between states";

    instance->prepareToPlay (sampleRate, blockSize);
    std::atomic<bool> running{ true };
    std::atomic<int> restores{ 0 }, moments{ 0 };
    constexpr int restoresPerMoment = 3;

    std::thread worker (
        [&]
        {
            // A few states from the moment each editor starts to open, and from the moment it starts to
            // close, a few milliseconds apart; never further ahead, or the updates they post would pile up
            // faster than the message thread takes them.
            for (size_t i = 0; running;)
            {
                if (restores.load() >= restoresPerMoment * moments.load())
                {
                    std::this_thread::sleep_for (std::chrono::microseconds (100));
                    continue;
                }
                setChunkAsAHostDoes (*instance, states[i++ % states.size()]);
                ++restores;
                std::this_thread::sleep_for (std::chrono::milliseconds ((i * 3) % 5));
            }
        });
    HostAudioThread audio (*instance, sampleRate, blockSize);

    int cycles = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    bool opened = true;
    for (; cycles < maxCycles && opened && juce::Time::getMillisecondCounterHiRes() - start < limitMs; ++cycles)
    {
        ++moments;
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        opened = editor != nullptr;
        if (opened)
        {
            editor->setTopLeftPosition (40, 40);
            editor->addToDesktop (0);
            editor->setVisible (true);
            zelt::test::pumpMessages (5 + 10 * (cycles % 4)); // timers, repaints and posted updates run
        }
        ++moments;
        editor.reset();
        zelt::test::pumpMessages (1 + cycles % 3);
    }
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    running = false;
    worker.join();
    audio.stop();
    EXPECT_TRUE (opened) << "the editor did not open in cycle " << cycles;
    EXPECT_TRUE (audio.allFinite());
    EXPECT_GT (restores.load(), 0);
    EXPECT_GT (audio.getBlocks(), 0);
    RecordProperty ("editors", cycles);
    RecordProperty ("restores", restores.load());
    RecordProperty ("seconds", juce::String (elapsed / 1000.0, 1).toStdString());

    // The last state, restored on a worker while the editor is open.
    const auto whileOpenPixels =
        editorPixels (*instance,
                      [&]
                      {
                          std::thread ([&] { setChunkAsAHostDoes (*instance, lastState); }).join();
                          playSilence (*instance);
                      });

    const auto held = pluginDocument (*instance, false);
    const auto expected = pluginDocument (*reference, false);
    ASSERT_TRUE (held != nullptr && expected != nullptr);
    EXPECT_TRUE (held->isEquivalentTo (expected.get(), false)) << held->toString().toStdString() << "\nexpected\n"
                                                               << expected->toString().toStdString();
    EXPECT_EQ (pixelsDiffering (whileOpenPixels, lastPixels), 0u)
        << "of " << lastPixels.size() << " pixels of the editor open during the restore differ from those of an "
        << "editor of the same state given on the message thread";
    EXPECT_EQ (pixelsDiffering (editorPixels (*instance), lastPixels), 0u)
        << "of " << lastPixels.size() << " pixels of the editor opened after the restore differ from those of an "
        << "editor of the same state given on the message thread";

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillSine (buffer, sampleRate);
    render (*instance, buffer);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (ch, 0, blockSize)));

    instance->releaseResources();
    bank.deleteRecursively();
}

#if defined(__SANITIZE_ADDRESS__)
#define ZELT_HOST_TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELT_HOST_TESTS_UNDER_ASAN 1
#endif
#endif
#ifndef ZELT_HOST_TESTS_UNDER_ASAN
#define ZELT_HOST_TESTS_UNDER_ASAN 0
#endif

/** The process's resident memory in MB (the sanitizers' quarantine keeps freed memory resident). */
double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double)resident * (double)sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// A worker restores states back to back, as fast as it can, while the message thread opens and closes the
// editor (each open for 0 to 20 ms of its loop), the audio playing; in the second half the message thread also
// restores a state of its own inside each editor cycle. The editor keeps cycling, the memory stays bounded,
// and once the worker stops an editor shows the worker's last state. ZELT_STRESS_SECONDS runs each half that
// long instead of a few seconds.
TEST_P (Vst2Threads, BackToBackRestoresOnAWorkerLeaveTheEditorCyclingAndTheMemoryBounded)
{
    const double seconds = stressSeconds() > 0.0 ? stressSeconds() : 3.0;
    const HangWatchdog watchdog (2.0 * (seconds + 120.0) + 180.0,
                                 "back-to-back restores while the editor opens and closes");

    zelt::test::ignoreXErrors();
    zelt::test::FakePointer pointer;
    pointer.move (1279, 1023);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    auto instance = load (sampleRate, blockSize);
    ASSERT_TRUE (instance != nullptr);

    const auto base = pluginDocument (*instance, false);
    ASSERT_NE (base, nullptr);
    const StateShape shapes[] = {
        { 9, 10, "NINE", 120.0, true, { chorusType }, nullptr, nullptr },
        { 1, 3, "ONE", 90.0, false, {}, "", "" },
        { 5, 20, "FIVE", 150.0, true, { phaser8Type, compressorType }, nullptr, nullptr },
    };
    std::vector<juce::MemoryBlock> states;
    for (const auto& shape : shapes)
        states.push_back (chunkOf (*shapedDocument (*base, shape)));

    instance->prepareToPlay (sampleRate, blockSize);
    HostAudioThread audio (*instance, sampleRate, blockSize);
    std::atomic<bool> running{ true };
    std::atomic<int> restores{ 0 }, lastRestored{ -1 };
    std::thread worker (
        [&]
        {
            for (int i = 0; running; ++i)
            {
                setChunkAsAHostDoes (*instance, states[(size_t)i % states.size()]);
                lastRestored = i % (int)states.size();
                ++restores;
            }
        });

    double startMemory = 0.0, mostMemory = 0.0;
    // Each half for a few seconds and at least a few editors, however slow the build (the sanitizers'), with
    // no more than two minutes more for those few.
    constexpr int fewCycles = 3;
    for (const bool messageThreadRestoresToo : { false, true })
    {
        int cycles = 0;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto elapsed = [start] { return juce::Time::getMillisecondCounterHiRes() - start; };
        while ((cycles < fewCycles || elapsed() < 1000.0 * seconds) && elapsed() < 1000.0 * (seconds + 120.0))
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr) << "cycle " << cycles;
            editor->setTopLeftPosition (40, 40);
            editor->addToDesktop (0);
            editor->setVisible (true);
            zelt::test::pumpMessages (cycles % 21);
            if (messageThreadRestoresToo)
                setChunkAsAHostDoes (*instance, states[(size_t)cycles % states.size()]);
            editor.reset();
            zelt::test::pumpMessages (1);
            ++cycles;

            if (startMemory == 0.0 && elapsed() > 1000.0)
                startMemory = residentMegabytes();
            mostMemory = std::max (mostMemory, residentMegabytes());
        }

        RecordProperty (messageThreadRestoresToo ? "cycles_restoring_too" : "cycles", cycles);
        EXPECT_GE (cycles, fewCycles) << "the editor stopped opening and closing, "
                                      << (messageThreadRestoresToo ? "with" : "without")
                                      << " restores on the message thread";
    }

    running = false;
    worker.join();
    audio.stop();
    RecordProperty ("restores", restores.load());
    RecordProperty ("resident_mb", juce::String (mostMemory, 0).toStdString());
    EXPECT_GT (restores.load(), 0);
    EXPECT_TRUE (audio.allFinite());
#if !ZELT_HOST_TESTS_UNDER_ASAN
    // What waits for the message thread is bounded by what the editor shows, not by the number of restores.
    EXPECT_LT (mostMemory - startMemory, 64.0) << "from " << startMemory << " MB";
#endif

    // The instance holds the worker's last state, and an editor opens on it.
    const auto& expected = shapes[(size_t)lastRestored.load()];
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    zelt::test::pumpMessages (50);
    const auto held = pluginDocument (*instance, false);
    ASSERT_NE (held, nullptr);
    EXPECT_EQ (held->getStringAttribute ("label1"), juce::String (expected.label) + " 1");
    editor.reset();
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Modules, HostTest, ::testing::Values (Module{ "VST3", true }, Module{ "VST2", false }),
                          [] (const auto& info) { return std::string (info.param.name); });
INSTANTIATE_TEST_SUITE_P (Modules, Vst2Threads, ::testing::Values (Module{ "VST2", false }),
                          [] (const auto& info) { return std::string (info.param.name); });
INSTANTIATE_TEST_SUITE_P (Modules, Vst3LaneTest, ::testing::Values (Module{ "VST3", true }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // The modules must never see the real home or /opt.
    const auto home = zelt::test::makeUniqueTempFolder ("zelt-host-home");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    setenv ("ZELT_DATA_ROOT", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        zelt::test::ignoreXErrors();
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
