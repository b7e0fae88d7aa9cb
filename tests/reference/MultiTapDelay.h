#pragma once

#include "effects/FeedbackLimit.h"
#include "effects/dsp/DelayLine.h"

#include <array>
#include <cstdint>

namespace quarn
{

/** Up to sixteen 8 s delay lines per channel in series: each tap's echo feeds the next tap, all
    echoes are summed, and the last one re-enters the first line. One pass of the whole pattern
    loses the factor `feedback`. The double-precision form of TapChain (which the bouncing-ball and
    rain-drop delays run on), kept as the model it is measured against. */
class MultiTapDelay
{
public:
    static constexpr int maxTaps = 16;
    static constexpr float maxSeconds = 8.0f;

    MultiTapDelay() noexcept;

    /** Message thread: sizes and clears all 32 lines for the rate. Returns false (and the delay is
        not ready) when allocation fails. */
    bool prepare (float sampleRate);

    bool isReady() const noexcept;

    /** tapDelays holds one buffer of delays in seconds per tap (at least tapCount of them), feedback
        one value per sample. At most kernelBlockSize samples. The right channel is processed only
        when both inputR and outputR are given. restingFrom, when given, holds for each tap the sample
        from which on its delays all have the same value (numSamples when they never rest); the delay
        then need not look for that itself. */
    void process (const float* inputL, const float* inputR, int tapCount, const float* const* tapDelays,
                  const float* feedback, float* outputL, float* outputR, int numSamples,
                  const int* restingFrom = nullptr) noexcept;

    float feedbackL = 0.0f, feedbackR = 0.0f;
    std::array<DelayLine, maxTaps> tapsL, tapsR;
    std::array<float, maxTaps> tapOutL{}, tapOutR{};
    std::array<float, kernelBlockSize> tapGain{};

private:
    static constexpr int chunkSize = 512;

    /** The work of one chunk, built once plainly and once for processors with AVX. */
    struct Chunk;

    void fillTapGains (const float* feedback, int tapCount, int numSamples) noexcept;

    /** Reads the delays of a chunk: whether each tap's delay holds still over it (and the range of a
        moving one), and how many of its samples (at most count) lie below the shortest delay in it. */
    int planChunk (int tapCount, const float* const* tapDelays, const int* restingFrom, int start, int count) noexcept;

    double rate = 44100.0, longest = 0.0;
    std::array<bool, maxTaps> stillTaps{};
    std::array<std::int32_t, maxTaps> leastBits{}, mostBits{};    ///< a moving tap's limited delays in the chunk
    std::array<std::array<float, chunkSize + 1>, 2> feedbackIn{}; ///< per channel: the last echo of the sample before
    std::array<std::array<std::array<float, chunkSize>, 2>, 2> echoes{}; ///< per channel: two taps' echoes
    std::array<float, chunkSize> readSeconds{};
    std::array<double, chunkSize> readBack{}, readFractions{};
    std::array<float, 4 * chunkSize> readPoints{};
};

} // namespace quarn
