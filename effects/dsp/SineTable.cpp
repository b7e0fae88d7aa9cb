#include "effects/dsp/SineTable.h"

#include <cmath>

namespace quarn
{

SineTable::SineTable() noexcept
{
    for (int i = 0; i < tableSize; ++i)
    {
        const float angle = (float)i * 12.566371f * (1.0f / (float)tableSize);
        sine[i] = std::sin (angle);
        cosine[i] = std::cos (angle);
    }
}

float SineTable::lookup (const float* t, float phi) const noexcept
{
    constexpr float twoPi = 6.2831853f;

    if (!(phi >= 0.0f && phi <= twoPi))
    {
        if (!std::isfinite (phi))
            return t[0];

        phi = std::fmod (phi, twoPi);
        if (phi < 0.0f)
            phi += twoPi;
    }

    const float x = phi * indexScale;
    int i = (int)x;
    if (i > tableSize - 2)
        i = tableSize - 2;

    const float f = x - (float)i;
    return t[i] + (t[i + 1] - t[i]) * f;
}

} // namespace quarn
