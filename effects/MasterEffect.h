#pragma once

#include "core/ListenerSet.h"
#include "effects/dsp/Biquad.h"
#include "effects/dsp/OnePoleSmoother.h"
#include "effects/dsp/StateVariableFilter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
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

    A type is chosen in one of two ways. `setType` (state restores, preset loads, resets) is in effect
    when it returns: it builds the new DSP object, with its memory resident, on the calling thread and
    swaps it in under the callback lock. `chooseType` (the editor's menu) returns at once: the processor's
    worker (EffectWorker) builds the object and swaps it in a little later, and until then the slot keeps
    rendering the object it has, by that object's own type. Either way the object the slot leaves is
    freed on the worker, so a block never waits for memory and neither does the message thread.

    Threads: `setType`, `chooseType`, `setBlockSize` and `prepare` belong to the message thread (`setType`
    and `prepare` also to a host thread restoring a state or preparing to play); views hear of a new type
    on the message thread, the processor on the thread of the change; the texts and ranges follow the
    atomic type on any thread; `process` runs on the audio thread inside the processor's callback lock. What the audio
   thread renders (the DSP object, its type, the slot smoothers and filters, the rate) changes only under that lock, on
   the thread of the change or on the worker; every choice is numbered under it too, so that the last choice made is the
   one that stays, whichever thread finishes building first. */
class MasterEffect
{
public:
    /** Told as its ListenerSet says: views on the message thread, the processor on the thread that
        sets the type. */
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
        and tails start empty), restarts the slot smoothers from the raw
        parameter values and tells the listeners. A type outside 0 to 30 counts as OFF. When the new object
        cannot be built (its memory cannot be had) the slot passes audio through.

        In effect when it returns: the new object's memory is made resident on the calling thread first,
        which for the longest delays at 192 kHz takes from a few tens of ms to a second or more. */
    void setType (int newType);

    /** The editor's way of choosing a type, which returns at once: stores the type (its ranges follow) and
        tells the listeners, then the processor's worker builds the object, makes its memory resident and
        swaps it in (restarting the slot smoothers there), unless another choice comes first. Until then
        the slot goes on rendering the object it has. */
    void chooseType (int newType);

    /** The type last chosen (which may still be waiting for its object: see isEffectReady). */
    int getType() const noexcept { return type.load (std::memory_order_relaxed); }

    /** Sizes the work buffers for blocks of up to numSamples samples (at most maxBlockSize). */
    void setBlockSize (int numSamples);

    /** Stores the rate and prepares the current DSP object (its lines made resident again, on the calling
        thread and under the callback lock) and the smoothers for it. A choice still waiting for the
        worker is built at the new rate and swapped in before this returns; the worker's own build at an
        earlier rate is never swapped in. While the rate is not positive the DSP object stays unprepared
        and the slot passes audio through. */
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

    /** True when the DSP object of the type last chosen is in place and prepared (any thread). */
    bool isEffectReady() const noexcept { return chosenReady.load (std::memory_order_acquire); }

    /** Parameter 1, 2 or 3 of the last block after mapping and smoothing, as handed to the DSP object
        (null for any other index); for tests and diagnostics. */
    const float* getMappedParameter (int parameter) const noexcept;

private:
    struct DspObjects;
    struct Block;
    class ChoiceJob;
    class ReleaseJob;

    static std::unique_ptr<DspObjects> createDsp (int type);
    static bool prepareDsp (int type, DspObjects& objects, double rate);
    /** The prepared object of a type at a rate; null when it cannot be built. */
    static std::unique_ptr<DspObjects> buildDsp (int type, double rate);

    /** Stores a new choice of type under the lock; returns its number. */
    std::uint64_t storeChoice (int type);
    /** Builds the object of choice `number` at the current rate and swaps it in, unless another choice
        has come or it is in already; builds again when the rate changes meanwhile. Returns what is left
        to free outside the lock: the object it replaced, or one built in vain. */
    std::unique_ptr<DspObjects> buildAndSwapIn (int type, std::uint64_t number);
    /** Under the lock: whether choice `number` needs no more work (superseded, or in place). */
    bool isSettled (std::uint64_t number) const noexcept;
    /** Under the lock: makes the object the slot's, for choice `number`; returns the old one. */
    std::unique_ptr<DspObjects> swapIn (std::unique_ptr<DspObjects> fresh, int type, std::uint64_t number);
    /** Under the lock: recomputes what isEffectReady answers. */
    void updateReadiness() noexcept;
    /** Frees an object the slot has left on the processor's worker (at once when it has none). */
    void release (std::unique_ptr<DspObjects> old);
    bool renderEffect (int type, const Block& block) noexcept;
    float currentTempo() const noexcept;

    // Slot-side processing of the filter types and the decimator.
    void setTypeForSlotFilters (int type);
    void prepareSlotFilters (int type);
    bool processSlotFilters (int type, const Block& block) noexcept;
    bool processDecimator (const Block& block) noexcept;

    ListenerSet<Listener> listeners;
    QuarnAudioProcessor& processor;
    std::atomic<int> type{ 0 }; ///< the type last chosen

    // Changed under the callback lock only. Every choice of type gets the next number in `choice`; the
    // object in `dsp` is that of choice `activeChoice`, of type `activeType`, built at the rate of
    // preparation number `preparation`. A choice is pending while the two numbers differ.
    std::atomic<std::uint64_t> choice{ 0 };
    std::uint64_t activeChoice = 0, preparation = 0;
    int activeType = 0;
    std::atomic<bool> chosenReady{ false };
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

    int slope = 0;
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (MasterEffect)
};

} // namespace quarn
