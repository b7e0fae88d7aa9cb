#pragma once

#include "effects/FirResampler.h"

#include <vector>

namespace quarn
{

/** Ring modulator: the input, up-sampled by two, is multiplied by a sine carrier of amplitude 0.75
    and sampled down again, so the sum and difference tones above the host's Nyquist frequency do
    not fold back. */
class RingModulator
{
public:
    static constexpr int maxBlock = 8192;

    RingModulator();

    /** Off the audio thread: designs both resamplers for the rate. The carrier phase and the resampler
        histories stay. */
    void prepare (float rate);

    /** frequency is the carrier in Hz per sample (1 to 10000). The right channel runs when both of
        its pointers exist. */
    void process (const float* inputL, const float* inputR, const float* frequency, float* outputL, float* outputR,
                  int numSamples) noexcept;

private:
    void processChunk (const float* inputL, const float* inputR, const float* frequency, float* outputL, float* outputR,
                       int numSamples) noexcept;

    float oscSin = 0.0f, oscCos = 0.75f;
    float oscStep = 0.0f;
    FirResampler resamplerL, resamplerR;
    int factor = 2;
    float inverseFactor = 0.5f;
    std::vector<float> upL, upR, carrier;
};

} // namespace quarn
