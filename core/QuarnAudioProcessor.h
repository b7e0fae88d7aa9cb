#pragma once

#include "core/Constants.h"
#include "core/ListenerSet.h"
#include "core/Macro.h"
#include "core/ModulationParameter.h"
#include "core/PresetModel.h"
#include "core/ProcessorListener.h"
#include "effects/EffectWorker.h"
#include "effects/MasterEffect.h"
#include "effects/dsp/EnvelopeFollowerOnePole.h"
#include "sequencer/PresetRegistry.h"
#include "sequencer/Sequencer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

namespace quarn
{

/** The processor that the host creates: it owns every model of the plug-in and
    runs the audio path (input gain, six effect slots, output gain). */
class QuarnAudioProcessor : public juce::AudioProcessor,
                            public PresetModel,
                            private juce::Timer,
                            private PresetRegistry::Listener,
                            private MasterEffect::Listener
{
public:
    QuarnAudioProcessor();
    ~QuarnAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return productName; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    /** The host's bypass: one input goes to both outputs, as processing sends it; two pass unchanged. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    /** The host restarts the audio: the values of the next block apply from its first sample. */
    void reset() override;

    /** Infinite while any slot holds a type whose output goes on after its input stops (delays,
        reverbs, feedback loops), 0 otherwise. Any thread. */
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** The one program is named after the current preset, "Default" when none is selected. Any thread. */
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // PresetModel
    std::string getPresetName (const juce::File& file) override;
    bool loadPreset (const juce::File& file) override;
    bool savePreset (const juce::File& file) override;
    juce::File saveNewPreset (const std::function<juce::File()>& nextFreeFile) override;
    std::string getDefaultPresetName() override { return "DEFAULT"; }
    void resetToDefault() override;

    /** The state document: parameters, run state, sequencer, macros, effect types and labels. */
    std::unique_ptr<juce::XmlElement> createXml();
    /** Restores a state document or a preset file; other root tags change nothing. */
    void loadFromXml (const juce::XmlElement& root);

    //==============================================================================
    /** The buffer of a modulatable parameter; throws std::runtime_error for any other ID. */
    ModulationParameter& getModulationParameter (const juce::String& id);
    const ModulationParameter& getModulationParameter (const juce::String& id) const;
    /** The same lookup without throwing: null for an ID without a buffer. */
    ModulationParameter* findModulationParameter (const juce::String& id) const noexcept;
    std::vector<juce::String> getModulationParameterIDs() const;

    Macro* getMacro (const juce::String& id);
    static bool isMacroParameterID (const juce::String& id);
    /** Exactly one of the 24 effect-slot parameter IDs (three controls and the mix of each slot). */
    static bool isEffectParameterID (const juce::String& id);
    MasterEffect* getEffectForParameter (const juce::String& id);
    MasterEffect& getEffect (int index) { return *effects[(size_t)index]; }
    /** The thread that prepares and frees the slots' effect objects: runs from construction until the
        destructor begins. */
    EffectWorker& getEffectWorker() noexcept { return effectWorker; }

    Sequencer& getSequencer() noexcept { return sequencer; }
    PresetRegistry& getPresetRegistry() noexcept { return presetRegistry; }
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }
    std::mt19937& getRandomGenerator() noexcept { return randomGenerator; }

    void setRunState (int state);
    int getRunState() const noexcept { return runState.load(); }

    void setBypass (bool shouldBypass);
    bool isBypassed() const noexcept { return bypass.load(); }

    void setSequencerVisible (bool visible);
    bool isSequencerVisible() const noexcept { return sequencerVisible.load(); }

    /** The longest macro label, in characters: more than the label under a
        knob can show. A longer one, typed or read from a state or preset, is cut. */
    static constexpr int maxMacroLabelLength = 64;
    void setMacroLabel (int index, juce::String label);
    juce::String getMacroLabel (int index) const;

    bool getClickStepNumberMutesStep() const noexcept { return clickStepNumberMutesStep.load(); }
    bool getDefaultParamLaneIsRamp() const noexcept { return defaultParamLaneIsRamp.load(); }
    bool getUpdateMacrosWithStepValues() const noexcept { return updateMacrosWithStepValues.load(); }
    void setClickStepNumberMutesStep (bool);
    void setDefaultParamLaneIsRamp (bool);
    void setUpdateMacrosWithStepValues (bool);

    /** The left (0) or right (1) meter envelope, linear. */
    float getMeterLevel (int channel) const noexcept;

