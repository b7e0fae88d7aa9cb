#pragma once

#include "effects/dsp/DelayLine.h"

namespace quarn
{

/** MOD DELAY: on each side a plain feedback delay and a second one whose delay a slow quadrature
    oscillator moves by up to 2 ms (in opposite directions on the two sides), mixed half and half. */
class ModDelay
{
public:
    ModDelay() noexcept;

    /** Off the audio thread: sizes and clears the four 16 s lines for the rate. Returns false (and the
        delay is not ready) when allocation fails. */
    bool prepare (float sampleRate);

    bool isReady() const noexcept;

    /** delay in seconds, feedback and modulation 0 to 1, one value per sample. The right channel is
        processed only when both inputR and outputR are given. */
    void process (const float* inputL, const float* inputR, const float* delay, const float* feedback,
                  const float* modulation, float* outputL, float* outputR, int numSamples) noexcept;

    static constexpr float maxSeconds = 16.0f;
    static constexpr float oscillatorHz = 2.3456789f;
    static constexpr float modulationDepthSeconds = 0.002f;

    DelayLine lineL, lineR, lineLMod, lineRMod;
    float oscSin = 0.0f;
    float oscCos = modulationDepthSeconds;
    float oscStep = 0.0f;
};

} // namespace quarn
