#pragma once

// The phaser as it was before its sections ran both channels in one vector, with the sections' memories
// and sums widened from float to double: in float their own rounding sits at about -76 dB of the signal
// at 192 kHz, where the lowest section frequencies put the poles close to the unit circle, so the float
// form is not a model to hold a kernel to -90 dB of.

#include "effects/FeedbackLimit.h"
#include "effects/dsp/Lfo.h"
#include "effects/dsp/SineTable.h"

#include <array>

namespace quarn::reference
{

/** PHASER 4 to 12: a cascade of second-order all-pass sections at one swept frequency, with feedback
    of the cascade's output through a gentle 20 Hz high-pass. The effect slot runs `lfo` into
    `frequency` and maps it to Hz before it calls process. */
class Phaser
{
public:
    static constexpr int maxStages = 64;

    /** Message thread: sets the rate and clears the sections (allocates nothing). */
    bool prepare (float sampleRate) noexcept;

    bool isReady() const noexcept { return true; }

    /** Clears every section and the feedback memories; the high-pass states stay. */
    void reset() noexcept;

    /** frequency in Hz and feedback 0 to 1 per sample, stages for the block (limited to 1 .. 64).
        The right channel is processed only when both inputR and outputR are given. */
    void process (const float* inputL, const float* inputR, const float* frequency, const float* feedback, int stages,
                  float* outputL, float* outputR, int numSamples) noexcept;

    float omegaScale = 2.0f * 3.14159265f / 44100.0f;
    std::array<double, maxStages> y1L{}, y2L{}, x1L{}, x2L{};
    std::array<double, maxStages> y1R{}, y2R{}, x1R{}, x2R{};
    std::array<float, kernelBlockSize> sinW{}, cosW{}, omega{};
    float lastL = 0.0f, lastR = 0.0f;
    float dcCoefficientL = 0.0f, dcStateL = 0.0f, dcSampleRateL = 44100.0f;
    float dcCoefficientR = 0.0f, dcStateR = 0.0f, dcSampleRateR = 44100.0f;
    SineTable table;
    Lfo lfo;
    std::array<float, kernelBlockSize> frequency{};

private:
    void processBlock (const float* inputL, const float* inputR, const float* frequencyHz, const float* feedback,
                       int stages, float* outputL, float* outputR, int numSamples) noexcept;
};

} // namespace quarn::reference
