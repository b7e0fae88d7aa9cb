#pragma once

#include "effects/FeedbackLimit.h"
#include "effects/dsp/DelayLine.h"
#include "effects/dsp/Lfo.h"

#include <array>

namespace quarn
{

/** FLANGER: a 1 to 11 ms delay swept by a sine LFO, the same on both sides, with feedback of either
    sign through a gentle 20 Hz high-pass. */
class Flanger
{
public:
    static constexpr float maxSeconds = 0.05f;
    static constexpr float feedbackScale = 0.98f;

    struct Line
    {
        DelayLine delay{ maxSeconds };
        float dcCoefficient = 0.0f;
        float dcState = 0.0f;
        float dcSampleRate = 44100.0f;
    };

    /** Off the audio thread: sizes and clears both lines and sets the feedback high-pass and the LFO for
        the rate. Returns false (and the flanger is not ready) when allocation fails. */
    bool prepare (float sampleRate);

    bool isReady() const noexcept { return lineL.delay.isPrepared() && lineR.delay.isPrepared(); }

    /** range 0 to 1, rate in Hz, feedback -1 to 1, each per sample. The right channel is processed
        only when both inputR and outputR are given. */
    void process (const float* inputL, const float* inputR, const float* range, const float* rate,
                  const float* feedback, float* outputL, float* outputR, int numSamples) noexcept;

    Line lineL, lineR;
    Lfo lfo;

private:
    static void runLine (Line& line, const float* input, const float* delaySeconds, const float* feedback,
                         float* output, int numSamples) noexcept;

    std::array<float, kernelBlockSize> delayCurve{};
};

} // namespace quarn
