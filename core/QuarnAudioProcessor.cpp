#include "core/QuarnAudioProcessor.h"

#include "core/UserSettings.h"
#include "editor/QuarnAudioProcessorEditor.h"
#include "sequencer/ParameterLane.h"

#include <stdexcept>

namespace quarn
{
namespace
{
constexpr float maxGain = 1.9952623f; // +6 dB

juce::String slotParameterID (int slot, int param)
{
    return "effect" + juce::String (slot) + "-param" + juce::String (param);
}

juce::String slotMixID (int slot) { return "effect" + juce::String (slot) + "-dry-wet"; }

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                      juce::NormalisableRange<float> range, float defaultValue,
                                                      const juce::String& label = {})
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ id, 1 }, name, range, defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (label));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout QuarnAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const juce::NormalisableRange<float> unit (0.0f, 1.0f, 0.0f, 1.0f);
    const juce::NormalisableRange<float> gain (0.0f, maxGain, 0.0f, 1.0f);

    layout.add (makeFloat ("gain-in", "GAIN IN", gain, 1.0f));
    layout.add (makeFloat ("gain-out", "GAIN OUT", gain, 1.0f));

    for (int n = 1; n <= numMacros; ++n)
        layout.add (makeFloat ("knob" + juce::String (n), "Knob " + juce::String (n), unit, 0.5f));

    layout.add (makeFloat ("dry-wet", "DRY/WET", unit, 0.5f));
    layout.add (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ "sync-to-host", 1 }, "Sync to Host", true));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{ "sequencer-rate", 1 },
                                                              "Sequencer Rate", noteDivisionNames(), 6));
    layout.add (makeFloat ("sequencer-swing", "Sequencer Swing", { -100.0f, 100.0f, 1.0f, 1.0f }, 0.0f, "%"));
    layout.add (makeFloat ("bpm", "BPM", { 20.0f, 999.0f, 0.1f, 1.0f }, 120.0f));
    layout.add (makeFloat ("sequencer-variation", "Sequencer Variation", { 0.0f, 100.0f, 0.1f, 1.0f }, 0.0f));

    for (int n = 1; n <= numEffectSlots; ++n)
    {
        for (int m = 1; m <= 3; ++m)
            layout.add (makeFloat (slotParameterID (n, m), "Effect " + juce::String (n) + ", ctrl " + juce::String (m),
                                   unit, 0.5f));

        layout.add (makeFloat (slotMixID (n), "Effect " + juce::String (n) + ", mix", unit, 0.5f));
    }

    return layout;
}

QuarnAudioProcessor::QuarnAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "parameters", createParameterLayout()), sequencer (*this),
      presetRegistry (*this, commonPresetsFolder(), userPresetsFolder())
{
    for (int n = 1; n <= numMacros; ++n)
        macros.push_back (std::make_unique<Macro> (*this, n));

    auto floatParam = [this] (const juce::String& id)
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (id));
        jassert (p != nullptr);
        return p;
    };

    auto addBuffer = [this] (juce::AudioParameterFloat* p, const juce::String* label = nullptr)
    {
        auto buffer = std::make_unique<ModulationParameter> (*p, 0, label);
        auto* raw = buffer.get();
        modulationParameters[p->getParameterID()] = std::move (buffer);
        modulationOrder.push_back (raw);
        return raw;
    };

    auto bindLane = [this] (int laneIndex, const juce::String& id)
    {
        if (auto* lane = sequencer.getParameterLane (laneIndex))
            lane->setDestination (id);
    };

    gainIn = floatParam ("gain-in");
    gainInBuffer = addBuffer (gainIn);
    bindLane (0, "gain-in");

    gainOut = floatParam ("gain-out");
    gainOutBuffer = addBuffer (gainOut);
    bindLane (1, "gain-out");

    for (int n = 1; n <= numMacros; ++n)
    {
        const auto id = "knob" + juce::String (n);
        knobs[(size_t)n - 1] = floatParam (id);
        addBuffer (knobs[(size_t)n - 1], &macroLabels[(size_t)n - 1]);

        auto& macro = *macros[(size_t)n - 1];
        macro.setSourceParameter (id);
        macro.setDestinationFilter (
            [this] (const juce::String& parameterID)
            {
                int holders = 0;
                for (auto& m : macros)
                    if (m->hasDestination (parameterID))
                        ++holders;
                return holders < 4;
            });
        bindLane (n + 1, id);
    }

    masterMix = floatParam ("dry-wet");
    addBuffer (masterMix);
    bindLane (8, "dry-wet");

    syncToHost = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter ("sync-to-host"));
    sequencerRate = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter ("sequencer-rate"));
    sequencerSwing = floatParam ("sequencer-swing");
    bpm = floatParam ("bpm");
    sequencerVariation = floatParam ("sequencer-variation");

    for (int n = 1; n <= numEffectSlots; ++n)
    {
        auto& slot = slotParameters[(size_t)n - 1];
        slot.param1 = floatParam (slotParameterID (n, 1));
        addBuffer (slot.param1);
        slot.param2 = floatParam (slotParameterID (n, 2));
        addBuffer (slot.param2);
        slot.param3 = floatParam (slotParameterID (n, 3));
        addBuffer (slot.param3);
        slot.mix = floatParam (slotMixID (n));
        addBuffer (slot.mix);
    }

    for (int n = 1; n <= numEffectSlots; ++n)
        effects[(size_t)n - 1] = std::make_unique<MasterEffect> (*this, slotParameterID (n, 1), slotParameterID (n, 2),
                                                                 slotParameterID (n, 3), slotMixID (n), "dry-wet");

    presetRegistry.rescan();

    leftLevel.setAttackTime (0.001f);
    rightLevel.setAttackTime (0.001f);
    leftLevel.setReleaseTime (0.3f);
    rightLevel.setReleaseTime (0.3f);

    clickStepNumberMutesStep = UserSettings::getClickStepNumberMutesStep();
    defaultParamLaneIsRamp = UserSettings::getDefaultParamLaneIsRamp();
    updateMacrosWithStepValues = UserSettings::getUpdateMacrosWithStepValues();

    resetToDefault();

    startTimer (30);
}

