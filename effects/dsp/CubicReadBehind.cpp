/*
 * Reads many samples from a ring, each at its own delay behind a write position that steps by one
 * per output. Delays go in segments of 64. Their ceilings are taken, and consecutive reads sharing
 * a ceiling form a run, whose read index also steps by one per sample. A run whose four-point
 * windows all lie inside the ring without wrapping reads memory directly. Any other run goes
 * through readCubicBehind one sample at a time.
 */
#include "effects/dsp/CubicReadBehind.h"

#include <algorithm>

namespace quarn
{

void readCubicBehindRun (const float* ring, int length, int writeIndex, const double* d, float* out, int count) noexcept
{
    constexpr int segment = 64;
    int whole[segment];

    for (int start = 0; start < count; start += segment)
    {
        const int n = std::min (segment, count - start);
        const double* ds = d + start;
        float* os = out + start;

        for (int j = 0; j < n; ++j) // the ceilings, as readCubicBehind takes them
        {
            const int a = (int)ds[j];
            // Ceiling by truncation: 3.0 stays 3, and 3.2 becomes 4.
            whole[j] = (double)a < ds[j] ? a + 1 : a;
        }

        // Mostly the delays of a segment share their whole part: then the segment is one run.
        int differ = 0;
        for (int j = 1; j < n; ++j)
            differ |= whole[j] ^ whole[0];

        for (int j = 0; j < n;)
        {
            const int d0 = whole[j];
            // When every ceiling agrees, the whole segment is one run and the scan below is
            // skipped.
            int run = differ == 0 ? n : 1;
            while (j + run < n && whole[j + run] == d0)
                ++run;

            int w = writeIndex + start + j;
            while (w >= length)
                w -= length;
            int i0 = w - d0;
            if (i0 < 0)
                i0 += length;

            // The run's farthest point is i0 + run + 1, so it must still lie below length.
            if (i0 >= 1 && i0 + run + 1 < length) // every point of the run lies side by side
            {
                const float* y = ring + i0;
                const double* dr = ds + j;
                float* o = os + j;
                const double wholeD0 = (double)d0;
                for (int k = 0; k < run; ++k)
                    o[k] = cubicInterpolate (y[k - 1], y[k], y[k + 1], y[k + 2], wholeD0 - dr[k]);
            }
            else
            {
                for (int k = 0; k < run; ++k)
                {
                    os[j + k] = readCubicBehind (ring, length, w, ds[j + k]);
                    if (++w >= length)
                        w = 0;
                }
            }
            j += run;
        }
    }
}

} // namespace quarn
