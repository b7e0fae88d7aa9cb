#pragma once

#include "effects/dsp/DelayLine.h"
#include "effects/dsp/WholeSampleDelay.h"

#include <array>
#include <vector>

namespace quarn::reference
{

/** One channel of the reverb: a pre-delay feeding eight delay lines that are mixed back into their
    inputs through an 8 x 8 Hadamard matrix, with a damping filter on line 0. */
class ReverbChannel
{
public:
    static constexpr int numLines = 8;
    static constexpr int maxChunk = 128;

    /** Message thread: sizes and clears the pre-delay and the lines for the rate. Returns false when
        an allocation failed; the channel then outputs silence. */
    bool prepare (float rate);

    bool isPrepared() const noexcept { return prepared; }

    /** Processes numSamples samples (at most Reverb::maxBlock). decayGain and modulation hold one
        value per sample; offsetSeconds lengthens every line. */
    void process (const float* input, float preDelaySeconds, int size, const float* decayGain, float damping,
                  const float* modulation, float offsetSeconds, float* output, int numSamples) noexcept;

private:
    WholeSampleDelay preDelay;
    bool prepared = false;
    float sampleRate = 44100.0f;

    std::array<DelayLine, numLines> lines;

    float lowpassCoefficient = 1.0f, lowpassSampleRate = 44100.0f, lowpassState = 0.0f;
    float highpassCoefficient = 0.0f, highpassSampleRate = 44100.0f, highpassState = 0.0f;

    std::array<float, numLines> lineOutputs{};
    std::array<float, numLines> feedbackVector{};
};

/** The feedback-delay-network reverb of REV SMALL, REV MEDIUM and REV LARGE (sizes 3, 5 and 7). The
    right channel's lines are 1 ms longer than the left ones. */
class Reverb
{
public:
    static constexpr int maxBlock = 8192;

    Reverb();

    /** Message thread: prepares both channels. Returns false when an allocation failed. */
    bool prepare (float rate);

    /** preDelaySeconds (0 to 0.25) and damping (-1 to 1) hold for the block; decay (0 to 1) is per
        sample; size is 3, 5 or 7. The right channel runs when both of its pointers exist. */
    void process (const float* inputL, const float* inputR, float preDelaySeconds, int size, const float* decay,
                  float damping, float* outputL, float* outputR, int numSamples) noexcept;

private:
    void processChunk (const float* inputL, const float* inputR, float preDelaySeconds, int size, const float* decay,
                       float damping, float* outputL, float* outputR, int numSamples) noexcept;

    ReverbChannel channelL, channelR;
    float oscSin = 0.0f, oscCos = 0.000125f;
    float oscStep = 0.0f;
    std::vector<float> decayGain, modulation;
};

} // namespace quarn::reference
