#pragma once

#include <array>
#include <memory>

namespace quarn
{

/** The feedback-delay-network reverb of REV SMALL, REV MEDIUM and REV LARGE (sizes 3, 5 and 7).

    Each channel runs a pre-delay feeding eight delay lines that are mixed back into their inputs through
    an 8 x 8 Hadamard matrix, with a damping filter on line 0. The right channel's lines are 1 ms longer
    than the left ones. Both channels share one delay modulation (2 Hz, 0.125 ms deep, added to the even
    lines and taken from the odd ones).

    The block runs in chunks shorter than every line's delay, so that all the reads of a chunk come before
    its writes: each line is read, and then written, as one run of samples. */
class Reverb
{
public:
    static constexpr int numLines = 8;
    static constexpr int maxChunk = 128;
    static constexpr int largestSize = 7;

    /** The lines are sized for rooms up to maxSize (3, 5 or 7); a larger size asked of process() is held
        at maxSize. */
    explicit Reverb (int maxSize = largestSize);
    ~Reverb();

    /** Off the audio thread: sizes and clears the pre-delays and the lines for the rate. Returns false when
        the memory could not be had; the reverb then outputs silence. */
    bool prepare (float rate);

    /** preDelaySeconds (0 to 0.25) and damping (-1 to 1) hold for the block; decay (0 to 1) is per
        sample; size is 3, 5 or 7. The right channel runs when both of its pointers exist. */
    void process (const float* inputL, const float* inputR, float preDelaySeconds, int size, const float* decay,
                  float damping, float* outputL, float* outputR, int numSamples) noexcept;

private:
    struct Chunk;

    /** One delay line's ring: `length` samples, followed by a copy of its first `mirrorSamples` samples so
        that a run of reads never wraps. */
    struct Ring
    {
        float* data = nullptr;
        int length = 0;
    };

    static constexpr int mirrorSamples = maxChunk + 8;

    void updateForBlock (int size, float damping, float preDelaySeconds) noexcept;

    int maxSize = largestSize;
    float sampleRate = 44100.0f;
    bool prepared = false;

    std::unique_ptr<float[]> memory;
    std::array<std::array<Ring, numLines>, 2> rings{};
    std::array<float*, 2> preDelayRings{};
    int preDelayLength = 0, preDelayMax = 0, preDelaySamples = 0;
    std::array<int, 2> preDelayWrite{};
    std::array<std::array<int, numLines>, 2> ringWrite{};

    // Per block: each line's delay in samples as a whole part and a fraction, and the chunk length.
    std::array<std::array<long long, numLines>, 2> delayWhole{};
    std::array<std::array<float, numLines>, 2> delayFraction{};
    int chunkLength = 0;

    float lowpassCoefficient = 1.0f, highpassCoefficient = 0.0f;
    std::array<float, 2> lowpassState{}, highpassState{};

    /// The previous sample's line outputs (line 0's after the damping), per channel.
    std::array<std::array<float, numLines>, 2> feedback{};

    // The delay modulation's oscillator. It runs a chunk ahead of the lines: pendingModulation holds the
    // values made for the next block (pendingCount of them from pendingFrom), which began where the
    // oscillator stood at pendingSin, pendingCos.
    float oscSin = 0.0f, oscCos = 0.000125f;
    float oscStep = 0.0f;
    std::array<float, maxChunk> pendingModulation{};
    int pendingFrom = 0, pendingCount = 0;
    float pendingSin = 0.0f, pendingCos = 0.0f;
};

} // namespace quarn
