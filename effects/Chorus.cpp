#include "effects/Chorus.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

Chorus::Chorus() noexcept
{
    for (auto* lines : { &voiceLinesL, &voiceLinesR })
        for (auto& line : *lines)
            line.maxSeconds = 1.0f;
}

bool Chorus::prepare (float sampleRate)
{
    for (auto* lines : { &voiceLinesL, &voiceLinesR })
        for (auto& line : *lines)
        {
            line.prepare (sampleRate);
            line.lastOutput = 0.0f;
        }

    for (auto& lfo : voiceLfos)
        lfo.prepare (sampleRate);

    if (isReady())
        return true;

    for (auto* lines : { &voiceLinesL, &voiceLinesR })
        for (auto& line : *lines)
            line.buffer.reset();
    return false;
}

bool Chorus::isReady() const noexcept
{
    for (const auto* lines : { &voiceLinesL, &voiceLinesR })
        for (const auto& line : *lines)
            if (!line.isPrepared())
                return false;
    return true;
}

void Chorus::runLine (DelayLine& line, const float* input, const float* delaySeconds, float* output,
                      int numSamples) noexcept
{
    const double rate = (double)line.sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        line.write (input[i] + limitFeedback (lineFeedback * line.lastOutput));
        const double d = (double)delaySeconds[i] * rate;
        line.lastOutput = line.read (d > 0.0 ? d : 0.0);
        line.advance();
        output[i] += line.lastOutput;
    }
}

void Chorus::processBlock (const float* inputL, const float* inputR, const float* rate, const float* depth, int voices,
                           float* outputL, float* outputR, int numSamples) noexcept
{
    const bool stereo = inputR != nullptr && outputR != nullptr;

    std::fill (outputL, outputL + numSamples, 0.0f);
    if (stereo)
        std::fill (outputR, outputR + numSamples, 0.0f);

    for (int v = 0; v < voices; ++v)
    {
        auto& lfo = voiceLfos[(size_t)v];
        lfo.phaseOffset = (float)v * (1.0f / (float)voices);
        lfo.process (rate, modulation.data(), numSamples);

        for (int i = 0; i < numSamples; ++i)
            modulation[(size_t)i] *= depth[i] * sweepSeconds;

        for (int i = 0; i < numSamples; ++i)
            delay[(size_t)i] = modulation[(size_t)i] + centreSecondsL;
        runLine (voiceLinesL[(size_t)v], inputL, delay.data(), outputL, numSamples);

        if (stereo)
        {
            for (int i = 0; i < numSamples; ++i)
                delay[(size_t)i] = modulation[(size_t)i] + centreSecondsR;
            runLine (voiceLinesR[(size_t)v], inputR, delay.data(), outputR, numSamples);
        }
    }
}

void Chorus::process (const float* inputL, const float* inputR, const float* rate, const float* depth, int voices,
                      float* outputL, float* outputR, int numSamples) noexcept
{
    voices = std::clamp (voices, 1, maxVoices);
    const bool stereo = inputR != nullptr && outputR != nullptr;

    for (int start = 0; start < numSamples; start += kernelBlockSize)
    {
        const int count = std::min (kernelBlockSize, numSamples - start);
        processBlock (inputL + start, stereo ? inputR + start : nullptr, rate + start, depth + start, voices,
                      outputL + start, stereo ? outputR + start : nullptr, count);
    }
}

} // namespace quarn
