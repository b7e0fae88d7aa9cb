#pragma once

#include <memory>

namespace quarn::reference
{

/** Two feedback delay lines of double-precision samples, up to 8 s each: STEREO DELAY, the two
    PING-PONG delays and FREE DELAY. */
class StereoDelay
{
public:
    enum Mode
    {
        stereo = 0,     ///< each side its own loop; both lose the same level per second
        pingPongLR = 1, ///< the mono sum enters the left line, every repeat crosses sides
        pingPongRL = 2  ///< the mono sum enters the right line
    };

    /** Message thread: reallocates and clears both lines for the rate; the write positions and the
        feedback memories stay. Returns false (and the delay is not ready) when allocation fails. */
    bool prepare (float sampleRate);

    bool isReady() const noexcept { return lineL.buffer != nullptr && lineR.buffer != nullptr; }

    /** delayL and delayR in seconds, feedback 0 to 1, one value per sample. The right channel is
        processed only when both inputR and outputR are given. */
    void process (const float* inputL, const float* inputR, int mode, const float* delayL, const float* delayR,
                  const float* feedback, float* outputL, float* outputR, int numSamples) noexcept;

    struct Line
    {
        double sampleRate = 44100.0;
        std::unique_ptr<double[]> buffer;
        double maxSeconds = 8.0;
        int writeIndex = 0;
        int length = 0; ///< samples in the ring, two guard samples beyond maxSeconds included
        int byteSize = 0;

        /** Writes x, reads the cubic interpolation delaySeconds back (0.001 s .. maxSeconds), advances. */
        float step (double x, double delaySeconds) noexcept;
    };

    float lastL = 0.0f, lastR = 0.0f;
    Line lineL, lineR;
};

} // namespace quarn::reference
