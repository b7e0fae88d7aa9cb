#include "effects/FirResampler.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

void FirResampler::design (float rate)
{
    sampleRate = rate;
    factor = std::clamp (factor, 1, tapCount);

    constexpr float pi = 3.14159265358979f;
    const float fc = 20000.0f / ((float)factor * rate);
    for (int i = 0; i <= tapCount; ++i)
    {
        const float w =
            0.42f - 0.5f * std::cos (2.0f * pi * (float)i / 32.0f) + 0.08f * std::cos (4.0f * pi * (float)i / 32.0f);
        const int m = i - 16;
        const float h = m == 0 ? 2.0f * fc : std::sin (2.0f * pi * fc * (float)m) / (pi * (float)m);
        coefficients[i] = h * w;
    }

    float sum = 0.0f;
    for (int i = 0; i < tapCount; ++i)
        sum += coefficients[i];
    downGain = sum != 0.0f && std::isfinite (sum) ? 1.0f / sum : 1.0f;
}

void FirResampler::upsample (const float* input, int numSamples, float* output) noexcept
{
    const int L = factor;
    const float gain = (float)L;

    for (int i = 0; i < numSamples; ++i)
    {
        push (upHistory, upWriteIndex, input[i]);
        const float* past = upHistory + upWriteIndex; // past[m] = input[i - m]

        for (int j = 0; j < L; ++j)
        {
            float sum = 0.0f;
            for (int m = 0; m * L + j < tapCount; ++m)
                sum += coefficients[m * L + j] * past[m];
            output[i * L + j] = gain * sum;
        }
    }
}

void FirResampler::downsample (const float* input, int numSamples, float* output) noexcept
{
    const int L = factor;

    for (int i = 0; i < numSamples; ++i)
    {
        for (int j = 0; j < L; ++j)
            push (downHistory, downWriteIndex, input[i * L + j]);

        const float* past = downHistory + downWriteIndex; // past[k] = k values before the newest
        float sum = 0.0f;
        for (int k = 0; k < tapCount; ++k)
            sum += coefficients[k] * past[k];
        output[i] = sum * downGain;
    }
}

} // namespace quarn
