/*
 * Builds the plug-in's parameters and ties each float parameter to a ModulationParameter buffer, a
 * sequencer lane, the macros and the effect slots, then runs the audio path and saves and restores
 * its state. processBlock cuts each host block into chunks no longer than the size prepareToPlay
 * fixed. Each chunk advances the sequencer, renders every buffer in modulationOrder, lets the
 * macros copy values onto their destinations, and then applies input gain, the effect slots,
 * output gain and the meters. State travels as one XML root; loadFromXml runs each part through
 * restoreStep, so a throw in one part still lets the others load.
 */
#include "core/QuarnAudioProcessor.h"

#include "core/HostBlock.h"
#include "core/SafeFileWriter.h"
#include "core/UserSettings.h"
#include "core/XmlInput.h"
#include "editor/QuarnAudioProcessorEditor.h"
#include "effects/dsp/ScopedDenormalsOff.h"
#include "sequencer/ParameterLane.h"
#include "sequencer/PresetNames.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>

namespace quarn
{
namespace
{
constexpr float maxGain = 1.9952623f; // +6 dB

// Slot 2, control 3 gives "effect2-param3": the same text is the layout's parameter ID, the key of
// its modulation buffer and what the slot's MasterEffect is given.
juce::String slotParameterID (int slot, int param)
{
    return "effect" + juce::String (slot) + "-param" + juce::String (param);
}

// Slot 3 gives "effect3-dry-wet", the per-slot mix, distinct from the master "dry-wet".
juce::String slotMixID (int slot) { return "effect" + juce::String (slot) + "-dry-wet"; }

// Every float parameter gets version 1 of its ID; the label is only the unit text, such as "%" for
// the swing.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                      juce::NormalisableRange<float> range, float defaultValue,
                                                      const juce::String& label = {})
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ id, 1 }, name, range, defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (label));
}
} // namespace