QuarnAudioProcessor::~QuarnAudioProcessor()
{
    stopTimer();
    UserSettings::closeFiles();
}

//==============================================================================
bool QuarnAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() &&
           (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void QuarnAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int blockSize = juce::jlimit (0, maxChunkSize, maximumExpectedSamplesPerBlock);

    sequencer.prepareToPlay (sampleRate);

    for (auto* m : modulationOrder)
    {
        m->setBlockSize (blockSize);
        m->setSampleRate (static_cast<float> (sampleRate));
    }

    for (auto& slot : effects)
    {
        slot->setBlockSize (blockSize);
        slot->prepare (sampleRate);
    }

    spareChannel.assign ((size_t)blockSize, 0.0f);

    leftLevel.setSampleRate (static_cast<float> (sampleRate));
    rightLevel.setSampleRate (static_cast<float> (sampleRate));

    preparedBlockSize = blockSize;
}

void QuarnAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();

    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int numChannels = buffer.getNumChannels();

    // Anything but one or two inputs: the channels above the inputs are silenced.
    if (numInputs != 1 && numInputs != 2)
        for (int ch = std::max (0, numInputs); ch < std::min (numOutputs, numChannels); ++ch)
            buffer.clear (ch, 0, numSamples);

    const int chunkSize = preparedBlockSize;

    if (chunkSize <= 0)
        return; // not prepared: nothing to process with

    const auto transport = HostTransport::read (getPlayHead());

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        float* left = buffer.getWritePointer (0, start);
        float* right = numChannels > 1 ? buffer.getWritePointer (1, start) : spareChannel.data();

        if (numChannels == 1)
            std::copy (left, left + n, spareChannel.begin());

        processChunk (left, right, n, numInputs, start, transport);
    }

    leftMeter.store (leftLevel.getEnvelope(), std::memory_order_relaxed);
    rightMeter.store (rightLevel.getEnvelope(), std::memory_order_relaxed);
}

void QuarnAudioProcessor::processChunk (float* left, float* right, int numSamples, int numInputs, int startSample,
                                        const HostTransport& transport) noexcept
{
    sequencer.advanceBlock (transport, startSample, numSamples);

    const int state = runState.load();

    for (auto* m : modulationOrder)
        m->renderBlock (state, numSamples);

    for (auto& macro : macros)
        macro->copyToDestinations (numSamples);

    if (!bypass.load())
    {
        const float* gain = gainInBuffer->getSmoothedBuffer();

        if (numInputs == 1)
        {
            for (int i = 0; i < numSamples; ++i)
                left[i] *= gain[i];
            std::copy (left, left + numSamples, right);
        }
        else if (numInputs == 2)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                left[i] *= gain[i];
                right[i] *= gain[i];
            }
        }

        for (auto& slot : effects)
            slot->process (left, right, numSamples);

        const float* outGain = gainOutBuffer->getSmoothedBuffer();

        for (int i = 0; i < numSamples; ++i)
            left[i] *= outGain[i];
        for (int i = 0; i < numSamples; ++i)
            right[i] *= outGain[i];
    }
    else if (numInputs == 1)
    {
        // One input: both outputs carry it, also when bypassed.
        std::copy (left, left + numSamples, right);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        leftLevel.process (std::abs (left[i]));
        rightLevel.process (std::abs (right[i]));
    }
}

//==============================================================================
juce::AudioProcessorEditor* QuarnAudioProcessor::createEditor() { return new QuarnAudioProcessorEditor (*this); }

