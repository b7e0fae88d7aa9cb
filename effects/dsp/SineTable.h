#pragma once

#include <cmath>

namespace quarn
{

/** Two periods of sine and cosine, 2048 entries, read with linear interpolation. The second
    period lets a lookup of any angle from 0 to 2 pi read index i + 1 without a wrap. */
struct SineTable
{
    static constexpr int tableSize = 2048;

    SineTable() noexcept;

    /** Sine of an angle in radians, 0 <= phi <= 2 pi (angles outside are wrapped into it). */
    float sin (float phi) const noexcept { return lookup (sine, phi); }
    /** Cosine of an angle in radians, 0 <= phi <= 2 pi (angles outside are wrapped into it). */
    float cos (float phi) const noexcept { return lookup (cosine, phi); }

    int size = tableSize;
    float sine[tableSize];
    float cosine[tableSize];
    float step = 1.0f / tableSize;
    float span = 12.566371f;
    float inverseSpan = 1.0f / 12.566371f;
    float indexScale = tableSize / 12.566371f;

private:
    float lookup (const float* t, float phi) const noexcept
    {
        if (!(phi >= 0.0f && phi <= 6.2831853f))
        {
            if (!std::isfinite (phi))
                return t[0];
            phi = wrapAngle (phi);
        }

        const float x = phi * indexScale;
        int i = (int)x;
        if (i > tableSize - 2)
            i = tableSize - 2;

        const float f = x - (float)i;
        return t[i] + (t[i + 1] - t[i]) * f;
    }

    /** A finite angle outside 0 .. 2 pi brought into it. */
    static float wrapAngle (float phi) noexcept;
};

} // namespace quarn