// The order here is the order the host lists parameters in: gains, the knobs, master mix, sync,
// rate, swing, BPM, variation, then three controls and a mix per slot.
juce::AudioProcessorValueTreeState::ParameterLayout QuarnAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // An interval of 0 makes the range continuous, and a skew of 1 maps it linearly.
    const juce::NormalisableRange<float> unit (0.0f, 1.0f, 0.0f, 1.0f);
    // Linear, so unity gain (the default 1.0) sits at a normalised value of 1 / 1.9952623, about
    // 0.501, not at the middle of the host's slider.
    const juce::NormalisableRange<float> gain (0.0f, maxGain, 0.0f, 1.0f);

    layout.add (makeFloat ("gain-in", "GAIN IN", gain, 1.0f));
    layout.add (makeFloat ("gain-out", "GAIN OUT", gain, 1.0f));

    for (int n = 1; n <= numMacros; ++n)
        layout.add (makeFloat ("knob" + juce::String (n), "Knob " + juce::String (n), unit, 0.5f));

    layout.add (makeFloat ("dry-wet", "DRY/WET", unit, 0.5f));
    layout.add (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ "sync-to-host", 1 }, "Sync to Host", true));
    // Default index 6 must stay equal to the index resetToDefault puts back.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{ "sequencer-rate", 1 },
                                                              "Sequencer Rate", noteDivisionNames(), 6));
    // Whole steps from -100 to 100, so the swing only takes integer percentages.
    layout.add (makeFloat ("sequencer-swing", "Sequencer Swing", { -100.0f, 100.0f, 1.0f, 1.0f }, 0.0f, "%"));
    layout.add (makeFloat ("bpm", "BPM", { 20.0f, 999.0f, 0.1f, 1.0f }, 120.0f));
    layout.add (makeFloat ("sequencer-variation", "Sequencer Variation", { 0.0f, 100.0f, 0.1f, 1.0f }, 0.0f));

    for (int n = 1; n <= numEffectSlots; ++n)
    {
        for (int m = 1; m <= 3; ++m)
            layout.add (makeFloat (slotParameterID (n, m), "Effect " + juce::String (n) + ", ctrl " + juce::String (m),
                                   unit, 0.5f));

        // A fresh slot mixes its effect in fully: the host's default is that value.
        layout.add (makeFloat (slotMixID (n), "Effect " + juce::String (n) + ", mix", unit, 1.0f));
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

    // The dynamic_cast gives null for an ID that is missing or not a float parameter; jassert only
    // stops that in debug builds.
    auto floatParam = [this] (const juce::String& id)
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (id));
        jassert (p != nullptr);
        return p;
    };

    // The map owns each buffer and finds it by parameter ID, while modulationOrder keeps the same
    // pointers in creation order; that vector is what processChunk hands to renderBlocks.
    auto addBuffer = [this] (juce::AudioParameterFloat* p, const juce::String* label = nullptr)
    {
        // Mode 0 makes the buffer unipolar (isBipolar is true only for mode 1).
        auto buffer = std::make_unique<ModulationParameter> (*p, 0, label);
        auto* raw = buffer.get();
        modulationParameters[p->getParameterID()] = std::move (buffer);
        modulationOrder.push_back (raw);
        return raw;
    };

    // A lane index with no lane is skipped, leaving that parameter without a lane destination.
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
        // The buffer keeps the address of the processor's own label entry, so setMacroLabel
        // changes the text it names without rebinding it.
        addBuffer (knobs[(size_t)n - 1], &macroLabels[(size_t)n - 1]);

        auto& macro = *macros[(size_t)n - 1];
        macro.setSourceParameter (id);
        // Counts, on every call, how many macros already list the parameter. With three holders, 3
        // < 4 and a fourth macro may add it; a fifth sees 4 and is refused.
        macro.setDestinationFilter (
            [this] (const juce::String& parameterID)
            {
                int holders = 0;
                for (auto& m : macros)
                    if (m->hasDestination (parameterID))
                        ++holders;
                return holders < 4;
            });
        // Knob n goes to lane n + 1, after the two gain lanes at 0 and 1.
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
    {
        effects[(size_t)n - 1] = std::make_unique<MasterEffect> (*this, slotParameterID (n, 1), slotParameterID (n, 2),
                                                                 slotParameterID (n, 3), slotMixID (n), "dry-wet");
        // Each slot reports type changes to effectTypeChanged on the thread that makes them.
        effects[(size_t)n - 1]->addListener (this, ToldOn::changingThread);
    }

    // The registry reports selections to presetSelected, which keeps the host's program name in
    // step.
    presetRegistry.addListener (this, ToldOn::changingThread);
    presetRegistry.rescan();

    leftLevel.setAttackTime (0.001f);
    rightLevel.setAttackTime (0.001f);
    leftLevel.setReleaseTime (0.3f);
    rightLevel.setReleaseTime (0.3f);

    // Read once here; the setters below write both the field and the stored setting.
    clickStepNumberMutesStep = UserSettings::getClickStepNumberMutesStep();
    defaultParamLaneIsRamp = UserSettings::getDefaultParamLaneIsRamp();
    updateMacrosWithStepValues = UserSettings::getUpdateMacrosWithStepValues();

    // Puts every parameter, lane, macro, label and slot into the default sound before the host
    // restores anything.
    resetToDefault();

    startTimer (30);
}

QuarnAudioProcessor::~QuarnAudioProcessor()
{
    effectWorker.stop(); // its pending jobs are cancelled (what they hold freed), and the thread joined
    stopTimer();
    UserSettings::closeFiles();
}

//==============================================================================
bool QuarnAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only a stereo output is offered; a mono input is spread to both outputs in processChunk and
    // processBlockBypassed.
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() &&
           (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void QuarnAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Bounded to 0..maxChunkSize, so every per-sample buffer holds at most maxChunkSize values;
    // longer host blocks are cut into chunks in processBlock. A host that expects 0 samples leaves
    // chunkSize 0, and processBlock then does nothing.
    const int chunkSize = juce::jlimit (0, maxChunkSize, maximumExpectedSamplesPerBlock);

    sequencer.prepareToPlay (sampleRate);

    for (auto* m : modulationOrder)
    {
        m->setBlockSize (chunkSize);
        m->setSampleRate (static_cast<float> (sampleRate));
    }

    for (auto& slot : effects)
    {
        slot->setBlockSize (chunkSize);
        slot->prepare (sampleRate);
    }

    // The right channel of a one-channel host buffer: the chunk loop copies the left samples here,
    // and what the effects write to it is heard nowhere.
    spareChannel.assign ((size_t)chunkSize, 0.0f);

    leftLevel.setSampleRate (static_cast<float> (sampleRate));
    rightLevel.setSampleRate (static_cast<float> (sampleRate));

    // Written together with the flag, so the first block after preparing snaps every value instead
    // of gliding from stale smoother states.
    preparedBlockSize = chunkSize;
    valuesStartOnTarget = true;
}

