#pragma once

#include "effects/dsp/WholeSampleDelay.h"

#include <vector>

namespace quarn
{

/** Two-head pitch shifter: the heads read a 37 ms circular window at a sweeping delay and are
    crossfaded so that each wraps while it is silent. A feedback path returns the output 37 ms later,
    so every repeat is shifted again; the output never leaves -feedbackLimit .. feedbackLimit. */
class PitchShifter
{
public:
    PitchShifter() = default;

    /** Off the audio thread: allocates and clears the window and the feedback lines and restarts the window
        (write position 0, heads at 37 ms and 18.5 ms). The feedback positions and memories stay.
        Returns false when an allocation failed; process then outputs silence. */
    bool prepare (float rate);

    bool isPrepared() const noexcept { return !pitchBuffer.empty(); }

    /** shift (-2 to 2) and feedback (0 to 1) are per sample. The pitch ratio is 1 + shift for a
        positive shift and 1 + shift / 2 for a negative one. The right channel runs when both of its
        pointers exist. */
    void process (const float* inputL, const float* inputR, const float* shift, const float* feedback, float* outputL,
                  float* outputR, int numSamples) noexcept;

private:
    static constexpr int channelCount = 2;

    float sampleRate = 44100.0f, inverseSampleRate = 1.0f / 44100.0f;
    float bufferSeconds = 1.0f;
    float windowSeconds = 0.037f;
    float windowRate = 27.027027f;
    std::vector<float> pitchBuffer; ///< channelCount floats per frame, interleaved
    int writeIndex = 0;
    int windowLength = 0;
    float headDelay0 = 0.037f, headDelay1 = 0.0185f;
    float feedbackMemory[channelCount] = {};
    WholeSampleDelay feedbackLines[channelCount];
};

} // namespace quarn
