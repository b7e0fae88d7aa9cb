#pragma once

#include "TestSupport.h"

#include "core/ModulationParameter.h"
#include "effects/MasterEffect.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zelt::test
{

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

/** A stereo signal. */
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n = 0) : left (n), right (n) {}
};

inline Stereo sine (double frequency, double amplitude, double sampleRate, size_t n)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = (float)(amplitude * std::sin (2.0 * M_PI * frequency * (double)i / sampleRate));
    return s;
}

inline Stereo noise (size_t n, int seed = 3)
{
    Stereo s (n);
    juce::Random random (seed);
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] = random.nextFloat() * 2.0f - 1.0f;
        s.right[i] = random.nextFloat() * 2.0f - 1.0f;
    }
    return s;
}

/** Amplitude of the component at a frequency, by correlation over the whole signal. */
inline double amplitudeAt (const std::vector<float>& x, double frequency, double sampleRate, size_t from = 0)
{
    double re = 0.0, im = 0.0;
    const size_t n = x.size() - from;
    for (size_t i = 0; i < n; ++i)
    {
        const double phase = 2.0 * M_PI * frequency * (double)i / sampleRate;
        re += x[from + i] * std::cos (phase);
        im += x[from + i] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double)n;
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

} // namespace zelt::test
