#include "reference/ReverbReference.h"

#include "effects/dsp/CubicReadBehind.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace quarn::reference
{

namespace
{
constexpr float twoPi = 6.28318530717958647692f;

// The primes from 2 upwards, in seconds (ms / 1000): line k of size s is prime (3 + s k) ms long.
constexpr int primeCount = 53;
constexpr float primeSeconds[primeCount] = {
    0.002f, 0.003f, 0.005f, 0.007f, 0.011f, 0.013f, 0.017f, 0.019f, 0.023f, 0.029f, 0.031f, 0.037f, 0.041f, 0.043f,
    0.047f, 0.053f, 0.059f, 0.061f, 0.067f, 0.071f, 0.073f, 0.079f, 0.083f, 0.089f, 0.097f, 0.101f, 0.103f, 0.107f,
    0.109f, 0.113f, 0.127f, 0.131f, 0.137f, 0.139f, 0.149f, 0.151f, 0.157f, 0.163f, 0.167f, 0.173f, 0.179f, 0.181f,
    0.191f, 0.193f, 0.197f, 0.199f, 0.211f, 0.223f, 0.227f, 0.229f, 0.233f, 0.239f, 0.241f,
};

constexpr float loopNormalisation = 0.3535f; // about 1 / sqrt (8)

// The delay modulation's peak is 0.000125 s; a modulation that ran away is held below the 0.00013 s of
// room the line delays keep at both ends.
constexpr float maxModulation = 0.000129f;

/** In-place fast Walsh-Hadamard transform of eight values: out[k] = sum of H[k][j] in[j] with
    H[k][j] = -1 when k AND j has an odd number of set bits (Sylvester's order). */
inline void hadamard8 (float* v) noexcept
{
    const float a0 = v[0] + v[1], a1 = v[0] - v[1], a2 = v[2] + v[3], a3 = v[2] - v[3];
    const float a4 = v[4] + v[5], a5 = v[4] - v[5], a6 = v[6] + v[7], a7 = v[6] - v[7];
    const float b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
    const float b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
    v[0] = b0 + b4;
    v[1] = b1 + b5;
    v[2] = b2 + b6;
    v[3] = b3 + b7;
    v[4] = b0 - b4;
    v[5] = b1 - b5;
    v[6] = b2 - b6;
    v[7] = b3 - b7;
}

float onePoleCoefficient (float cutoff, float rate) noexcept { return 1.0f - std::exp (-twoPi * cutoff / rate); }
} // namespace

//==============================================================================
bool ReverbChannel::prepare (float rate)
{
    sampleRate = rate;
    prepared = false;

    if (!preDelay.prepare (rate))
        return false;

    bool linesReady = true;
    for (auto& line : lines)
    {
        line.maxSeconds = 1.0f;
        line.prepare (rate);
        linesReady = linesReady && line.isPrepared();
    }

    if (!linesReady)
        return false;

    lowpassSampleRate = highpassSampleRate = rate;
    lowpassCoefficient = highpassCoefficient = onePoleCoefficient (20000.0f, rate);
    prepared = true;
    return true;
}

void ReverbChannel::process (const float* input, float preDelaySeconds, int size, const float* decayGain, float damping,
                             const float* modulation, float offsetSeconds, float* output, int numSamples) noexcept
{
    if (!isPrepared())
    {
        std::fill (output, output + numSamples, 0.0f);
        return;
    }

    // Damping: -1 closes the low-pass to 20 Hz, 0 opens both filters, +1 raises the high-pass to 2 kHz.
    if (!std::isfinite (damping))
        damping = 0.0f;
    const float t = std::min (damping + 1.0f, 1.0f);
    const float u = std::max (damping, 0.0f);
    const float lowpassCutoff = std::clamp (20.0f + 19980.0f * t * t, 20.0f, 20000.0f);
    const float highpassCutoff = std::clamp (20.0f + 1980.0f * u * u, 20.0f, 20000.0f);
    lowpassCoefficient = onePoleCoefficient (lowpassCutoff, lowpassSampleRate);
    highpassCoefficient = onePoleCoefficient (highpassCutoff, highpassSampleRate);

    if (!std::isfinite (preDelaySeconds))
        preDelaySeconds = 0.0f;
    preDelay.setDelay ((int)(std::min (preDelaySeconds, 0.5f) * sampleRate));

    size = std::clamp (size, 0, (primeCount - 4) / (numLines - 1));
    double baseDelay[numLines];
    for (int k = 0; k < numLines; ++k)
        baseDelay[k] = (double)offsetSeconds + (double)primeSeconds[3 + size * k];

    // Every line delay stays inside 2 samples .. the line's maximum, where the unchecked read is exact.
    const double rate = sampleRate;
    const double shortest = 2.0 / rate + 0.00013;
    const double longest = std::max (shortest, (double)lines[0].maxDelaySamples() / rate - 0.00013);
    for (int k = 0; k < numLines; ++k)
        baseDelay[k] = std::clamp (baseDelay[k], shortest, longest);

    // The eight lines were prepared together and advance together, so they share one length and one
    // write position.
    const int length = lines[0].length;
    int writeIndex = lines[0].writeIndex;
    float* rings[numLines];
    for (int k = 0; k < numLines; ++k)
        rings[k] = lines[(size_t)k].buffer.get();

    float feedback[numLines];
    for (int k = 0; k < numLines; ++k)
        feedback[k] = feedbackVector[(size_t)k];

    // Every read reaches at least `nearest` samples back. While that is more than a chunk plus the
    // cubic's two newer points, no read of a chunk sees a sample written in the same chunk: the reads
    // of a whole chunk run first, line by line, and the writes follow sample by sample. With shorter
    // delays each sample writes before it reads.
    float largestModulation = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        largestModulation = std::max (largestModulation, std::abs (modulation[i]));
    double shortestBase = baseDelay[0];
    for (int k = 1; k < numLines; ++k)
        shortestBase = std::min (shortestBase, baseDelay[k]);
    const double nearest = (shortestBase - (double)largestModulation) * rate;
    const int chunk = std::isfinite (nearest) ? (int)std::clamp (nearest - 4.0, 0.0, (double)maxChunk) : 0;

    // Reads count samples of line outputs from chunkStart, whose write position is chunkWrite.
    float reads[numLines][maxChunk];
    const auto readLines = [&] (int chunkStart, int chunkWrite, int count)
    {
        double delays[maxChunk];
        for (int k = 0; k < numLines; ++k)
        {
            const double base = baseDelay[k];
            const float* mod = modulation + chunkStart;
            // Even lines read at their base delay plus the modulation, odd lines minus it.
            if ((k & 1) == 0)
                for (int j = 0; j < count; ++j)
                    delays[j] = (base + (double)mod[j]) * rate;
            else
                for (int j = 0; j < count; ++j)
                    delays[j] = (base - (double)mod[j]) * rate;
            readCubicBehindRun (rings[k], length, chunkWrite, delays, reads[k], count);
        }
    };

    // Writes sample i into the lines from the previous sample's outputs.
    const auto writeLines = [&] (int i)
    {
        const float p = preDelay.writeAndRead (input[i]);

        float mixed[numLines];
        for (int k = 0; k < numLines; ++k)
            mixed[k] = feedback[k];
        hadamard8 (mixed);

        const float gain = decayGain[i];
        for (int k = 0; k < numLines; ++k)
            rings[k][writeIndex] = mixed[k] * gain + p;
    };

    // Damps line 0's read j and makes the reads of sample i the next feedback.
    const auto finishSample = [&] (int i, int j)
    {
        const float y = reads[0][j];
        highpassState += (y - highpassState) * highpassCoefficient;
        lowpassState += ((y - highpassState) - lowpassState) * lowpassCoefficient;

        feedback[0] = lowpassState;
        for (int k = 1; k < numLines; ++k)
            feedback[k] = reads[k][j];
        output[i] = lowpassState * loopNormalisation;
        if (++writeIndex >= length)
            writeIndex = 0;
    };

    for (int start = 0; start < numSamples;)
    {
        if (chunk > 0)
        {
            const int count = std::min (chunk, numSamples - start);
            readLines (start, writeIndex, count);
            for (int j = 0; j < count; ++j)
            {
                writeLines (start + j);
                finishSample (start + j, j);
            }
            start += count;
        }
        else
        {
            writeLines (start);
            readLines (start, writeIndex, 1);
            finishSample (start, 0);
            ++start;
        }
    }

    for (int k = 0; k < numLines; ++k)
    {
        lines[(size_t)k].writeIndex = writeIndex;
        feedbackVector[(size_t)k] = feedback[k];
        if (numSamples > 0)
            lineOutputs[(size_t)k] = feedback[k]; // line 0's after the damping
    }
}

//==============================================================================
Reverb::Reverb() : decayGain ((size_t)maxBlock, 0.0f), modulation ((size_t)maxBlock, 0.0f) {}

bool Reverb::prepare (float rate)
{
    const bool left = channelL.prepare (rate);
    const bool right = channelR.prepare (rate);
    oscStep = rate > 0.0f ? 3.14159265358979f / rate : 0.0f;
    return left && right;
}

void Reverb::process (const float* inputL, const float* inputR, float preDelaySeconds, int size, const float* decay,
                      float damping, float* outputL, float* outputR, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int n = std::min (maxBlock, numSamples - start);
        processChunk (inputL + start, inputR != nullptr ? inputR + start : nullptr, preDelaySeconds, size,
                      decay + start, damping, outputL + start, outputR != nullptr ? outputR + start : nullptr, n);
    }
}

