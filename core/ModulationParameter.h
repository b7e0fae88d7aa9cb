#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace quarn
{

class ParameterLane;

/** The per-sample value buffer of one modulatable parameter.

    Without modulation it follows the host parameter; while a parameter lane
    modulates it and the sequencer runs, it follows the lane's step values,
    written as modulation points at the sample where each step begins. Either
    way the target passes through two cascaded one-pole smoothers. */
class ModulationParameter
{
public:
    ModulationParameter (juce::AudioParameterFloat& parameter, int mode = 0,
                         const juce::String* displayLabel = nullptr);

    /** Binds the lane that modulates this parameter (message thread, under the callback lock). */
    void setModulator (ParameterLane* lane, bool enabled);
    void clearModulator();
    ParameterLane* getModulator() const noexcept { return modulator.load(); }
    void setModulationEnabled (bool enabled) noexcept { modulationEnabled.store (enabled); }
    bool isModulationEnabled() const noexcept { return modulationEnabled.load(); }

    bool isBipolar() const noexcept { return mode == 1; }

    /** Audio thread: stores a lane value (0 to 1) at a sample of the current block.
        A later write at the same sample wins; indices outside the prepared block
        are ignored and a non-finite value counts as 0. */
    void addModulationPoint (int sampleIndex, float value) noexcept;

    /** Maps a lane value onto the parameter's range. */
    float toParameterValue (float laneValue) const noexcept;

    /** Message thread: sizes the buffers for the largest block (values kept, new ones 0). */
    void setBlockSize (int numSamples);
    void setSampleRate (float sampleRate);
    float getCoefficient() const noexcept { return coefficient; }
    int getBlockSize() const noexcept { return static_cast<int> (smoothedBuffer.size()); }

    /** The next render starts both smoothers on its first target value instead of gliding there from
        where they are (audio thread, or while no block runs). */
    void startOnTarget() noexcept
    {
        startsOnTarget = true;
        restsFor = 0;
    }

    /** Audio thread: renders numSamples target and smoothed values for the block. */
    void renderBlock (int runState, int numSamples) noexcept;
    /** Audio thread: renderBlock for each of count buffers, with the same results, faster. */
    static void renderBlocks (ModulationParameter* const* buffers, int count, int runState, int numSamples) noexcept;

    /** The values that the audio path uses. A caller that takes the writable pointer (on the audio
        thread, or while no block runs) may write it, so the next render rewrites the whole block;
        readers use the const overload. */
    float* getSmoothedBuffer() noexcept
    {
        smoothedHolds.count = 0;
        restsFor = 0;
        return smoothedBuffer.data();
    }
    const float* getSmoothedBuffer() const noexcept { return smoothedBuffer.data(); }

    /** Audio thread: copies numSamples smoothed values of another buffer over this one's (a macro). */
    void copySmoothedFrom (const ModulationParameter& source, int numSamples) noexcept;

    const float* getTargetBuffer() const noexcept { return targetBuffer.data(); }

    /** The first smoothed value of the last block, for a knob that shows its modulation. */
    float getDisplayValue() const noexcept { return displayValue.load (std::memory_order_relaxed); }

    juce::AudioParameterFloat& getParameter() const noexcept { return *parameter; }
    juce::String getParameterName() const { return parameter->getName (1024); }
    /** The knob label that names a macro knob's buffer (null for other parameters). The processor owns
        the text and may change it on the thread of a state restore: other threads read it through
        QuarnAudioProcessor::getMacroLabel. */
    const juce::String* getDisplayLabel() const noexcept { return displayLabel; }

private:
    juce::AudioParameterFloat* parameter;
    std::atomic<bool> modulationEnabled{ true };
    std::atomic<ParameterLane*> modulator{ nullptr };
    std::vector<float> targetBuffer, smoothedBuffer;
    float coefficient = 0.0f;
    float sampleRate = 44100.0f;
    float smoother1, smoother2;
    float heldTarget;
    int mode;
    bool startsOnTarget = false;

    /** A buffer whose first count values are all value (count 0: nothing known). Rewriting a
        constant that a buffer already holds is skipped. */
    struct Constant
    {
        float value = 0.0f;
        int count = 0;
    };
    Constant targetHolds, smoothedHolds;
    /** The longest block that needs no work while the target stays (0: some work is needed): both
        buffers hold the target that far, both smoothers are on it and no modulation point waits. */
    int restsFor = 0;
    void updateRest() noexcept;

    static void fill (std::vector<float>& buffer, Constant& holds, float value, int numSamples) noexcept;

    /** True, with nothing left to do for the block, when the buffer holds its value throughout and
        nothing moves it. */
    bool restsThrough (int runState, int numSamples) noexcept;
    /** Renders the target values, and the smoothed ones when they rest; false when no glide is left
        to compute (or nothing to render). */
    bool renderTarget (int runState, int numSamples) noexcept;
    /** Smooths the targets of up to glideGroupSize buffers side by side. */
    static constexpr int glideGroupSize = 4;
    static void glide (ModulationParameter* const* buffers, int count, int numSamples) noexcept;
    /** Settles the smoothers, publishes the display value and drops the block's points. */
    void finishBlock (int numSamples) noexcept;

    // Modulation points of the current block, one slot per sample; NaN = none.
    std::vector<float> pointValues;
    int firstPoint = -1, lastPoint = -1;

    const juce::String* displayLabel;
    std::atomic<float> displayValue;

    JUCE_DECLARE_NON_COPYABLE (ModulationParameter)
};

} // namespace quarn