// The host's reset has the same effect as preparing: the next block starts every value on its
// target.
void QuarnAudioProcessor::reset() { valuesStartOnTarget = true; }

void QuarnAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();

    // An empty block leaves the buffer as it came.
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    const ScopedDenormalsOff denormalsOff;

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int numChannels = buffer.getNumChannels();

    // Anything but one or two inputs: the channels above the inputs are silenced.
    if (numInputs != 1 && numInputs != 2)
        for (int ch = std::max (0, numInputs); ch < std::min (numOutputs, numChannels); ++ch)
            buffer.clear (ch, 0, numSamples);

    const int chunkSize = preparedBlockSize;

    // Nothing else in the block touches the audio, which passes through unprocessed.
    if (chunkSize <= 0)
        return; // not prepared: nothing to process with

    // The first block after a (re)start takes every value as it is; gliding begins from there.
    if (valuesStartOnTarget.exchange (false))
    {
        for (auto* m : modulationOrder)
            m->startOnTarget();
        for (auto& effect : effects)
            effect->startOnTarget();
    }

    const auto transport = HostTransport::read (getPlayHead());

    // A 1000-sample block with chunkSize 512 runs as two chunks: start 0 with 512 samples, then
    // start 512 with 488. The start offset tells the sequencer where in the host block each chunk
    // lies.
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        float* left = buffer.getWritePointer (0, start);
        float* right = numChannels > 1 ? buffer.getWritePointer (1, start) : spareChannel.data();

        if (numChannels == 1)
            std::copy (left, left + n, spareChannel.begin());

        processChunk (left, right, n, numInputs, start, transport);
    }

    // Published once per host block as the envelope after the last chunk. The relaxed stores come
    // before the release increment, so a reader that acquires processedBlocks and sees the new
    // count also sees these levels.
    leftMeter.store (leftLevel.getEnvelope(), std::memory_order_relaxed);
    rightMeter.store (rightLevel.getEnvelope(), std::memory_order_relaxed);
    processedBlocks.fetch_add (1, std::memory_order_release);
}

void QuarnAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int numInputs = getTotalNumInputChannels();

    if (numSamples <= 0)
        return;

    // Mono in, stereo out: both outputs carry the input, as processChunk does while bypassed.
    if (numInputs == 1 && numChannels > 1)
    {
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
        return;
    }

    // Two inputs pass as they are; any other count silences the channels above the inputs.
    if (numInputs != 2)
        for (int ch = std::max (0, numInputs); ch < std::min (getTotalNumOutputChannels(), numChannels); ++ch)
            buffer.clear (ch, 0, numSamples);
}