    /** How many blocks have been processed, wrapping around; a reader that sees
        it change knows that audio runs and sees the values of the new block. */
    std::uint32_t getProcessedBlockCount() const noexcept { return processedBlocks.load (std::memory_order_acquire); }

    /** Views (the default) hear of the processor's changes on the message thread; models that follow
        the processor ask to be told on the thread that makes the change. */
    void addProcessorListener (ProcessorListener* l, ToldOn toldOn = ToldOn::messageThread)
    {
        processorListeners.add (l, toldOn);
    }
    void removeProcessorListener (ProcessorListener* l) { processorListeners.remove (l); }

    /** Audio thread: the sequencer clock reports the tempo and host-sync state
        here; the listeners hear about them later on the message thread. */
    void postBpmChanged (double bpm) noexcept;
    void postBpmSyncChanged (bool synced) noexcept;
    /** Message thread: delivers what the audio thread posted (also run by a timer). */
    void deliverPendingNotifications();

    /** The largest number of samples processed in one piece. */
    static constexpr int maxChunkSize = 8192;
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    // Parameters, looked up once.
    juce::AudioParameterFloat *gainIn = nullptr, *gainOut = nullptr, *masterMix = nullptr;
    std::array<juce::AudioParameterFloat*, numMacros> knobs{};
    juce::AudioParameterBool* syncToHost = nullptr;
    juce::AudioParameterChoice* sequencerRate = nullptr;
    juce::AudioParameterFloat *sequencerSwing = nullptr, *bpm = nullptr, *sequencerVariation = nullptr;

    struct SlotParameters
    {
        juce::AudioParameterFloat *param1 = nullptr, *param2 = nullptr, *param3 = nullptr, *mix = nullptr;
    };
    std::array<SlotParameters, numEffectSlots> slotParameters{};

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

private:
    juce::ValueTree makeParameterState (const juce::XmlElement& stored);
    void timerCallback() override { deliverPendingNotifications(); }
    void presetSelected (const std::string& bankName, const std::string& presetName) override;
    void effectTypeChanged (int type) override;
    void processChunk (float* left, float* right, int numSamples, int numInputs, int startSample,
                       const HostTransport& transport) noexcept;

    std::array<juce::String, numMacros> macroLabels; // written on a restore's thread, read on others
    mutable juce::SpinLock macroLabelsLock;
    // One restore at a time (a host's state, a preset, the reset), whatever threads they come on: each is
    // in effect whole when it returns, and the parameter tree is replaced by one thread at a time. Taken
    // before any other lock of the processor's; the audio thread never takes it.
    std::recursive_mutex restoreLock;
    juce::AudioProcessorValueTreeState parameters;
    ListenerSet<ProcessorListener> processorListeners;
    // The modulation buffers outlive the sequencer, whose lanes release them when they go.
    std::unordered_map<juce::String, std::unique_ptr<ModulationParameter>> modulationParameters;
    std::vector<ModulationParameter*> modulationOrder; // creation order, for the audio thread
    Sequencer sequencer;
    EffectWorker effectWorker; // stopped first thing in the destructor, so no job outlives the slots
    std::array<std::unique_ptr<MasterEffect>, numEffectSlots> effects;
    std::vector<std::unique_ptr<Macro>> macros;
    PresetRegistry presetRegistry;
    std::mt19937 randomGenerator; // default seed 5489: every instance draws the same sequence
    std::atomic<int> runState{ 1 };
    ModulationParameter *gainInBuffer = nullptr, *gainOutBuffer = nullptr;
    dsp::EnvelopeFollowerOnePole<float> leftLevel, rightLevel;
    std::atomic<float> leftMeter{ 0.0f }, rightMeter{ 0.0f };
    std::atomic<std::uint32_t> processedBlocks{ 0 };

    std::atomic<bool> clickStepNumberMutesStep{ true }, defaultParamLaneIsRamp{ true },
        updateMacrosWithStepValues{ true }, bypass{ false }, sequencerVisible{ true };

    int preparedBlockSize = 0;
    // Values set after construction, prepareToPlay or reset apply from the next block's first sample.
    std::atomic<bool> valuesStartOnTarget{ true };
    std::vector<float> spareChannel; // a right channel when the host gives only one

    std::atomic<bool> slotsKeepSounding{ false }; // the tail: see getTailLengthSeconds
    juce::SpinLock programNameLock;
    juce::String programName{ "Default" };

    std::atomic<bool> bpmPending{ false }, syncPending{ false };
    std::atomic<double> pendingBpm{ 120.0 };
    std::atomic<bool> pendingSync{ true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarnAudioProcessor)
};

} // namespace quarn
