#pragma once

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace quarn
{

/** A delay of a whole number of samples, up to a second less one sample: each step writes one sample
    and reads the one written delay samples before it. */
class WholeSampleDelay
{
public:
    /** Allocates a second of cleared memory at the rate. False, and not prepared, for a rate that is
        not positive or when the memory cannot be had. Not for the audio thread. */
    bool prepare (float rate)
    {
        length = 0;
        writeIndex = 0;

        if (!(rate > 0.0f) || !std::isfinite (rate))
            return false;

        try
        {
            buffer.assign ((size_t)std::max (1, (int)rate), 0.0f);
        }
        catch (const std::bad_alloc&)
        {
            buffer = {};
            return false;
        }

        length = (int)buffer.size();
        setDelay (delaySamples);
        return true;
    }

    bool isPrepared() const noexcept { return length > 0; }

    /** The delay in samples, held within the line (0 to one second less a sample). */
    void setDelay (int samples) noexcept { delaySamples = std::clamp (samples, 0, std::max (0, length - 1)); }

    /** Writes x and returns the sample written delay samples earlier (x itself at a delay of 0). */
    float writeAndRead (float x) noexcept
    {
        buffer[(size_t)writeIndex] = x;
        int readIndex = writeIndex - delaySamples;
        if (readIndex < 0)
            readIndex += length;
        if (++writeIndex >= length)
            writeIndex = 0;
        return buffer[(size_t)readIndex];
    }

private:
    std::vector<float> buffer;
    int length = 0;
    int writeIndex = 0;
    int delaySamples = 0;
};

} // namespace quarn
