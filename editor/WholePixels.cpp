/*
 * Rounds g's pixel scale, keeping it only within 0.001 of a whole 1 to 4: 2.0004 gives 2, 1.5
 * gives 0.
 */
#include "editor/WholePixels.h"

#include <cmath>

namespace quarn
{

int wholePixelScale (juce::Graphics& g)
{
    constexpr int maxScale = 4;
    const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto k = juce::roundToInt (s);
    return k >= 1 && k <= maxScale && std::abs (s - (float)k) <= 0.001f ? k : 0;
}

} // namespace quarn
