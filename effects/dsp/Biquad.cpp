/*
 * Turns sample rate, cutoff, Q and gain in dB into normalized low-shelf, peaking and high-shelf
 * biquad coefficients. Each input first passes through Settings, which replaces non-finite values
 * and clamps the rest. The shared terms A, cos w0, sin w0 and alpha then feed one of three shape
 * functions, which hand the six raw coefficients to store. The free design functions recompute
 * every term on each call, while BiquadDesigner keeps sin w0, cos w0 and A from its previous call
 * and recomputes them only when the clamped rate, cutoff or gain differs. Neither path touches the
 * filter's state.
 */
#include "effects/dsp/Biquad.h"

#include <algorithm>
#include <cmath>

namespace quarn
{

namespace
{
constexpr double pi = 3.14159265358979323846;

/** The design inputs, each limited to where the coefficients stay finite. */
struct Settings
{
    // Non-finite inputs take fixed defaults (44100 Hz, 1000 Hz, Q 0.707, 0 dB). The cutoff is
    // clamped after fs is settled, so at 48000 Hz a cutoff of 30000 becomes 23952, just below half
    // the rate.
    Settings (double sampleRate, double cutoff, double Q, double gainDb) noexcept
        : fs ((std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 44100.0),
          fc (std::isfinite (cutoff) ? std::clamp (cutoff, 1.0, fs * 0.499) : 1000.0),
          q (std::isfinite (Q) ? std::max (Q, 0.01) : 0.707),
          dB (std::isfinite (gainDb) ? std::clamp (gainDb, -120.0, 120.0) : 0.0)
    {
    }

    double fs, fc, q, dB;
};

struct Terms
{
    double A, cosW0, sinW0, alpha;
};

double omega (const Settings& s) noexcept { return 2.0 * pi * s.fc / s.fs; }
// The shelf and peak amplitude is 10^(dB/40), so 6 dB gives A of about 1.41.
double amplitude (const Settings& s) noexcept { return std::pow (10.0, s.dB / 40.0); }
double alphaOf (double sinW0, const Settings& s) noexcept { return sinW0 / (2.0 * s.q); }

Terms makeTerms (double sampleRate, double cutoff, double Q, double gainDb)
{
    const Settings s (sampleRate, cutoff, Q, gainDb);
    const double w0 = omega (s);
    const double sinW0 = std::sin (w0);
    return { amplitude (s), std::cos (w0), sinW0, alphaOf (sinW0, s) };
}

// Dividing by a0 leaves an implied a0 of 1, the form Biquad::process uses.
void store (Biquad& bq, double b0, double b1, double b2, double a0, double a1, double a2)
{
    bq.b0 = b0 / a0;
    bq.b1 = b1 / a0;
    bq.b2 = b2 / a0;
    bq.a1 = a1 / a0;
    bq.a2 = a2 / a0;
}

void lowShelfFrom (Biquad& bq, const Terms& t)
{
    const auto [A, c, s, alpha] = t;
    const double k = 2.0 * std::sqrt (A) * alpha;

    store (bq, A * ((A + 1.0) - (A - 1.0) * c + k), 2.0 * A * ((A - 1.0) - (A + 1.0) * c),
           A * ((A + 1.0) - (A - 1.0) * c - k), (A + 1.0) + (A - 1.0) * c + k, -2.0 * ((A - 1.0) + (A + 1.0) * c),
           (A + 1.0) + (A - 1.0) * c - k);
}

void peakingFrom (Biquad& bq, const Terms& t)
{
    const auto [A, c, s, alpha] = t;

    store (bq, 1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
}

void highShelfFrom (Biquad& bq, const Terms& t)
{
    const auto [A, c, s, alpha] = t;
    const double k = 2.0 * std::sqrt (A) * alpha;

    store (bq, A * ((A + 1.0) + (A - 1.0) * c + k), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
           A * ((A + 1.0) + (A - 1.0) * c - k), (A + 1.0) - (A - 1.0) * c + k, 2.0 * ((A - 1.0) - (A + 1.0) * c),
           (A + 1.0) - (A - 1.0) * c - k);
}
} // namespace

void designLowShelf (Biquad& bq, double sampleRate, double cutoff, double Q, double gainDb)
{
    lowShelfFrom (bq, makeTerms (sampleRate, cutoff, Q, gainDb));
}

void designPeaking (Biquad& bq, double sampleRate, double cutoff, double Q, double gainDb)
{
    peakingFrom (bq, makeTerms (sampleRate, cutoff, Q, gainDb));
}

void designHighShelf (Biquad& bq, double sampleRate, double cutoff, double Q, double gainDb)
{
    highShelfFrom (bq, makeTerms (sampleRate, cutoff, Q, gainDb));
}

void BiquadDesigner::design (Shape shape, Biquad& bq, double sampleRate, double cutoff, double Q,
                             double gainDb) noexcept
{
    const Settings s (sampleRate, cutoff, Q, gainDb);

    // lastRate and lastCutoff start as NaN, which compares unequal to every value, so the first
    // call always computes sin and cos.
    if (!(s.fs == lastRate && s.fc == lastCutoff))
    {
        const double w0 = omega (s);
        sinW0 = std::sin (w0);
        cosW0 = std::cos (w0);
        lastRate = s.fs;
        lastCutoff = s.fc;
    }

    if (!(s.dB == lastGainDb))
    {
        A = amplitude (s);
        lastGainDb = s.dB;
    }

    // alpha is rebuilt on every call because Q is not cached.
    const Terms t{ A, cosW0, sinW0, alphaOf (sinW0, s) };
    // A shape outside the three enumerators writes nothing and leaves the previous coefficients in
    // place.
    switch (shape)
    {
        case lowShelf:
            lowShelfFrom (bq, t);
            break;
        case peaking:
            peakingFrom (bq, t);
            break;
        case highShelf:
            highShelfFrom (bq, t);
            break;
    }
}

} // namespace quarn
