#pragma once

#include "effects/dsp/ZeroedFloats.h"

#include <cstddef>

namespace quarn
{

/** Two feedback delay lines of single-precision samples: STEREO DELAY, the two PING-PONG delays and
    FREE DELAY. Each line holds the longest delay its effect can ask for (8 s unless told otherwise). */
class StereoDelay
{
public:
    enum Mode
    {
        stereo = 0,     ///< each side its own loop; both lose the same level per second
        pingPongLR = 1, ///< the mono sum enters the left line, every repeat crosses sides
        pingPongRL = 2  ///< the mono sum enters the right line
    };

    /** The longest delay of a delay made without a span: the note-synced delays, whose longest divisions
        at slow tempos are held to it. */
    static constexpr float longestSeconds = 8.0f;

    /** Lines that serve delays up to maxDelaySeconds (limited to 0.001 .. 8 s). */
    explicit StereoDelay (float maxDelaySeconds = longestSeconds) noexcept;

    /** Not on the audio thread: reallocates both lines for the rate, all zeros and resident (which takes
        a while for long lines, see ZeroedFloats); the write positions and the feedback memories stay.
        Returns false (and the delay is not ready) when allocation fails. */
    bool prepare (float sampleRate);

    bool isReady() const noexcept { return lineL.buffer != nullptr && lineR.buffer != nullptr; }

    /** The bytes both lines hold. */
    std::size_t bytesAllocated() const noexcept { return lineL.byteSize + lineR.byteSize; }

    /** delayL and delayR in seconds, feedback 0 to 1, one value per sample. The right channel is
        processed only when both inputR and outputR are given. */
    void process (const float* inputL, const float* inputR, int mode, const float* delayL, const float* delayR,
                  const float* feedback, float* outputL, float* outputR, int numSamples) noexcept;

    struct Line
    {
        double sampleRate = 44100.0;
        ZeroedFloats buffer;
        double maxSeconds = 8.0;
        int writeIndex = 0;
        int length = 0; ///< samples in the ring, three guard samples beyond maxSeconds included
        std::size_t byteSize = 0;

        /** Writes x, reads the cubic interpolation delaySeconds back (0.001 s .. maxSeconds), advances. */
        float step (float x, float delaySeconds) noexcept;
    };

    float lastL = 0.0f, lastR = 0.0f;
    Line lineL, lineR;

private:
    struct Chunk;
};

} // namespace quarn
