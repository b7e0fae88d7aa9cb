/*
 * Raises or lowers the sample rate by an integer factor through one shared 32-tap low-pass. design
 * fills the taps and the down gain, and must run before either direction. upsample and downsample
 * cut their calls into pieces the work buffers hold. Each direction carries the last 31 values
 * over in its own line, so the two keep separate histories and blocks join without a seam.
 */
#include "effects/FirResampler.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

FirResampler::FirResampler()
    : upLine ((size_t)(historyLength + maxBlock), 0.0f), downLine ((size_t)(historyLength + maxUpsampled), 0.0f),
      sums ((size_t)maxBlock, 0.0f)
{
}

void FirResampler::design (float rate)
{
    sampleRate = rate;
    factor = std::clamp (factor, 1, tapCount);

    constexpr float pi = 3.14159265358979f;
    // Cutoff as a fraction of the up-sampled rate: factor 4 at 44100 Hz gives 20000 / 176400,
    // about 0.113.
    const float fc = 20000.0f / ((float)factor * rate);
    for (int i = 0; i <= tapCount; ++i)
    {
        // A Blackman window over 33 points centred on i = 16; the filters read only the first 32
        // taps.
        const float w =
            0.42f - 0.5f * std::cos (2.0f * pi * (float)i / 32.0f) + 0.08f * std::cos (4.0f * pi * (float)i / 32.0f);
        const int m = i - 16;
        const float h = m == 0 ? 2.0f * fc : std::sin (2.0f * pi * fc * (float)m) / (pi * (float)m);
        coefficients[i] = h * w;
    }

    float sum = 0.0f;
    for (int i = 0; i < tapCount; ++i)
        sum += coefficients[i];
    // Unity gain at 0 Hz for the down direction; a zero or non-finite sum falls back to 1.
    downGain = sum != 0.0f && std::isfinite (sum) ? 1.0f / sum : 1.0f;
}

void FirResampler::upsample (const float* input, int numSamples, float* output) noexcept
{
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int n = std::min (maxBlock, numSamples - start);
        upsamplePiece (input + start, n, output + (size_t)start * (size_t)factor);
    }
}

void FirResampler::downsample (const float* input, int numSamples, float* output) noexcept
{
    // Each piece's input must fit downLine: factor 4 gives pieces of 4096 outputs, which read
    // 16384 values.
    const int piece = std::min (maxBlock, maxUpsampled / factor);
    for (int start = 0; start < numSamples; start += piece)
    {
        const int n = std::min (piece, numSamples - start);
        downsamplePiece (input + (size_t)start * (size_t)factor, n, output + start);
    }
}

void FirResampler::upsamplePiece (const float* input, int n, float* output) noexcept
{
    // output[i L + j] = L x (sum over m of coefficients[m L + j] x input[i - m]).
    const int L = factor;
    const float gain = (float)L;
    float* const x = upLine.data() + historyLength; // x[i] is input[i]; x[-1] the last value before it
    float* const sum = sums.data();
    std::copy (input, input + n, x);

    for (int j = 0; j < L; ++j)
    {
        std::fill (sum, sum + n, 0.0f);
        // Phase j takes every L-th tap from j; x - m reaches at most 31 values back into the
        // history.
        for (int m = 0; m * L + j < tapCount; ++m)
        {
            const float c = coefficients[m * L + j];
            const float* const past = x - m;
            for (int i = 0; i < n; ++i)
                sum[i] += c * past[i];
        }
        for (int i = 0; i < n; ++i)
            output[i * L + j] = gain * sum[i];
    }

    // Keeps the last 31 values of history plus block. When n is under 31 this re-reads older
    // history, and std::copy copes with the overlap because the destination lies before the
    // source.
    std::copy (x + n - historyLength, x + n, upLine.data());
}

void FirResampler::downsamplePiece (const float* input, int n, float* output) noexcept
{
    // output[i] = (sum over k of coefficients[k] x u[i L + L - 1 - k]) x downGain, u being the input.
    const int L = factor;
    float* const u = downLine.data() + historyLength;
    float* const sum = sums.data();
    std::copy (input, input + n * L, u);

    std::fill (sum, sum + n, 0.0f);
    for (int k = 0; k < tapCount; ++k)
    {
        const float c = coefficients[k];
        const float* const tap = u + (L - 1 - k);
        for (int i = 0; i < n; ++i)
            sum[i] += c * tap[i * L];
    }
    for (int i = 0; i < n; ++i)
        output[i] = sum[i] * downGain;

    std::copy (u + n * L - historyLength, u + n * L, downLine.data());
}

} // namespace quarn
