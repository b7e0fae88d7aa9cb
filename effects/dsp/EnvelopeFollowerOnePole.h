/*
 * Follows a signal's level with a one-pole filter whose coefficients switch per sample: the attack
 * set while the input is above the current envelope, the release set otherwise. makeCoefficients
 * derives both sets from a time and the sample rate. They are rebuilt whenever either changes, so
 * the times may be set before or after the rate.
 */
#pragma once

#include "effects/dsp/AttackReleaseEnvelopeFollower.h"

#include <cmath>

namespace dsp
{

/** One-pole attack/release follower: a step input reaches 1 - e^-5 of its
    height after the attack time. */
template <typename T>
class EnvelopeFollowerOnePole : public AttackReleaseEnvelopeFollower<T>
{
public:
    struct Coefficients
    {
        // These defaults pass the input straight through, which is what a time or rate that is not
        // positive yields.
        T b0 = 1, b1 = 0, a1 = 0;
    };

    void setAttackTime (T seconds) override
    {
        attackTime = seconds;
        attack = makeCoefficients (seconds);
    }

    void setReleaseTime (T seconds) override
    {
        releaseTime = seconds;
        release = makeCoefficients (seconds);
    }

    void setSampleRate (T rate)
    {
        sampleRate = rate;
        attack = makeCoefficients (attackTime);
        release = makeCoefficients (releaseTime);
    }

    void process (T x) override
    {
        if (x > envelope)
        {
            current = attack;
        }
        else
        {
            current = release;
            if (releaseToZero)
                x = 0;
        }

        T y = current.b0 * x + current.b1 * x1 - current.a1 * y1;

        // Denormals: a decayed envelope is silence.
        if (std::abs (y) < T (1.0e-20))
            y = 0;

        envelope = y;
        x1 = x;
        y1 = y;
    }

    T getEnvelope() const override { return envelope; }

    // The next step then continues from value as if it were the settled envelope.
    void reset (T value) override { x1 = y1 = envelope = value; }

    const Coefficients& getAttackCoefficients() const noexcept { return attack; }
    const Coefficients& getReleaseCoefficients() const noexcept { return release; }

private:
    Coefficients makeCoefficients (T seconds) const
    {
        Coefficients c;

        if (seconds > 0 && sampleRate > 0)
        {
            // After seconds * sampleRate steps, the remaining gap is k to that power, e^-5. For
            // example, 10 ms at 44100 Hz gives k of about 0.9887 and b0 of about 0.0113.
            const T k = std::exp (-(timeScale / (seconds * sampleRate)));
            c.b0 = 1 - k;
            c.b1 = 0;
            c.a1 = -k;
        }

        return c;
    }

    Coefficients attack, release;
    T sampleRate = T (44100);
    T timeScale = T (5);
    T attackTime = 0, releaseTime = 0;
    bool releaseToZero = false;
    Coefficients current;
    T x1 = 0, y1 = 0, envelope = 0;
};

} // namespace dsp
