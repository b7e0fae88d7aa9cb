/*
 * A chorus of up to maxVoices voices, each an LFO-swept delay line per channel whose outputs are
 * summed. process clamps the voice count and splits the buffer into kernel blocks. processBlock
 * clears the outputs, advances each voice's LFO and turns its modulation into per-sample delays
 * around a centre per channel. runLine reads each line with cubic interpolation and writes its
 * input plus the limited feedback of its previous read.
 */
#include "reference/ChorusReference.h"

#include "effects/dsp/CubicReadBehind.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quarn::reference
{

Chorus::Chorus() noexcept
{
    // Every voice line on both channels spans at most one second.
    for (auto* lines : { &voiceLinesL, &voiceLinesR })
        for (auto& line : *lines)
            line.maxSeconds = 1.0f;
}

bool Chorus::prepare (float sampleRate)
{
    for (auto& lfo : voiceLfos)
        lfo.prepare (sampleRate);

    // The LFOs are prepared whatever happens; the result reports only the lines.
    return prepareAllLines (sampleRate, voiceLinesL, voiceLinesR);
}

bool Chorus::isReady() const noexcept { return allLinesPrepared (voiceLinesL, voiceLinesR); }

void Chorus::runLine (DelayLine& line, const float* input, const float* delaySeconds, float* output,
                      int numSamples) noexcept
{
    const double rate = (double)line.sampleRate;

    // The output is left unchanged and the write position does not move.
    if (!line.isPrepared())
    {
        line.lastOutput = 0.0f; // an unprepared line reads 0
        for (int i = 0; i < numSamples; ++i)
            output[i] += 0.0f;
        return;
    }

    // The line's state lives in locals for the loop.
    float* const ring = line.buffer.get();
    const int length = line.length;
    int writeIndex = line.writeIndex;
    float last = line.lastOutput;

    // While every delay of a chunk reaches further back than the chunk is long (plus the cubic's two
    // newer points), the chunk's reads never see its own writes: they run first, all at once, and the
    // writes with the feedback follow. Other delays take the sample-by-sample path.
    constexpr int maxChunk = 64;
    double delays[maxChunk];
    float reads[maxChunk];

    for (int start = 0; start < numSamples;)
    {
        const int count = std::min (maxChunk, numSamples - start);
        double nearest = (double)length;
        for (int j = 0; j < count; ++j)
        {
            const double d = (double)delaySeconds[start + j] * rate;
            delays[j] = d;
            // A single delay outside the cubic's reach sets nearest to -1, and min keeps it there
            // for the rest of the chunk, so that chunk takes the sample-by-sample path.
            nearest = withinCubicBehind (d, length) ? std::min (nearest, d) : -1.0;
        }
        // Example: a nearest delay of 40 samples gives together = 37. The rest of the chunk is
        // planned again on the next pass, starting after those 37.
        const int together = std::min (count, (int)nearest - 3);

        if (together > 0)
        {
            readCubicBehindRun (ring, length, writeIndex, delays, reads, together);

            // Sample j writes its input plus the feedback of the read before it.
            float previous[maxChunk];
            // previous holds the reads shifted by one, with the read before the chunk first, so
            // sample j's feedback matches the sequential path.
            previous[0] = last;
            std::copy (reads, reads + together - 1, previous + 1);
            for (int j = 0; j < together;)
            {
                // Each run stops at the ring's end, where the write position wraps to 0.
                const int n = std::min (together - j, length - writeIndex);
                float* const to = ring + writeIndex;
                const float* const in = input + start + j;
                const float* const fed = previous + j;
                for (int k = 0; k < n; ++k)
                    to[k] = in[k] + limitFeedback (lineFeedback * fed[k]);
                j += n;
                writeIndex += n;
                if (writeIndex >= length)
                    writeIndex = 0;
            }

            for (int j = 0; j < together; ++j)
                output[start + j] += reads[j];
            last = reads[together - 1];
            start += together;
            continue;
        }

        // Here the write comes before the read, so a short delay can reach the sample just
        // written.
        for (int j = 0; j < count; ++j)
        {
            ring[writeIndex] = input[start + j] + limitFeedback (lineFeedback * last);
            const double d = delays[j];
            if (withinCubicBehind (d, length))
            {
                last = readCubicBehind (ring, length, writeIndex, d);
            }
            else
            {
                // line.read works from the line's own write position, so the local one is stored
                // first. Negative delays read at 0.
                line.writeIndex = writeIndex;
                last = line.read (d > 0.0 ? d : 0.0);
            }
            if (++writeIndex >= length)
                writeIndex = 0;
            output[start + j] += last;
        }
        start += count;
    }

    line.writeIndex = writeIndex;
    line.lastOutput = last;
}

void Chorus::processBlock (const float* inputL, const float* inputR, const float* rate, const float* depth, int voices,
                           float* outputL, float* outputR, int numSamples) noexcept
{
    const bool stereo = inputR != nullptr && outputR != nullptr;

    // Cleared because runLine adds each voice's output on top.
    std::fill (outputL, outputL + numSamples, 0.0f);
    if (stereo)
        std::fill (outputR, outputR + numSamples, 0.0f);

    // Voices that have always been used together run in step: a voice whose phase is where the last
    // advanced voice's phase started this block takes that voice's phases instead of advancing its own.
    float startPhase = 0.0f, endPhase = 0.0f, stepRate = 0.0f;
    bool advanced = false;

    for (int v = 0; v < voices; ++v)
    {
        auto& lfo = voiceLfos[(size_t)v];
        // Voices are spread evenly over the cycle; three voices sit at 0, 1/3 and 2/3.
        lfo.phaseOffset = (float)v * (1.0f / (float)voices);

        // memcmp compares the phases bit for bit. An in-step voice renders from the phases buffer
        // that the earlier voice's advance filled.
        const bool inStep =
            advanced && std::memcmp (&lfo.phase, &startPhase, sizeof (float)) == 0 && lfo.inverseSampleRate == stepRate;
        if (inStep)
        {
            lfo.phase = endPhase;
        }
        else
        {
            startPhase = lfo.phase;
            stepRate = lfo.inverseSampleRate;
            lfo.advance (rate, phases.data(), numSamples);
            endPhase = lfo.phase;
            advanced = true;
        }
        lfo.render (phases.data(), modulation.data(), numSamples);

        for (int i = 0; i < numSamples; ++i)
            modulation[(size_t)i] *= depth[i] * sweepSeconds;

        // Both channels share one modulation but each has its own centre delay.
        for (int i = 0; i < numSamples; ++i)
            delay[(size_t)i] = modulation[(size_t)i] + centreSecondsL;
        runLine (voiceLinesL[(size_t)v], inputL, delay.data(), outputL, numSamples);

        if (stereo)
        {
            for (int i = 0; i < numSamples; ++i)
                delay[(size_t)i] = modulation[(size_t)i] + centreSecondsR;
            runLine (voiceLinesR[(size_t)v], inputR, delay.data(), outputR, numSamples);
        }
    }
}

void Chorus::process (const float* inputL, const float* inputR, const float* rate, const float* depth, int voices,
                      float* outputL, float* outputR, int numSamples) noexcept
{
    // The voice count also sets the phase offsets in processBlock.
    voices = std::clamp (voices, 1, maxVoices);
    const bool stereo = inputR != nullptr && outputR != nullptr;

    // Each kernel block runs processBlock with the pointers moved to that block's start.
    forEachKernelBlock (numSamples,
                        [&] (int start, int count)
                        {
                            processBlock (inputL + start, stereo ? inputR + start : nullptr, rate + start,
                                          depth + start, voices, outputL + start, stereo ? outputR + start : nullptr,
                                          count);
                        });
}

} // namespace quarn::reference
