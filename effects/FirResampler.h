#pragma once

#include <vector>

namespace quarn
{

/** Polyphase up- and down-sampler by an integer factor through one 32-tap windowed-sinc low-pass
    at 20 kHz. Both directions keep their history across blocks. */
class FirResampler
{
public:
    static constexpr int tapCount = 32;
    static constexpr int maxBlock = 8192;
    /** The longest up-sampled run handled in one piece. */
    static constexpr int maxUpsampled = 2 * maxBlock;

    /** Allocates the work buffers for blocks of up to maxBlock samples at the host rate. */
    FirResampler();

    /** Designs the low-pass for the host rate (the cutoff is relative to the up-sampled rate). The
        factor must be set first (1 to 32). */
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
    static constexpr int historyLength = tapCount - 1;

    void upsamplePiece (const float* input, int numSamples, float* output) noexcept;
    void downsamplePiece (const float* input, int numSamples, float* output) noexcept;

    // Each line holds the last historyLength values before the block, oldest first, then the block, so
    // every tap reads a run of consecutive values; the filters sum over the taps one output at a time,
    // in tap order, for a whole block at once.
    std::vector<float> upLine, downLine, sums;
    float downGain = 1.0f;
};

} // namespace quarn
