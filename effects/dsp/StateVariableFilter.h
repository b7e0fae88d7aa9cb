#pragma once

#include "effects/dsp/TopologyPreservingFilter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace dsp
{

/** Trapezoidal (zero-delay-feedback) state-variable filter. After `process` the caller reads
    the output it needs from `hp`, `bp` or `lp`. A cascade of n equal stages gives 12 n dB per
    octave.

    The cutoff is kept below half the sample rate and the resonance above a small minimum, so the
    coefficients are always finite; a state that has become non-finite is cleared, so one bad input
    cannot silence the filter for ever. */
template <typename SampleType, typename CoefficientType>
class StateVariableFilter : public TopologyPreservingFilter<SampleType, CoefficientType>
{
public:
    using T = CoefficientType;

    /** Highest cutoff, as a fraction of the sample rate. */
    static constexpr T maxCutoffRatio = T (0.499);
    /** Lowest resonance used in the coefficients. */
    static constexpr T minQ = T (0.01);

    void process (SampleType x) override
    {
        input = x;
        hp = (x - T (2) * R * s1 - g * s1 - s2) * h;

        const T w1 = g * hp;
        bp = s1 + w1;
        if (nonlinearity)
            bp = nonlinearity (bp);

        s1 = bp + w1;

        w2 = g * bp;
        lp = w2 + s2;
        lp2 = lp;
        s2 = lp + w2;

        if (!std::isfinite (s1 + s2))
            clear();
    }

    void setResonance (float newQ) override
    {
        if (static_cast<T> (newQ) == Q)
            return;

        Q = static_cast<T> (newQ);
        computeCoefficients (sampleRate, cutoff, Q);
    }

    void updateCoefficients (T newSampleRate, T newCutoff, T newQ) override
    {
        computeCoefficients (newSampleRate, newCutoff, newQ);
    }

    void setSampleRate (T rate)
    {
        if (rate == sampleRate)
            return;

        sampleRate = rate;
        computeCoefficients (sampleRate, cutoff, Q);
    }

    void setCutoffAndResonance (T newCutoff, T newQ)
    {
        if (newCutoff == cutoff && newQ == Q)
            return;

        cutoff = newCutoff;
        Q = newQ;
        computeCoefficients (sampleRate, cutoff, Q);
    }

    void copyCoefficientsFrom (const StateVariableFilter& other)
    {
        sampleRate = other.sampleRate;
        cutoff = other.cutoff;
        Q = other.Q;
        h = other.h;
        g = other.g;
        R = other.R;
    }

    /** Sets a decaying memory that has fallen far below anything a float output can hold to zero, before it
        reaches the denormal range, where every step costs many times its price. */
    void flushTinyState() noexcept
    {
        if (std::abs (s1) < T (1.0e-200))
            s1 = 0;
        if (std::abs (s2) < T (1.0e-200))
            s2 = 0;
    }

    /** Clears the memory and the outputs; the coefficients stay. */
    void clear()
    {
        s1 = s2 = 0;
        input = hp = bp = lp = lp2 = w2 = 0;
    }

    std::function<T (T)> nonlinearity;

    T sampleRate = T (44100);
    T cutoff = 0;
    T Q = T (0.5);
    T h = 0;
    T input = 0;
    T hp = 0, bp = 0, lp = 0;
    T s1 = 0, s2 = 0;
    T g = T (0.5);
    T lp2 = 0;
    T w2 = 0;
    T R = T (1);

private:
    void computeCoefficients (T fs, T fc, T q)
    {
        if (!(fs > 0) || !std::isfinite (fs))
            return;

        const T safeCutoff = std::isfinite (fc) ? std::clamp (fc, T (0), fs * maxCutoffRatio) : T (0);
        const T safeQ = std::isfinite (q) ? std::max (q, minQ) : T (0.5);

        g = std::tan (T (3.14159265358979323846) * safeCutoff / fs);
        R = T (1) / (T (2) * safeQ);
        h = T (1) / (T (1) + T (2) * R * g + g * g);
    }
};

} // namespace dsp
