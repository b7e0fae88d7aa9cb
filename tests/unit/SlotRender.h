#pragma once

#include "TestSupport.h"

#include "core/ModulationParameter.h"
#include "effects/MasterEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <vector>

namespace zelt::test
{

/** A stereo signal. */
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n = 0) : left (n), right (n) {}
    size_t size() const { return left.size(); }
};

/** Offline renders through effect slot 1 of a prepared processor. For each block the slot's five
    parameter buffers are filled with their values (as when the parameters rest), then the slot processes
    the block in place. The gains, the other slots and the sequencer are not involved. Slot mix and master
    mix are 1 unless given, so the output is the wet signal. */
class SlotRender
{
public:
    SlotRender (int type, double sampleRate, int blockSize, float p1, float p2, float p3, float slotMix = 1.0f,
                float masterMix = 1.0f)
        : rate (sampleRate), block (blockSize), processor (makePreparedProcessor (sampleRate, blockSize)),
          slot (processor->getEffect (0)), values{ p1, p2, p3, slotMix, masterMix }
    {
        auto& ids = processor->slotParameters[0];
        *ids.mix = slotMix;
        *processor->masterMix = masterMix;
        for (int k = 0; k < 3; ++k)
            setParameter (k, values[(size_t)k]);

        for (const char* id : { "effect1-param1", "effect1-param2", "effect1-param3", "effect1-dry-wet", "dry-wet" })
            buffers.push_back (&processor->getModulationParameter (id));

        setType (type);
    }

    /** Rebuilds the slot's effect. rand() is reseeded first so that effects drawing random values
        build the same way in every render. */
    void setType (int type)
    {
        std::srand (1);
        slot.setType (type);
    }

    /** Sets parameter 0, 1 or 2 (the host value, from which a type change restarts the slot's glides,
        and the buffer value of the following blocks). */
    void setParameter (int index, float value)
    {
        auto& ids = processor->slotParameters[0];
        juce::AudioParameterFloat* params[] = { ids.param1, ids.param2, ids.param3 };
        *params[index] = value;
        values[(size_t)index] = value;
    }

    /** Processes the two channels in place, block by block. */
    void process (std::vector<float>& left, std::vector<float>& right)
    {
        juce::ScopedNoDenormals noDenormals;
        const int total = (int)left.size();
        for (int start = 0; start < total; start += block)
        {
            const int n = std::min (block, total - start);
            for (size_t k = 0; k < buffers.size(); ++k)
                std::fill (buffers[k]->getSmoothedBuffer(), buffers[k]->getSmoothedBuffer() + n, values[k]);
            slot.process (left.data() + start, right.data() + start, n);
        }
    }

    /** Processes a copy of the input and returns it. */
    Stereo render (Stereo s)
    {
        process (s.left, s.right);
        return s;
    }

    /** Processes silence for a while (to let the slot's own glides settle). */
    void settle (double seconds)
    {
        std::vector<float> l ((size_t)(seconds * rate)), r (l.size());
        process (l, r);
    }

    double rate;
    int block;
    std::unique_ptr<quarn::QuarnAudioProcessor> processor;
    quarn::MasterEffect& slot;

private:
    std::vector<quarn::ModulationParameter*> buffers;
    std::array<float, 5> values;
};

/** A slot render whose glides have settled on the type's mapping (after a second of silence). */
inline SlotRender settledSlot (int type, float p1, float p2, float p3, double sampleRate = 48000.0, int blockSize = 512,
                               float slotMix = 1.0f)
{
    SlotRender r (type, sampleRate, blockSize, p1, p2, p3, slotMix);
    r.settle (1.0);
    return r;
}

inline Stereo sine (double frequency, double amplitude, double sampleRate, size_t n)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = (float)(amplitude * std::sin (2.0 * M_PI * frequency * (double)i / sampleRate));
    return s;
}

inline Stereo impulse (size_t length, float left, float right, size_t at = 0)
{
    Stereo s (length);
    s.left[at] = left;
    s.right[at] = right;
    return s;
}

inline Stereo whiteNoise (size_t length, float amplitude = 0.5f, int seed = 1)
{
    juce::Random random (seed);
    Stereo s (length);
    for (size_t i = 0; i < length; ++i)
    {
        s.left[i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
        s.right[i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
    }
    return s;
}

/** An echo of an impulse: its level (the sum of the samples around it, which a cubic read of a
    fractional delay keeps) and its position (their centroid, which the read keeps as well). */
struct Echo
{
    double position = 0.0, level = 0.0;
};

inline Echo measureEcho (const std::vector<float>& y, double expectedPosition, int halfWidth = 3)
{
    const long centre = std::lround (expectedPosition);
    double sum = 0.0, moment = 0.0;
    for (long i = std::max (0L, centre - halfWidth); i <= std::min ((long)y.size() - 1, centre + halfWidth); ++i)
    {
        sum += y[(size_t)i];
        moment += (double)i * y[(size_t)i];
    }
    return { sum != 0.0 ? moment / sum : -1.0, sum };
}

/** The complex amplitude of one frequency in a signal (a single DFT bin at any frequency), over
    length samples from start (to the end if length is 0). */
inline std::complex<double> amplitudeAt (const std::vector<float>& y, double frequency, double sampleRate,
                                         size_t start = 0, size_t length = 0)
{
    if (length == 0)
        length = y.size() - start;
    std::complex<double> sum;
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    for (size_t i = 0; i < length; ++i)
        sum += (double)y[start + i] * std::polar (1.0, -w * (double)i);
    return sum * (2.0 / (double)length);
}

inline double energy (const std::vector<float>& y, size_t start = 0)
{
    double e = 0.0;
    for (size_t i = start; i < y.size(); ++i)
        e += (double)y[i] * y[i];
    return e;
}

inline float peakMagnitude (const std::vector<float>& y)
{
    float m = 0.0f;
    for (float v : y)
        m = std::isfinite (v) ? std::max (m, std::abs (v)) : INFINITY;
    return m;
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

} // namespace zelt::test
