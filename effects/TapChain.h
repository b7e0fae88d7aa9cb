#pragma once

#include "effects/FeedbackLimit.h"
#include "effects/dsp/DelayLine.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quarn
{

/** Up to sixteen delay lines per channel in series, in single precision: each tap's echo feeds the
    next tap, all echoes are summed, and the last one re-enters the first line. One pass of the whole
    pattern loses the factor `feedback`. Each tap's lines hold just the longest delay the owner says
    that tap can be asked for. The engine of the bouncing-ball and rain-drop delays. */
class TapChain
{
public:
    static constexpr int maxTaps = 16;
    static constexpr float shortestSeconds = 0.001f, longestSeconds = 8.0f;

    /** Seconds, one value per tap. */
    using TapSeconds = std::array<float, maxTaps>;

    /** Off the audio thread: sizes and clears both lines of every tap k for spans[k] seconds (limited to
        0.001 .. 8 s; a value that is not a number takes 8 s) at the rate. Returns false (and the
        chain is not ready) when allocation fails. */
    bool prepare (float sampleRate, const TapSeconds& spans);

    bool isReady() const noexcept;

    /** The bytes the lines hold. */
    std::size_t lineBytes() const noexcept;

    /** tapDelays holds one buffer of delays in seconds per tap (at least tapCount of them), feedback
        one value per sample. At most kernelBlockSize samples. A delay is limited to 0.001 .. 8 s and to
        its tap's span (a NaN or infinity reads 0.001 s). The right channel is processed only when both
        inputR and outputR are given. restingFrom, when given, holds for each tap the sample from which
        on its delays all have the same value (numSamples when they never rest). */
    void process (const float* inputL, const float* inputR, int tapCount, const float* const* tapDelays,
                  const float* feedback, float* outputL, float* outputR, int numSamples,
                  const int* restingFrom = nullptr) noexcept;

    std::array<DelayLine, maxTaps> tapsL, tapsR;

private:
    static constexpr int chunkSize = 512;

    /** The work of one chunk, built once plainly and once for processors with AVX. */
    struct Chunk;

    void fillTapGains (const float* feedback, int tapCount, int numSamples) noexcept;

    /** Reads the delays of a chunk: whether each tap's delay holds still over it (and the range of a
        moving one), and how many of its samples (at most count) lie below the shortest delay in it. */
    int planChunk (int tapCount, const float* const* tapDelays, const int* restingFrom, int start, int count) noexcept;

    float feedbackL = 0.0f, feedbackR = 0.0f; ///< the last tap's last echo, per channel
    double rate = 44100.0;
    std::array<double, maxTaps> longest{}; ///< each tap's longest delay in samples
    std::array<bool, maxTaps> stillTaps{};
    std::array<std::int32_t, maxTaps> leastBits{}, mostBits{}; ///< a moving tap's limited delays in the chunk
    std::array<float, kernelBlockSize> tapGain{};
    std::array<std::array<float, chunkSize + 1>, 2> feedbackIn{}; ///< per channel: the last echo of the sample before
    std::array<std::array<float, chunkSize>, 2> echoes{};         ///< per channel: a moving tap's echoes
    std::array<float, chunkSize> readSeconds{}, readFractions{};
    std::array<double, chunkSize> readBack{}, readExact{};
    std::array<float, 4 * chunkSize> readPoints{};
};

} // namespace quarn
