/*
 * Waveshaping distortion: each sample is multiplied by amount + 1 and passed through one of seven
 * static curves chosen by type. shape() holds the curves. process() picks the curve once per
 * block, runs a loop with that curve fixed, and keeps no state between calls.
 */
#include "effects/Distortion.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

namespace
{
inline float sign (float y) noexcept { return y < 0.0f ? -1.0f : 1.0f; }

inline float triangle (float m) noexcept { return m < 0.5f ? 2.0f * m : 2.0f - 2.0f * m; }

template <typename Shape>
void run (const float* input, const float* amount, float* output, int numSamples, Shape shapeOf) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        output[i] = shapeOf (input[i] * (amount[i] + 1.0f));
}
} // namespace

float Distortion::shape (int type, float y) noexcept
{
    switch (type)
    {
        case 0:
            // Odd and saturating: 1 - e^-y approaches ±1 and is about 0.632 at y = 1.
            return y > 0.0f ? 1.0f - std::exp (-y) : std::exp (y) - 1.0f;
        case 1:
            // Cubic soft clip: y - y³/3 reaches ±2/3 at |y| = 1 and stays there beyond.
            if (y < -1.0f)
                return -0.666666f;
            if (y > 1.0f)
                return 0.666666f;
            return y - 0.333333f * y * y * y;
        case 2:
            return std::clamp (y, -1.0f, 1.0f);
        case 3:
            return std::clamp (sign (y) * triangle (std::abs (y)), -1.0f, 1.0f);
        case 4:
            // Folds with a period of 1 in |y|: 0.25 and 1.25 both give 0.5, and 0.5 gives 1.
            return sign (y) * triangle (std::fmod (std::abs (y), 1.0f));
        case 5:
            // Rises to 1 at y = 1, then falls back towards zero for larger drives (y = 3 gives
            // 0.6).
            return 2.0f * y / (y * y + 1.0f);
        case 6:
            if (y >= -1.0f && y <= 1.0f)
                return y;
            // Outside ±1 a triangle wave of period 4 continues from the edges: y = 2 gives 0 and y
            // = 3 gives -1.
            return std::abs (std::abs (std::fmod (y - 1.0f, 4.0f)) - 2.0f) - 1.0f;
        default:
            return y;
    }
}

void Distortion::process (const float* input, int type, const float* amount, float* output,
                          int numSamples) const noexcept
{
    // One loop per shape, so the shape's choice stays out of the per-sample path.
    switch (type)
    {
        case 0:
            run (input, amount, output, numSamples, [] (float y) { return shape (0, y); });
            break;
        case 1:
            run (input, amount, output, numSamples, [] (float y) { return shape (1, y); });
            break;
        case 2:
            run (input, amount, output, numSamples, [] (float y) { return shape (2, y); });
            break;
        case 3:
            run (input, amount, output, numSamples, [] (float y) { return shape (3, y); });
            break;
        case 4:
            run (input, amount, output, numSamples, [] (float y) { return shape (4, y); });
            break;
        case 5:
            run (input, amount, output, numSamples, [] (float y) { return shape (5, y); });
            break;
        case 6:
            run (input, amount, output, numSamples, [] (float y) { return shape (6, y); });
            break;
        default:
            run (input, amount, output, numSamples, [] (float y) { return y; });
            break;
    }
}

} // namespace quarn
