#pragma once

#include "effects/dsp/SineTable.h"

#include <array>

namespace quarn
{

/** BARBER-POLE: a single-sideband frequency shifter (a Hilbert pair of all-pass chains and a
    quadrature oscillator) with feedback, so each pass is shifted again: an endless rising or falling
    sweep. One record per channel. */
class BarberPole
{
public:
    static constexpr int sectionsPerChain = 6;
    static constexpr float feedbackScale = 0.7f;

    struct Channel
    {
        /** Sets the rate and the all-pass coefficients; phase, states and last output stay. */
        void prepare (float rate) noexcept;

        /** frequency in Hz (the shift, either sign) and feedback 0 to 1 per sample. */
        void process (const float* input, const float* frequency, const float* feedback, float* output,
                      int numSamples) noexcept;

        /** Before and after a block: a phase that is not finite restarts at 0; states that left
            1e-15 .. 1e15 and a last output that is not finite are cleared. */
        void beginBlock() noexcept;
        void endBlock() noexcept;

        /** One sample; returns the output. */
        float step (float input, float frequency, float feedback) noexcept;

        float sampleRate = 44100.0f;
        float phaseStep = 0.0f;
        float phase = 0.0f;
        float pi = 3.14159265f;
        float twoPi = 6.2831853f;
        std::array<float, sectionsPerChain> coefficientsA{}, coefficientsB{};
        std::array<float, sectionsPerChain> statesA{}, statesB{};
        float lastOutput = 0.0f;
        SineTable table;
    };

    /** Off the audio thread: prepares both channel records (allocates nothing). */
    bool prepare (float sampleRate) noexcept
    {
        left.prepare (sampleRate);
        right.prepare (sampleRate);
        return true;
    }

    bool isReady() const noexcept { return true; }

    /** Both channel records over their channels in one pass, which lets the two recursions overlap; the
        same as left.process and right.process. The right channel runs when inputR and outputR exist. */
    void process (const float* inputL, const float* inputR, const float* frequency, const float* feedback,
                  float* outputL, float* outputR, int numSamples) noexcept;

    Channel left, right;
};

} // namespace quarn