void QuarnAudioProcessor::processChunk (float* left, float* right, int numSamples, int numInputs, int startSample,
                                        const HostTransport& transport) noexcept
{
    // The sequencer goes first, so the modulation points it writes for this chunk are rendered in
    // the same chunk.
    sequencer.advanceBlock (transport, startSample, numSamples);

    // Loaded once, so every buffer of the chunk renders with the same run state.
    const int state = runState.load();

    // One call renders all buffers, giving the same results as renderBlock on each.
    ModulationParameter::renderBlocks (modulationOrder.data(), (int)modulationOrder.size(), state, numSamples);

    // Runs after every buffer is rendered, so the values the macros write into destination buffers
    // are the ones this chunk's effects read.
    for (auto& macro : macros)
        macro->copyToDestinations (numSamples);

    if (!bypass.load())
    {
        // std::as_const picks the const overload: the writable one clears smoothedHolds and
        // restsFor, which would force a full re-render next block.
        const float* gain = std::as_const (*gainInBuffer).getSmoothedBuffer();

        if (numInputs == 1)
        {
            // One input: gain on the left samples, then the same samples go to the right channel.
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

        // Slots run in order, each reading what the previous one wrote in place.
        for (auto& slot : effects)
            if (slot->getType() != 0) // an empty slot passes the audio on
                slot->process (left, right, numSamples);

        const float* outGain = std::as_const (*gainOutBuffer).getSmoothedBuffer();

        // Output gain reaches both channels, whatever the input count.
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

    // The meters run on copies that the audio writes cannot alias, so their state stays in registers.
    auto leftMeterState = leftLevel;
    auto rightMeterState = rightLevel;

    for (int i = 0; i < numSamples; ++i)
    {
        leftMeterState.process (std::abs (left[i]));
        rightMeterState.process (std::abs (right[i]));
    }

    // Written back so each envelope carries on from here in the next chunk.
    leftLevel = leftMeterState;
    rightLevel = rightMeterState;
}

//==============================================================================
namespace
{
/** Types whose output goes on after their input stops: delay lines, reverbs and feedback loops. The slot
    filters count too: at a low cutoff and a high Q they ring on long after their input. */
bool keepsSoundingAfterInput (int type) noexcept
{
    // Looked up by a linear search on each call; a type missing from this list reports no tail.
    constexpr EffectType withMemory[] = { stereoDelay, pingPongLR,  pingPongRL,  modDelay, ballDown,  ballUp,
                                          rainDrop,    freeDelay,   stereoWidth, revSmall, revMedium, revLarge,
                                          chorus,      flanger,     phaser4,     phaser6,  phaser8,   phaser12,
                                          barberPole,  lowPass,     bandPass,    highPass, lowShelf,  bellPeak,
                                          highShelf,   pitchShifter };
    return std::find (std::begin (withMemory), std::end (withMemory), toEffectType (type)) != std::end (withMemory);
}
} // namespace

double QuarnAudioProcessor::getTailLengthSeconds() const
{
    // One slot holding such a type makes the tail infinite; otherwise there is none.
    return slotsKeepSounding.load() ? std::numeric_limits<double>::infinity() : 0.0;
}

void QuarnAudioProcessor::effectTypeChanged (int)
{
    // Rebuilt from every slot on each change (the changed slot's argument is unused). Example:
    // slot 1 delay, slot 2 empty; slot 1 set empty turns the result false, the exchange sees a
    // change and the host is told.
    bool keepSounding = false;
    for (auto& slot : effects)
        keepSounding = keepSounding || (slot != nullptr && keepsSoundingAfterInput (slot->getType()));

    // JUCE has no change detail for the tail; our wrapper patches compare it on every change report
    // (cmake/juce-patches). Told on the thread of the change: the tail is right when a restore returns.
    if (slotsKeepSounding.exchange (keepSounding) != keepSounding)
        updateHostDisplay (ChangeDetails{});
}

const juce::String QuarnAudioProcessor::getProgramName (int index)
{
    // There is a single program; every other index has no name.
    if (index != 0)
        return {};

    // The spin lock lets presetSelected write the name from whatever thread the registry uses
    // while the host reads it.
    const juce::SpinLock::ScopedLockType lock (programNameLock);
    return programName;
}

void QuarnAudioProcessor::presetSelected (const std::string&, const std::string& presetName)
{
    // Choosing no preset shows as "Default".
    const juce::String name = presetName.empty() ? juce::String ("Default") : juce::String (presetName);
    bool changed = false;

    {
        const juce::SpinLock::ScopedLockType lock (programNameLock);
        changed = name != programName;
        programName = name;
    }

    // The host is only told when the name really changes.
    if (changed)
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

//==============================================================================
juce::AudioProcessorEditor* QuarnAudioProcessor::createEditor() { return new QuarnAudioProcessorEditor (*this); }

//==============================================================================
ModulationParameter* QuarnAudioProcessor::findModulationParameter (const juce::String& id) const noexcept
{
    const auto it = modulationParameters.find (id);
    // Null for an ID without a modulation buffer.
    return it != modulationParameters.end() ? it->second.get() : nullptr;
}

ModulationParameter& QuarnAudioProcessor::getModulationParameter (const juce::String& id)
{
    if (auto* m = findModulationParameter (id))
        return *m;

    // The throwing lookup is for callers that hold a known ID; findModulationParameter is the one
    // that tolerates unknown IDs.
    throw std::runtime_error (("no modulation parameter by the name '" + id + "'").toStdString());
}

const ModulationParameter& QuarnAudioProcessor::getModulationParameter (const juce::String& id) const
{
    // The const_cast only reaches a lookup that changes nothing.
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
    // Matches "knob1".."knobN" exactly; any other text, including a plain "knob", gives null.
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

bool QuarnAudioProcessor::isEffectParameterID (const juce::String& id)
{
    // True for each slot's three controls and its mix, but not for the master "dry-wet".
    for (int n = 1; n <= numEffectSlots; ++n)
    {
        if (id == slotMixID (n))
            return true;

        for (int m = 1; m <= 3; ++m)
            if (id == slotParameterID (n, m))
                return true;
    }

    return false;
}

MasterEffect* QuarnAudioProcessor::getEffectForParameter (const juce::String& id)
{
    // Matches by substring: "effect2-param1" and "effect2-dry-wet" both give slot 2.
    for (int n = 1; n <= numEffectSlots; ++n)
        if (id.contains ("effect" + juce::String (n)))
            return effects[(size_t)n - 1].get();

    return nullptr;
}

//==============================================================================
void QuarnAudioProcessor::setRunState (int state)
{
    {
        // The callback lock keeps the change from landing between the chunks of one block;
        // listeners are told after it is released.
        const juce::ScopedLock lock (getCallbackLock());
        runState = state;
    }

    processorListeners.call ([state] (ProcessorListener& l) { l.runStateChanged (state); });
}

void QuarnAudioProcessor::setBypass (bool shouldBypass)
{
    bypass = shouldBypass;
    processorListeners.call ([shouldBypass] (ProcessorListener& l) { l.bypassChanged (shouldBypass); });
}

void QuarnAudioProcessor::setSequencerVisible (bool visible)
{
    sequencerVisible = visible;
    processorListeners.call ([visible] (ProcessorListener& l) { l.sequencerVisibilityChanged (visible); });
}

void QuarnAudioProcessor::setMacroLabel (int index, juce::String label)
{
    if (index < 0 || index >= numMacros)
        return;

    // Longer labels are cut to maxMacroLabelLength characters before being stored and reported.
    label = label.substring (0, maxMacroLabelLength);
    {
        const juce::SpinLock::ScopedLockType lock (macroLabelsLock);
        macroLabels[(size_t)index] = label;
    }
    // Tagged with the macro index, so each knob's label change is a separate notification.
    processorListeners.call ((std::uint64_t)index,
                             [index, label] (ProcessorListener& l) { l.macroLabelChanged (index, label); });
}

juce::String QuarnAudioProcessor::getMacroLabel (int index) const
{
    if (!juce::isPositiveAndBelow (index, numMacros))
        return {};

    const juce::SpinLock::ScopedLockType lock (macroLabelsLock);
    return macroLabels[(size_t)index];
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
    // The value is stored before the flag; a second post before delivery overwrites the value, so
    // only the latest BPM is reported.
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
    // Taking the flag with exchange before reading the value means a post that lands in between is
    // reported again on the next delivery.
    if (syncPending.exchange (false))
    {
        const bool synced = pendingSync.load();
        processorListeners.call ([synced] (ProcessorListener& l) { l.bpmSyncChanged (synced); });
    }

    if (bpmPending.exchange (false))
    {
        const double value = pendingBpm.load();
        processorListeners.call ([value] (ProcessorListener& l) { l.bpmChanged (value); });
    }
}

//==============================================================================
namespace
{
/** Runs one step of a restore: whatever a model raises about the untrusted
    document stops that step only, never the restore or the host's call. */
template <typename Step>
void restoreStep (Step&& step) noexcept
{
    try
    {
        step();
    }
    catch (...)
    {
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> QuarnAudioProcessor::createXml()
{
    // The root tag is the one that loadFromXml and loadPreset require.
    auto root = std::make_unique<juce::XmlElement> (productName);
    root->setAttribute ("version", versionString);

    if (auto params = parameters.copyState().createXml())
        root->addChildElement (params.release());

    // Only run state 1 saves as 0; loading maps 0 back to 1 and anything else to 2, so a state of
    // 0 returns as 2.
    root->setAttribute ("enabled", getRunState() != 1 ? 1 : 0);

    if (auto seq = sequencer.createXml())
        root->addChildElement (seq.release());

    for (int n = 1; n <= numMacros; ++n)
    {
        auto* element = root->createNewChildElement ("macro" + juce::String (n));
        // Each ID is followed by a space, so the joined text splits back into IDs at white space.
        for (auto& d : macros[(size_t)n - 1]->getDestinations())
            element->addTextElement (d.parameterID + " ");
    }

    for (int n = 1; n <= numEffectSlots; ++n)
        root->createNewChildElement ("effect" + juce::String (n))
            ->setAttribute ("type", effects[(size_t)n - 1]->getType());

    // Label n is saved for knob n, starting at knob 1 (index 0).
    for (int n = 1; n <= numMacros; ++n)
        root->setAttribute ("label" + juce::String (n), getMacroLabel (n - 1));

    return root;
}

juce::ValueTree QuarnAudioProcessor::makeParameterState (const juce::XmlElement& stored)
{
    // Every parameter exactly once: one whose stored value is missing, not a
    // number or not finite keeps its current value; of repeated IDs the first
    // counts; unknown IDs and anything else in the element are dropped; values
    // are bounded by their parameter's range.
    std::map<juce::String, juce::String> storedValues; // the first PARAM of each known ID
    // The first PARAM with a known ID wins; later duplicates and unknown IDs never enter the map.
    for (auto* child : stored.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        if (parameters.getParameter (id) != nullptr && storedValues.count (id) == 0)
            storedValues[id] = child->getStringAttribute ("value");
    }

    // The current tree, in its own order, with the stored values put in.
    auto tree = parameters.copyState();

    // A ValueTree copy refers to the same node, so setting a property on param changes tree
    // itself.
    for (auto param : tree)
    {
        const auto id = param.getProperty ("id").toString();
        auto* parameter = parameters.getParameter (id);
        const auto it = storedValues.find (id);

        if (parameter == nullptr || it == storedValues.end())
            continue;

        // A missing, non-numeric or infinite value leaves the current value in the tree.
        if (auto v = XmlInput::toFiniteNumber (it->second))
        {
            const auto& range = parameter->getNormalisableRange();
            // Bounded in real units: a stored gain of "5" becomes 1.9952623, and a BPM of "5"
            // becomes 20.
            param.setProperty ("value", juce::jlimit (range.start, range.end, static_cast<float> (*v)), nullptr);
        }
    }

    return tree;
}

void QuarnAudioProcessor::loadFromXml (const juce::XmlElement& root)
{
    // A document of another product changes nothing.
    if (!root.hasTagName (productName))
        return;

    restoreStep (
        [&]
        {
            if (auto* params = root.getChildByName (parameters.state.getType()))
                parameters.replaceState (makeParameterState (*params));
        });

    // A missing "enabled" reads as 0, giving run state 1.
    restoreStep ([&] { setRunState (XmlInput::getInt (root, "enabled", 0) != 0 ? 2 : 1); });

    restoreStep (
        [&]
        {
            // While the sequencer is locked the stored one is ignored and the current one stays.
            if (auto* seq = root.getChildByName ("sequencer"); seq != nullptr && !sequencer.isSequencerLocked())
                sequencer.loadFromXml (*seq);
        });

    // Every stored list is emptied before any is filled, so the limit of four
    // macros per parameter counts the restored lists, not the ones they replace.
    // A macro without a stored element keeps its list.
    std::array<const juce::XmlElement*, numMacros> macroElements{};
    for (int n = 1; n <= numMacros; ++n)
        macroElements[(size_t)n - 1] = root.getChildByName ("macro" + juce::String (n));

    // restoreStep runs each lambda at once, so capturing i by reference is fine here.
    for (int i = 0; i < numMacros; ++i)
        if (macroElements[(size_t)i] != nullptr)
            restoreStep ([&] { macros[(size_t)i]->clearDestinations(); });

    for (int i = 0; i < numMacros; ++i)
        if (macroElements[(size_t)i] != nullptr)
            restoreStep ([&] { macros[(size_t)i]->loadFromXml (*macroElements[(size_t)i]); });

    // A missing "type" reads as 0, the empty slot.
    for (int n = 1; n <= numEffectSlots; ++n)
        if (auto* element = root.getChildByName ("effect" + juce::String (n)))
            restoreStep ([&]
                         { effects[(size_t)n - 1]->setType (toEffectType (XmlInput::getInt (*element, "type", 0))); });

    // A missing label attribute reads as empty text and sets an empty label.
    for (int n = 1; n <= numMacros; ++n)
        restoreStep ([&] { setMacroLabel (n - 1, root.getStringAttribute ("label" + juce::String (n))); });
}

void QuarnAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto root = createXml();
    root->setAttribute ("bank-name", juce::String (presetRegistry.getCurrentBankName()));
    root->setAttribute ("preset-name", juce::String (presetRegistry.getCurrentPresetName()));
    root->setAttribute ("bypass", isBypassed() ? 1 : 0);
    root->setAttribute ("seq-visible", isSequencerVisible() ? 1 : 0);
    HostBlock::write (*root, destData);
}

void QuarnAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Held for the whole restore, so a preset load or a reset cannot interleave with it.
    const std::lock_guard<std::recursive_mutex> restoring (restoreLock);
    std::unique_ptr<juce::XmlElement> root;
    // Data that cannot be read leaves root null and the state unchanged.
    restoreStep ([&] { root = HostBlock::read (data, sizeInBytes); });

    if (root == nullptr)
        return;

    restoreStep (
        [&]
        {
            // Both names must be stored; otherwise the current selection is left as it is.
            if (!root->hasAttribute ("preset-name") || !root->hasAttribute ("bank-name"))
                return;

            // The names are only looked up among the scanned banks, never used as a path.
            const auto bankName = boundStoredName (root->getStringAttribute ("bank-name")).toStdString();
            const auto presetName = boundStoredName (root->getStringAttribute ("preset-name")).toStdString();

            // Two empty names only clear the selection; they do not reset anything.
            presetRegistry.selectPreset (bankName, presetName);
        });

    // A missing "bypass" means not bypassed; a missing "seq-visible" means visible.
    restoreStep ([&] { setBypass (XmlInput::getInt (*root, "bypass", 0) != 0); });
    restoreStep ([&] { setSequencerVisible (XmlInput::getInt (*root, "seq-visible", 1) != 0); });
    loadFromXml (*root);
}

//==============================================================================
std::string QuarnAudioProcessor::getPresetName (const juce::File& file)
{
    // "/p/Warm Pad.xml" gives "Warm Pad"; "/p/a.b.c" gives "a.b"; "/p/.init" keeps ".init", since
    // a dot right after the separator is not taken as an extension.
    const auto path = file.getFullPathName();
    const int separator = path.lastIndexOfChar (juce::File::getSeparatorChar());
    const int dot = path.lastIndexOfChar ('.');

    const auto name = dot > separator + 1 ? path.substring (separator + 1, dot) : path.substring (separator + 1);
    return name.trim().toStdString();
}

bool QuarnAudioProcessor::loadPreset (const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> document;
    restoreStep ([&] { document = XmlInput::parseFile (file); });

    // Missing, unreadable, not XML or not one of our presets: nothing changes, so
    // the user keeps the sound and the edits made since the last preset.
    if (document == nullptr || !document->hasTagName (productName))
        return false;

    // The lock is taken only after the file is parsed, so the file reading never holds it.
    const std::lock_guard<std::recursive_mutex> restoring (restoreLock);
    loadFromXml (*document);
    return true;
}

bool QuarnAudioProcessor::savePreset (const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    // A path that is a folder, or whose folder does not exist, is refused before anything is
    // written.
    if (file.isDirectory() || !folder.isDirectory())
        return false;

    // A failure at any point leaves the folder as it was.
    return SafeFileWriter::writeXml (file, *createXml(), SafeFileWriter::Mode::replaceExisting);
}

juce::File QuarnAudioProcessor::saveNewPreset (const std::function<juce::File()>& nextFreeFile)
{
    // The XML is built once and written under whichever free name the writer finally gets.
    return SafeFileWriter::writeXmlUnderFreeName (nextFreeFile, *createXml());
}

void QuarnAudioProcessor::resetToDefault()
{
    // The same lock as a restore, so a reset and a host restore cannot mix their values.
    const std::lock_guard<std::recursive_mutex> restoring (restoreLock);

    // Assigning notifies the host, so values already at their default are left alone and cause no
    // notification.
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

    // 2 is the running state that a restore with "enabled" set also gives.
    setRunState (2);

    // The default sequence would also release the lock: a locked sequencer stays as it is.
    if (!sequencer.isSequencerLocked())
        sequencer.loadDefaultSequencerPreset (true);

    // 6 is the layout's default rate index.
    if (sequencerRate->getIndex() != 6)
        *sequencerRate = 6;

    set (sequencerSwing, 0.0f);
    set (bpm, 120.0f);

    for (auto* knob : knobs)
        set (knob, 0.5f);

    // Destination lists are cleared before the slots are emptied.
    for (auto& macro : macros)
        macro->clearDestinations();

    for (auto& slot : effects)
        slot->setType (0);

    for (int n = 1; n <= numMacros; ++n)
        setMacroLabel (n - 1, "KNOB " + juce::String (n));

    // Empty bank and preset names report no selection, which presetSelected shows as "Default".
    presetRegistry.notifyPresetSelected ({}, {});
}

} // namespace quarn

// The plug-in wrapper's factory: the host receives the processor as a raw pointer and owns it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new quarn::QuarnAudioProcessor(); }
