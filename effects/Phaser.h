#pragma once

#include "effects/FeedbackLimit.h"
#include "effects/dsp/Lfo.h"
#include "effects/dsp/SineTable.h"

#include <array>

namespace quarn
{

/** PHASER 4 to 12: a cascade of second-order all-pass sections at one swept frequency, with feedback
    of the cascade's output through a gentle 20 Hz high-pass. The effect slot runs `lfo` into
    `frequency` and maps it to Hz before it calls process.

    Both channels run side by side in the lanes of one vector, and a sample's way through the cascade
    is one multiply and one add per section. */
class Phaser
{
public:
    static constexpr int maxStages = 64;

    /** Off the audio thread: sets the rate and clears the sections (allocates nothing). */
    bool prepare (float sampleRate) noexcept;

    bool isReady() const noexcept { return true; }

    /** Clears every section and the feedback memories; the high-pass states stay. */
    void reset() noexcept;

    /** frequency in Hz and feedback 0 to 1 per sample, stages for the block (limited to 1 .. 64).
        The right channel is processed only when both inputR and outputR are given. */
    void process (const float* inputL, const float* inputR, const float* frequency, const float* feedback, int stages,
                  float* outputL, float* outputR, int numSamples) noexcept;

    /** One and two samples back, the cascade's input (entry 0) or a section's output (entry k), left and
        right channel. */
    struct alignas (16) History
    {
        double h1[2], h2[2];
    };

    float omegaScale = 2.0f * 3.14159265f / 44100.0f;
    std::array<History, maxStages + 1> history{};
    double lastL = 0.0, lastR = 0.0, dcStateL = 0.0, dcStateR = 0.0;
    double dcCoefficient = 0.0;
    SineTable table;
    Lfo lfo;
    std::array<float, kernelBlockSize> frequency{};
};

} // namespace quarn
