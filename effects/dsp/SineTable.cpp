/*
 * Fills the sine and cosine tables evenly over two periods, and wraps finite angles into 0 .. 2 pi
 * with fmod, lifting a negative remainder by one period.
 */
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

float SineTable::wrapAngle (float phi) noexcept
{
    constexpr float twoPi = 6.2831853f;

    phi = std::fmod (phi, twoPi);
    if (phi < 0.0f)
        phi += twoPi;
    return phi;
}

} // namespace quarn
