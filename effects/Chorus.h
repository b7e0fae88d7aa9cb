#pragma once

#include "effects/FeedbackLimit.h"
#include "effects/dsp/DelayLine.h"
#include "effects/dsp/Lfo.h"

#include <array>

namespace quarn
{

/** CHORUS: one to six short modulated delay voices per side, their sine LFOs spread evenly in phase,
    each voice line with a fixed internal feedback of 0.3, summed without scaling. */
class Chorus
{
public:
    static constexpr int maxVoices = 6;
    static constexpr float lineFeedback = 0.3f;
    static constexpr float sweepSeconds = 0.005f;
    static constexpr float centreSecondsL = 0.006f;
    static constexpr float centreSecondsR = 0.0065f;
    /** The span of each voice line: the longest delay a depth of 1 reaches, with a millisecond to spare. */
    static constexpr float lineSeconds = centreSecondsR + sweepSeconds + 0.001f;

    Chorus() noexcept;

    /** Off the audio thread: sizes and clears the voice lines and gives the LFOs the rate. Returns false
        (and the chorus is not ready) when allocation fails. */
    bool prepare (float sampleRate);

    bool isReady() const noexcept;

    /** rate in Hz and depth 0 to 1 per sample, voices 1 to 6 for the block. The right channel is
        processed only when both inputR and outputR are given. */
    void process (const float* inputL, const float* inputR, const float* rate, const float* depth, int voices,
                  float* outputL, float* outputR, int numSamples) noexcept;

    std::array<DelayLine, maxVoices> voiceLinesL, voiceLinesR;
    std::array<Lfo, maxVoices> voiceLfos;

private:
    void processBlock (const float* inputL, const float* inputR, const float* rate, const float* depth, int voices,
                       float* outputL, float* outputR, int numSamples) noexcept;
    static void runLine (DelayLine& line, const float* input, const float* delaySeconds, float* output,
                         int numSamples) noexcept;
    void renderLfo (const Lfo& lfo, int numSamples) noexcept;

    std::array<float, kernelBlockSize> modulation{}, delay{}, phases{};
};

} // namespace quarn
