#pragma once

#include "effects/GateEnvelope.h"

#include <vector>

namespace quarn
{

/** The DECIMATOR's state: the hold counter, the held samples and one gate per channel. */
class Decimator
{
public:
    static constexpr int maxBlock = 8192;

    Decimator();

    /** Off the audio thread: sets the rate and prepares both gates (instant attack, 0.25 s hold, 0.25 s
        release, threshold 0.001). The counter, held samples and gate states stay. */
    void prepare (float rate);

    /** Holds a new input sample every sampleRate / rate samples and quantises it to 2^bits levels,
        gated by the input's envelope. rateHz and bits are per sample (100 to 22000 Hz, 1 to 12 bits,
        not rounded). The right channel runs when both of its pointers exist. */
    void process (const float* left, const float* right, const float* rateHz, const float* bits, float* wetL,
                  float* wetR, int numSamples) noexcept;

    float counter = 0.0f;
    float heldL = 0.0f, heldR = 0.0f;
    float sampleRate = 44100.0f;
    float rateRatio = 1.0f; ///< sampleRate / 44100; the hold itself depends only on sampleRate / rate
    GateEnvelope gateL, gateR;

private:
    void processChunk (const float* left, const float* right, const float* rateHz, const float* bits, float* wetL,
                       float* wetR, int numSamples) noexcept;

    std::vector<float> gateBufferL, gateBufferR;
    float lastBits = -1.0f, levels = 2.0f, inverseLevels = 0.5f;
};

} // namespace quarn
