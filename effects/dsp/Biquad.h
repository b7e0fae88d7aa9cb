#pragma once

#include <cmath>
#include <limits>

namespace quarn
{

/** Direct-form-I biquad in double precision. The coefficients are already divided by a0 and
    used as y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. All members start at 0. */
struct Biquad
{
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double y = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    /** One step. A state that has become non-finite is cleared and the step outputs 0. */
    double process (double x) noexcept
    {
        const double out = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;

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

    /** Clears the state; the coefficients stay. */
    void reset() noexcept { y = x1 = x2 = y1 = y2 = 0.0; }

    /** Sets a decaying output memory that has fallen far below anything a float output can hold to zero,
        before it reaches the denormal range, where every step costs many times its price. */
    void flushTinyState() noexcept
    {
        if (std::abs (y1) < 1.0e-200)
            y1 = 0.0;
        if (std::abs (y2) < 1.0e-200)
            y2 = 0.0;
    }
};

/** Audio-EQ-cookbook designs. Each writes the five coefficients and leaves the state alone. The
    frequency is kept between 1 Hz and just below half the sample rate, and Q above a small minimum,
    so the coefficients are always finite. */
void designLowShelf (Biquad& biquad, double sampleRate, double cutoff, double Q, double gainDb);
void designPeaking (Biquad& biquad, double sampleRate, double cutoff, double Q, double gainDb);
void designHighShelf (Biquad& biquad, double sampleRate, double cutoff, double Q, double gainDb);

/** The three designs for a stream of settings that change a little at a time: the trigonometry runs only
    when the rate or the cutoff changed and the power of the gain only when the gain changed. The
    coefficients are exactly those of designLowShelf, designPeaking and designHighShelf. */
class BiquadDesigner
{
public:
    enum Shape
    {
        lowShelf,
        peaking,
        highShelf
    };

    void design (Shape shape, Biquad& biquad, double sampleRate, double cutoff, double Q, double gainDb) noexcept;

private:
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();
    double lastRate = unset, lastCutoff = unset, cosW0 = 1.0, sinW0 = 0.0;
    double lastGainDb = unset, A = 1.0;
};

} // namespace quarn