void Reverb::processChunk (const float* inputL, const float* inputR, float preDelaySeconds, int size,
                           const float* decay, float damping, float* outputL, float* outputR, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float d = std::isfinite (decay[i]) ? std::clamp (decay[i], 0.0f, 1.0f) : 0.0f;
        const float r = 1.0f - d;
        decayGain[(size_t)i] = (1.0f - r * r * r) * loopNormalisation;
    }

    const float k = 2.0f * oscStep;
    for (int i = 0; i < numSamples; ++i)
    {
        for (int step = 0; step < 2; ++step)
        {
            oscSin += k * oscCos;
            oscCos -= k * oscSin;
        }
        // The oscillator stays within its depth at every usable rate; should it ever run away (at a rate of a
        // few hertz) or fail, the line reads still stay inside their lines.
        modulation[(size_t)i] = std::isfinite (oscSin) ? std::clamp (oscSin, -maxModulation, maxModulation) : 0.0f;
    }

    channelL.process (inputL, preDelaySeconds, size, decayGain.data(), damping, modulation.data(), 0.0f, outputL,
                      numSamples);
    if (inputR != nullptr && outputR != nullptr)
        channelR.process (inputR, preDelaySeconds, size, decayGain.data(), damping, modulation.data(), 0.001f, outputR,
                          numSamples);
}

} // namespace quarn::reference
