/*
 * Sweeps a short delay with an LFO and feeds each line's output back into itself. prepare must
 * succeed first, as it sizes the lines and sets the feedback high-pass. process then turns the LFO
 * into one delay curve per kernel block and runs both lines over that same curve.
 */
#include "effects/Flanger.h"

#include "effects/dsp/CubicReadBehind.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

bool Flanger::prepare (float sampleRate)
{
    const bool valid = sampleRate > 0.0f && std::isfinite (sampleRate);

    for (auto* line : { &lineL, &lineR })
    {
        line->delay.prepare (sampleRate);
        line->dcSampleRate = sampleRate;
        // A one-pole smoother at 20 Hz whose state is taken from the feedback: 44100 Hz gives
        // about 0.00285. A bad rate gives 0, so the state no longer moves.
        line->dcCoefficient = valid ? 1.0f - std::exp (-2.0f * 3.14159265f * 20.0f / sampleRate) : 0.0f;
    }

    lfo.prepare (sampleRate);

    if (isReady())
        return true;

    // Frees both buffers so that neither line keeps one when the pair is not ready.
    lineL.delay.buffer.reset();
    lineR.delay.buffer.reset();
    return false;
}

void Flanger::runLine (Line& line, const float* input, const float* delaySeconds, const float* feedback, float* output,
                       int numSamples) noexcept
{
    auto& delay = line.delay;
    const double rate = (double)delay.sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        // The input is written before the read and the feedback is added to that same slot
        // afterwards, so a later read sees input plus feedback.
        delay.write (input[i]);
        const double d = (double)delaySeconds[i] * rate;
        const float y = delay.isPrepared() && withinCubicBehind (d, delay.length)
                            ? readCubicBehind (delay.buffer.get(), delay.length, delay.writeIndex, d)
                            : delay.read (d);
        line.dcState += (y - line.dcState) * line.dcCoefficient;
        delay.addToWritten (limitFeedback ((y - line.dcState) * feedbackScale * feedback[i]));
        delay.advance();
        output[i] = y;
    }

    if (!std::isfinite (line.dcState))
        line.dcState = 0.0f;
}

void Flanger::process (const float* inputL, const float* inputR, const float* range, const float* rate,
                       const float* feedback, float* outputL, float* outputR, int numSamples) noexcept
{
    const bool stereo = inputR != nullptr && outputR != nullptr;

    forEachKernelBlock (numSamples,
                        [&] (int start, int n)
                        {
                            auto* curve = delayCurve.data();

                            lfo.process (rate + start, curve, n);
                            for (int i = 0; i < n; ++i)
                                curve[i] = (curve[i] * 0.5f + 0.5f) * 0.01f * range[start + i] + 0.001f;

                            runLine (lineL, inputL + start, curve, feedback + start, outputL + start, n);
                            if (stereo)
                                runLine (lineR, inputR + start, curve, feedback + start, outputR + start, n);
                        });
}

} // namespace quarn
