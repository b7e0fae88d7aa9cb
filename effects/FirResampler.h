#pragma once

namespace quarn
{

/** Polyphase up- and down-sampler by an integer factor through one 32-tap windowed-sinc low-pass
    at 20 kHz. Both directions keep their history across blocks. */
class FirResampler
{
public:
    static constexpr int tapCount = 32;

    /** Designs the low-pass for the host rate (the cutoff is relative to the up-sampled rate). */
    void design (float sampleRate);

    /** Writes numSamples x factor values: zero-stuffing interpolation with a gain of factor. */
    void upsample (const float* input, int numSamples, float* output) noexcept;

    /** Reads numSamples x factor values and writes numSamples: the low-pass, then every factor-th
        value, with unity gain at 0 Hz. */
    void downsample (const float* input, int numSamples, float* output) noexcept;

    float coefficients[tapCount + 1] = {};
    float sampleRate = 44100.0f;
    int factor = 4;

private:
    // Each history is a ring of tapCount values stored twice, so tapCount consecutive values can be
    // read without wrapping: value k back from the newest is at history[writeIndex + k].
    float upHistory[2 * tapCount] = {};
    float downHistory[2 * tapCount] = {};
    int upWriteIndex = 0, downWriteIndex = 0;
    float downGain = 1.0f;

    static void push (float* history, int& writeIndex, float x) noexcept
    {
        writeIndex = writeIndex == 0 ? tapCount - 1 : writeIndex - 1;
        history[writeIndex] = x;
        history[writeIndex + tapCount] = x;
    }
};

} // namespace quarn
