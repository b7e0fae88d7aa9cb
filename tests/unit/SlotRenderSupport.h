#pragma once

#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace zelt::test
{

/** Two channels of samples. */
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    size_t size() const { return left.size(); }
};

/** Slot 1 of a prepared, stopped processor with an effect type and fixed parameters, slot mix and
    master mix 1 (the output is the wet signal alone) unless a mix is given. The type is chosen once
    the parameter buffers have settled, so the slot's glides start on the raw values, and a second of
    silence lets them settle on the type's mapping. */
class SlotRenderer
{
public:
    SlotRenderer (int type, float p1, float p2, float p3, double sampleRate = 48000.0, float mix = 1.0f)
        : rate (sampleRate), processor (makePreparedProcessor (sampleRate, preparedBlockSize))
    {
        processor->setRunState (1);
        set ("effect1-param1", p1);
        set ("effect1-param2", p2);
        set ("effect1-param3", p3);
        set ("effect1-dry-wet", mix);
        set ("dry-wet", 1.0f);
        render (Stereo ((size_t)(0.1 * sampleRate)), 4096); // the parameter buffers settle first
        processor->getEffect (0).setType (type);
        render (Stereo ((size_t)sampleRate), 4096);
    }

    void set (const juce::String& id, float value)
    {
        processor->getValueTreeState().getParameter (id)->setValueNotifyingHost (value);
    }

    /** Processes the input in blocks of blockSize samples and returns the output. */
    Stereo render (const Stereo& input, int blockSize = 512)
    {
        Stereo output = input;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (size_t start = 0; start < input.size(); start += (size_t)blockSize)
        {
            const int n = (int)std::min ((size_t)blockSize, input.size() - start);
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, input.left.data() + start, n);
            buffer.copyFrom (1, 0, input.right.data() + start, n);
            processor->processBlock (buffer, midi);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.left.begin() + (long)start);
            std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, output.right.begin() + (long)start);
        }
        return output;
    }

    quarn::QuarnAudioProcessor& getProcessor() { return *processor; }
    double getSampleRate() const { return rate; }

    static constexpr int preparedBlockSize = 8192;

private:
    double rate;
    std::unique_ptr<quarn::QuarnAudioProcessor> processor;
};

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

inline Stereo sine (size_t length, double frequency, double sampleRate, float amplitude = 0.5f)
{
    Stereo s (length);
    for (size_t i = 0; i < length; ++i)
        s.left[i] = s.right[i] =
            amplitude * (float)std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double)i / sampleRate);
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

/** The complex amplitude of one frequency in a signal (a single DFT bin at any frequency). */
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

} // namespace zelt::test
