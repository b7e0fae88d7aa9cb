#pragma once

namespace quarn
{

/** The per-channel gate of the decimator: opens when the input's magnitude exceeds a threshold,
    holds, then closes linearly. */
struct GateEnvelope
{
    enum State
    {
        closed = 0,
        opening = 1,
        holding = 2,
        closing = 3
    };

    float sampleRate = 44100.0f;
    int state = closed;
    float level = 0.0f;
    float attackStep = 1.0f;
    float holdCounter = 0.0f;
    float holdSamples = 0.0f;
    float releaseStep = 1.0f;
    float threshold = 0.001f;

    /** Sets the times (seconds) at the rate; the state, level and hold counter stay. */
    void prepare (float attackSeconds, float holdSeconds, float releaseSeconds, float rate,
                  float newThreshold) noexcept;

    /** Writes one gate level (0 to 1) per sample of the input. */
    void process (const float* input, float* levels, int numSamples) noexcept;
};

} // namespace quarn