//==============================================================================
ModulationParameter* QuarnAudioProcessor::findModulationParameter (const juce::String& id) const noexcept
{
    const auto it = modulationParameters.find (id);
    return it != modulationParameters.end() ? it->second.get() : nullptr;
}

ModulationParameter& QuarnAudioProcessor::getModulationParameter (const juce::String& id)
{
    if (auto* m = findModulationParameter (id))
        return *m;

    throw std::runtime_error (("no modulation parameter by the name '" + id + "'").toStdString());
}

const ModulationParameter& QuarnAudioProcessor::getModulationParameter (const juce::String& id) const
{
    return const_cast<QuarnAudioProcessor*> (this)->getModulationParameter (id);
}

std::vector<juce::String> QuarnAudioProcessor::getModulationParameterIDs() const
{
    std::vector<juce::String> ids;
    for (auto& entry : modulationParameters)
        ids.push_back (entry.first);
    return ids;
}

Macro* QuarnAudioProcessor::getMacro (const juce::String& id)
{
    for (int n = 1; n <= numMacros; ++n)
        if (id == "knob" + juce::String (n))
            return macros[(size_t)n - 1].get();

    return nullptr;
}

bool QuarnAudioProcessor::isMacroParameterID (const juce::String& id)
{
    for (int n = 1; n <= numMacros; ++n)
        if (id == "knob" + juce::String (n))
            return true;

    return false;
}

MasterEffect* QuarnAudioProcessor::getEffectForParameter (const juce::String& id)
{
    for (int n = 1; n <= numEffectSlots; ++n)
        if (id.contains ("effect" + juce::String (n)))
            return effects[(size_t)n - 1].get();

    return nullptr;
}

//==============================================================================
template <typename Callback>
void QuarnAudioProcessor::notifyListeners (Callback&& callback)
{
    // A listener may remove itself while being told: walk a copy.
    const auto copy = processorListeners;
    for (auto* l : copy)
        if (processorListeners.count (l) != 0)
            callback (*l);
}

void QuarnAudioProcessor::setRunState (int state)
{
    {
        const juce::ScopedLock lock (getCallbackLock());
        runState = state;
    }

    notifyListeners ([state] (ProcessorListener& l) { l.runStateChanged (state); });
}

void QuarnAudioProcessor::setBypass (bool shouldBypass)
{
    bypass = shouldBypass;
    notifyListeners ([shouldBypass] (ProcessorListener& l) { l.bypassChanged (shouldBypass); });
}

void QuarnAudioProcessor::setSequencerVisible (bool visible)
{
    sequencerVisible = visible;
    notifyListeners ([visible] (ProcessorListener& l) { l.sequencerVisibilityChanged (visible); });
}

void QuarnAudioProcessor::setMacroLabel (int index, juce::String label)
{
    if (index < 0 || index >= numMacros)
        return;

    macroLabels[(size_t)index] = label;
    notifyListeners ([index, label] (ProcessorListener& l) { l.macroLabelChanged (index, label); });
}

juce::String QuarnAudioProcessor::getMacroLabel (int index) const
{
    return juce::isPositiveAndBelow (index, numMacros) ? macroLabels[(size_t)index] : juce::String();
}

void QuarnAudioProcessor::setClickStepNumberMutesStep (bool value)
{
    clickStepNumberMutesStep = value;
    UserSettings::setClickStepNumberMutesStep (value);
}

void QuarnAudioProcessor::setDefaultParamLaneIsRamp (bool value)
{
    defaultParamLaneIsRamp = value;
    UserSettings::setDefaultParamLaneIsRamp (value);
}

void QuarnAudioProcessor::setUpdateMacrosWithStepValues (bool value)
{
    updateMacrosWithStepValues = value;
    UserSettings::setUpdateMacrosWithStepValues (value);
}

float QuarnAudioProcessor::getMeterLevel (int channel) const noexcept
{
    return (channel == 0 ? leftMeter : rightMeter).load (std::memory_order_relaxed);
}

void QuarnAudioProcessor::postBpmChanged (double newBpm) noexcept
{
    pendingBpm.store (newBpm);
    bpmPending.store (true);
}

void QuarnAudioProcessor::postBpmSyncChanged (bool synced) noexcept
{
    pendingSync.store (synced);
    syncPending.store (true);
}

