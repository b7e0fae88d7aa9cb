#pragma once

#include <vector>

namespace quarn
{

/** Feed-forward compressor with a ratio of 6 and a 30 dB soft knee. The detector is the smoothed
    square of the summed channels; the release is 0.15 s above -22.5 dB and 0.75 s below. */
class Compressor
{
public:
    static constexpr int maxBlock = 8192;

    Compressor();

    /** Off the audio thread: sets the rate and the 5 ms attack and 200 ms release coefficients. The envelope
        stays. */
    void prepare (float rate);

    /** attackSeconds (0.001 to 0.25), thresholdDb (-48 to 0) and makeupDb (0 to 12) hold for the
        block. Both channels get the same gain; the right one runs when both of its pointers exist. */
    void process (const float* inputL, const float* inputR, float attackSeconds, float thresholdDb, float makeupDb,
                  float* outputL, float* outputR, int numSamples) noexcept;

    float getEnvelope() const noexcept { return envelope; }

private:
    void processChunk (const float* inputL, const float* inputR, float thresholdDb, float makeupDb, float* outputL,
                       float* outputR, int numSamples) noexcept;

    float sampleRate = 44100.0f;
    float envelope = 0.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    float fastReleaseCoefficient = 0.0f, slowReleaseCoefficient = 0.0f;
    float lastAttackSeconds = -1.0f;
    std::vector<float> detector, levelDb, gain;
};

} // namespace quarn
