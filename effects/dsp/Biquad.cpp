#include "effects/dsp/Biquad.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

double Biquad::process (double x) noexcept
{
    double out = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;

    if (!std::isfinite (out))
    {
        reset();
        return 0.0;
    }

    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = out;
    y = out;
    return out;
}

void Biquad::reset() noexcept { y = x1 = x2 = y1 = y2 = 0.0; }

namespace
{
constexpr double pi = 3.14159265358979323846;

struct Terms
{
    double A, cosW0, sinW0, alpha;
};

Terms makeTerms (double sampleRate, double cutoff, double Q, double gainDb)
{
    const double fs = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 44100.0;
    const double fc = std::isfinite (cutoff) ? std::clamp (cutoff, 1.0, fs * 0.499) : 1000.0;
    const double q = std::isfinite (Q) ? std::max (Q, 0.01) : 0.707;
    const double dB = std::isfinite (gainDb) ? std::clamp (gainDb, -120.0, 120.0) : 0.0;

    const double w0 = 2.0 * pi * fc / fs;
    const double sinW0 = std::sin (w0);
    return { std::pow (10.0, dB / 40.0), std::cos (w0), sinW0, sinW0 / (2.0 * q) };
}

void store (Biquad& bq, double b0, double b1, double b2, double a0, double a1, double a2)
{
    bq.b0 = b0 / a0;
    bq.b1 = b1 / a0;
    bq.b2 = b2 / a0;
    bq.a1 = a1 / a0;
    bq.a2 = a2 / a0;
}
} // namespace

void designLowShelf (Biquad& bq, double sampleRate, double cutoff, double Q, double gainDb)
{
    const auto [A, c, s, alpha] = makeTerms (sampleRate, cutoff, Q, gainDb);
    const double k = 2.0 * std::sqrt (A) * alpha;

    store (bq, A * ((A + 1.0) - (A - 1.0) * c + k), 2.0 * A * ((A - 1.0) - (A + 1.0) * c),
           A * ((A + 1.0) - (A - 1.0) * c - k), (A + 1.0) + (A - 1.0) * c + k, -2.0 * ((A - 1.0) + (A + 1.0) * c),
           (A + 1.0) + (A - 1.0) * c - k);
}

void designPeaking (Biquad& bq, double sampleRate, double cutoff, double Q, double gainDb)
{
    const auto [A, c, s, alpha] = makeTerms (sampleRate, cutoff, Q, gainDb);

    store (bq, 1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
}

void designHighShelf (Biquad& bq, double sampleRate, double cutoff, double Q, double gainDb)
{
    const auto [A, c, s, alpha] = makeTerms (sampleRate, cutoff, Q, gainDb);
    const double k = 2.0 * std::sqrt (A) * alpha;

    store (bq, A * ((A + 1.0) + (A - 1.0) * c + k), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
           A * ((A + 1.0) + (A - 1.0) * c - k), (A + 1.0) - (A - 1.0) * c + k, 2.0 * ((A - 1.0) - (A + 1.0) * c),
           (A + 1.0) - (A - 1.0) * c - k);
}

} // namespace quarn
