#pragma once

#include "core/ListenerSet.h"
#include "effects/dsp/Biquad.h"
#include "effects/dsp/OnePoleSmoother.h"
#include "effects/dsp/StateVariableFilter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quarn
{

class QuarnAudioProcessor;
class ModulationParameter;

/** One effect slot of the strip of six: an effect type, three parameters and a mix.

    The slot owns the DSP object of its type, feeds it per-sample parameter values mapped from the
    parameters' smoothed buffers, and mixes its output into the input by the slot's mix times the
    master mix.

    Threads: `setType`, `setBlockSize`, `prepare`, the listeners and the texts belong to the message
    thread; `process` runs on the audio thread inside the processor's callback lock. `setType` builds and
    prepares the new DSP object before it takes the lock, swaps it in under the lock and destroys the old
    one after the lock is released, so a block never waits for an allocation. */
class MasterEffect
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void effectTypeChanged (int /*type*/) {}
    };

    /** The longest block `process` handles (the DSP objects' work buffers hold this many samples). */
    static constexpr int maxBlockSize = 8192;

    MasterEffect (QuarnAudioProcessor& processor, const juce::String& param1ID, const juce::String& param2ID,
                  const juce::String& param3ID, const juce::String& mixID, const juce::String& masterMixID);
    ~MasterEffect();

    /** Views (the default) hear of a new type on the message thread; the processor asks to hear of it
        on the thread of setType. */
    void addListener (Listener* l, ToldOn toldOn = ToldOn::messageThread) { listeners.add (l, toldOn); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** Replaces the effect with a new object of the type (also when the type is unchanged, so delay lines
        and tails start empty), assigns the type's ranges, restarts the slot smoothers from the raw
        parameter values and tells the listeners. A type outside 0 to 30 counts as OFF. When the new object
        cannot be built the slot passes audio through. */
    void setType (int newType);
    int getType() const noexcept { return type.load (std::memory_order_relaxed); }

    /** Sizes the work buffers for blocks of up to numSamples samples (at most maxBlockSize). */
    void setBlockSize (int numSamples);

    /** Stores the rate and prepares the current DSP object and the smoothers for it. While the rate is
        not positive the DSP object stays unprepared and the slot passes audio through. */
    void prepare (double sampleRate);

    /** Audio thread (or while no block runs): the slot's next block starts its parameter glides on the
        values the type maps the parameters to, instead of gliding there from where they are. A type
        chosen afterwards glides again. */
    void startOnTarget() noexcept;

    /** Audio thread: processes numSamples samples of both channels in place. Samples beyond the prepared
        block size are left unchanged. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Output = input x (1 - mix x masterMix) + wet x mix x masterMix, for each channel and sample.
        wetLeft and wetRight are scaled in place; dryGain and wetGain are work buffers of n samples.
        right and wetRight may both be null. */
    static void mixInto (float* left, float* right, float* wetLeft, float* wetRight, const float* mix,
                         const float* masterMix, const float* ones, float* dryGain, float* wetGain, int n) noexcept;

    //==============================================================================
    // Parameter names, value texts and ranges for the current type (any thread: they follow the atomic type).
    void updateParameterRanges();
    std::string getParam1Name() const;
    std::string getParam2Name() const;
    std::string getParam3Name() const;
    juce::String getParam1Text (float value) const;
    juce::String getParam2Text (float value) const;
    juce::String getParam3Text (float value) const;
    /** The current type's ranges, from the type itself: any thread, while a restore sets the type on
        another. */
    juce::NormalisableRange<float> getParam1Range() const;
    juce::NormalisableRange<float> getParam2Range() const;
    juce::NormalisableRange<float> getParam3Range() const;

    //==============================================================================
    double getSampleRate() const noexcept { return sampleRate; }

    /** True when the current type's DSP object exists and is prepared (message thread). */
    bool isEffectReady() const noexcept;

    /** Parameter 1, 2 or 3 of the last block after mapping and smoothing, as handed to the DSP object
        (null for any other index); for tests and diagnostics. */
    const float* getMappedParameter (int parameter) const noexcept;

private:
    struct DspObjects;
    struct Block;

    static std::unique_ptr<DspObjects> createDsp (int type);
    static bool prepareDsp (int type, DspObjects& objects, double rate);
    bool renderEffect (int type, const Block& block) noexcept;
    float currentTempo() const noexcept;

    // Slot-side processing of the filter types and the decimator.
    void setTypeForSlotFilters (int type);
    void prepareSlotFilters (int type);
    bool processSlotFilters (int type, const Block& block) noexcept;
    bool processDecimator (const Block& block) noexcept;

    ListenerSet<Listener> listeners;
    QuarnAudioProcessor& processor;
    std::atomic<int> type{ 0 };
    ModulationParameter *param1, *param2, *param3, *mix, *masterMix;
    bool ready = true;

    std::vector<float> inputCopyL, inputCopyR, wetL, wetR, work1, work2, work3, ones, dryGain, wetGain;
    std::vector<float> monoRight; // a right channel for a caller that has none
    int blockSize = 0;

    OnePoleSmoother smoother1, smoother2, smoother3;

    std::unique_ptr<DspObjects> dsp;

    // Filter state of LOW-PASS to HIGH-SHELF.
    Biquad biquadL, biquadR;
    float shelfCutoff = 1000.0f, shelfGain = 0.0f, shelfQ = 0.5f;
    BiquadDesigner shelfDesigner;
    dsp::StateVariableFilter<double, double> filterL1, filterL2, filterL3, filterL4;
    dsp::StateVariableFilter<double, double> filterR1, filterR2, filterR3, filterR4;

    juce::NormalisableRange<float> param1Range, param2Range, param3Range;
    int slope = 0;
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (MasterEffect)
};

} // namespace quarn