void QuarnAudioProcessor::deliverPendingNotifications()
{
    if (syncPending.exchange (false))
    {
        const bool synced = pendingSync.load();
        notifyListeners ([synced] (ProcessorListener& l) { l.bpmSyncChanged (synced); });
    }

    if (bpmPending.exchange (false))
    {
        const double value = pendingBpm.load();
        notifyListeners ([value] (ProcessorListener& l) { l.bpmChanged (value); });
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> QuarnAudioProcessor::createXml()
{
    auto root = std::make_unique<juce::XmlElement> (productName);
    root->setAttribute ("version", versionString);

    if (auto params = parameters.copyState().createXml())
        root->addChildElement (params.release());

    root->setAttribute ("enabled", getRunState() != 1 ? 1 : 0);
    root->addChildElement (sequencer.createXml().release());

    for (int n = 1; n <= numMacros; ++n)
    {
        auto* element = root->createNewChildElement ("macro" + juce::String (n));
        for (auto& d : macros[(size_t)n - 1]->getDestinations())
            element->addTextElement (d.parameterID + " ");
    }

    for (int n = 1; n <= numEffectSlots; ++n)
        root->createNewChildElement ("effect" + juce::String (n))
            ->setAttribute ("type", effects[(size_t)n - 1]->getType());

    for (int n = 1; n <= numMacros; ++n)
        root->setAttribute ("label" + juce::String (n), macroLabels[(size_t)n - 1]);

    return root;
}

void QuarnAudioProcessor::loadFromXml (const juce::XmlElement& root)
{
    if (!root.hasTagName (productName))
        return;

    if (auto* params = root.getChildByName (parameters.state.getType()))
        parameters.replaceState (juce::ValueTree::fromXml (*params));

    setRunState (root.getIntAttribute ("enabled", 0) != 0 ? 2 : 1);

    if (auto* seq = root.getChildByName ("sequencer"); seq != nullptr && !sequencer.isSequencerLocked())
        sequencer.loadFromXml (*seq);

    for (int n = 1; n <= numMacros; ++n)
        if (auto* element = root.getChildByName ("macro" + juce::String (n)))
            macros[(size_t)n - 1]->loadFromXml (*element);

    for (int n = 1; n <= numEffectSlots; ++n)
        if (auto* element = root.getChildByName ("effect" + juce::String (n)))
            effects[(size_t)n - 1]->setType (element->getIntAttribute ("type", 0));

    for (int n = 1; n <= numMacros; ++n)
        setMacroLabel (n - 1, root.getStringAttribute ("label" + juce::String (n)));
}

void QuarnAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto root = createXml();
    root->setAttribute ("bank-name", juce::String (presetRegistry.getCurrentBankName()));
    root->setAttribute ("preset-name", juce::String (presetRegistry.getCurrentPresetName()));
    root->setAttribute ("bypass", isBypassed() ? 1 : 0);
    root->setAttribute ("seq-visible", isSequencerVisible() ? 1 : 0);
    copyXmlToBinary (*root, destData);
}

void QuarnAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto root = getXmlFromBinary (data, sizeInBytes);

    if (root == nullptr)
        return;

    if (root->hasAttribute ("preset-name") && root->hasAttribute ("bank-name"))
        presetRegistry.selectPreset (root->getStringAttribute ("bank-name").toStdString(),
                                     root->getStringAttribute ("preset-name").toStdString());

    setBypass (root->getIntAttribute ("bypass", 0) != 0);
    setSequencerVisible (root->getIntAttribute ("seq-visible", 1) != 0);
    loadFromXml (*root);
}

//==============================================================================
std::string QuarnAudioProcessor::getPresetName (const juce::File& file)
{
    return file.getFileNameWithoutExtension().trim().toStdString();
}

bool QuarnAudioProcessor::loadPreset (const juce::File& file)
{
    if (auto document = juce::XmlDocument::parse (file))
    {
        loadFromXml (*document);
        return true;
    }

    resetToDefault();
    return false;
}

bool QuarnAudioProcessor::savePreset (const juce::File& file) { return createXml()->writeTo (file); }

void QuarnAudioProcessor::resetToDefault()
{
    auto set = [] (juce::AudioParameterFloat* p, float value)
    {
        if (p->get() != value)
            *p = value;
    };

    set (gainIn, 1.0f);
    set (gainOut, 1.0f);
    set (masterMix, 0.5f);

    for (auto& slot : slotParameters)
    {
        set (slot.param1, 0.5f);
        set (slot.param2, 0.5f);
        set (slot.param3, 0.5f);
        set (slot.mix, 1.0f);
    }

    setRunState (2);
    sequencer.loadDefaultSequencerPreset (true);

    if (sequencerRate->getIndex() != 6)
        *sequencerRate = 6;

    set (sequencerSwing, 0.0f);
    set (bpm, 120.0f);

    for (auto* knob : knobs)
        set (knob, 0.5f);

    for (auto& macro : macros)
        macro->clearDestinations();

    for (auto& slot : effects)
        slot->setType (0);

    for (int n = 1; n <= numMacros; ++n)
        setMacroLabel (n - 1, "KNOB " + juce::String (n));

    presetRegistry.notifyPresetSelected ({}, {});
}

} // namespace quarn

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new quarn::QuarnAudioProcessor(); }
