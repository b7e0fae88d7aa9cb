/*
 * Runs a stereo modulated feedback delay in which each channel mixes a plain delay line with a
 * second line whose delay a quadrature oscillator moves by up to the modulation depth, with
 * opposite signs on the two channels. prepare sizes all four lines and sets the oscillator step,
 * and it releases every buffer if any line fails. process advances the oscillator and then steps
 * each line once per sample through stepLine.
 */
#include "effects/ModDelay.h"

#include "effects/FeedbackLimit.h"
#include "effects/dsp/CubicReadBehind.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

namespace
{
/** One sample of a feedback line: the delay is at least one sample, so the loop never closes on
    the sample it is writing. */
float stepLine (DelayLine& line, float input, float feedback, float delaySeconds) noexcept
{
    line.write (limitFeedback (feedback * line.lastOutput) + input);
    double d = (double)delaySeconds * (double)line.sampleRate;
    // A NaN or infinite delay reads one sample back. For example, 0 s at 48000 Hz gives d = 0,
    // which is raised to 1.
    d = std::isfinite (d) ? std::max (d, 1.0) : 1.0;
    line.lastOutput = line.isPrepared() && withinCubicBehind (d, line.length)
                          ? readCubicBehind (line.buffer.get(), line.length, line.writeIndex, d)
                          : line.read (d);
    line.advance();
    return line.lastOutput;
}
} // namespace

ModDelay::ModDelay() noexcept : lineL (maxSeconds), lineR (maxSeconds), lineLMod (maxSeconds), lineRMod (maxSeconds) {}

bool ModDelay::prepare (float sampleRate)
{
    for (auto* line : { &lineL, &lineR, &lineLMod, &lineRMod })
    {
        line->prepare (sampleRate);
        line->lastOutput = 0.0f;
    }

    // This is half the angle per sample, because process rotates twice per sample. The two
    // rotations together advance 2π·oscillatorHz/rate per sample. A rate that is not positive or
    // not finite freezes the oscillator.
    oscStep = (sampleRate > 0.0f && std::isfinite (sampleRate)) ? 3.14159265f / sampleRate : 0.0f;

    if (isReady())
        return true;

    for (auto* line : { &lineL, &lineR, &lineLMod, &lineRMod })
        line->buffer.reset();
    return false;
}

bool ModDelay::isReady() const noexcept
{
    return lineL.isPrepared() && lineR.isPrepared() && lineLMod.isPrepared() && lineRMod.isPrepared();
}

void ModDelay::process (const float* inputL, const float* inputR, const float* delay, const float* feedback,
                        const float* modulation, float* outputL, float* outputR, int numSamples) noexcept
{
    const bool stereo = inputR != nullptr && outputR != nullptr;
    const float k = oscStep * oscillatorHz;

    for (int i = 0; i < numSamples; ++i)
    {
        // Two coupled sine-cosine steps of angle k; at 48 kHz k ≈ 1.54e-4. The amplitude stays
        // near the depth oscCos starts with.
        oscSin += k * oscCos;
        oscCos -= k * oscSin;
        oscSin += k * oscCos;
        oscCos -= k * oscSin;

        const float m = modulation[i] * oscSin;
        const float d = delay[i], f = feedback[i];

        outputL[i] = 0.5f * (stepLine (lineL, inputL[i], f, d) + stepLine (lineLMod, inputL[i], f, d + m));
        if (stereo)
            outputR[i] = 0.5f * (stepLine (lineR, inputR[i], f, d) + stepLine (lineRMod, inputR[i], f, d - m));
    }

    // A non-finite oscillator restarts from its initial phase and depth.
    if (!std::isfinite (oscSin) || !std::isfinite (oscCos))
    {
        oscSin = 0.0f;
        oscCos = modulationDepthSeconds;
    }
}

} // namespace quarn
