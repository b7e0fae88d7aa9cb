#include "core/ModulationParameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quarn
{
namespace
{
constexpr float noPoint = std::numeric_limits<float>::quiet_NaN();

bool sameBits (float a, float b) noexcept { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

void ModulationParameter::fill (std::vector<float>& buffer, Constant& holds, float value, int numSamples) noexcept
{
    if (numSamples <= holds.count && sameBits (value, holds.value))
        return;

    std::fill (buffer.begin(), buffer.begin() + numSamples, value);
    holds = { value, numSamples };
}

ModulationParameter::ModulationParameter (juce::AudioParameterFloat& p, int m, const juce::String* label)
    : parameter (&p), smoother1 (p.get()), smoother2 (p.get()), heldTarget (p.get()), mode (m), displayLabel (label),
      displayValue (p.get())
{
}

void ModulationParameter::setModulator (ParameterLane* lane, bool enabled)
{
    modulator.store (lane);
    modulationEnabled.store (enabled);
}

void ModulationParameter::clearModulator() { modulator.store (nullptr); }

void ModulationParameter::addModulationPoint (int sampleIndex, float value) noexcept
{
    if (sampleIndex < 0 || sampleIndex >= static_cast<int> (pointValues.size()))
        return;

    pointValues[static_cast<size_t> (sampleIndex)] = std::isfinite (value) ? value : 0.0f;
    restsFor = 0; // the block has work to do now
    firstPoint = firstPoint < 0 ? sampleIndex : std::min (firstPoint, sampleIndex);
    lastPoint = std::max (lastPoint, sampleIndex);
}

float ModulationParameter::toParameterValue (float v) const noexcept
{
    const auto& range = parameter->getNormalisableRange();

    if (mode == 1)
        return range.snapToLegalValue (range.start +
                                       (std::max (range.end, range.start) - range.start) * (v + 1.0f) * 0.5f);

    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v)));
}

void ModulationParameter::setBlockSize (int numSamples)
{
    const auto size = static_cast<size_t> (std::max (0, numSamples));
    targetBuffer.resize (size, 0.0f);
    smoothedBuffer.resize (size, 0.0f);
    pointValues.assign (size, noPoint);
    firstPoint = lastPoint = -1;
    targetHolds = smoothedHolds = {};
    restsFor = 0;
}

void ModulationParameter::setSampleRate (float newSampleRate)
{
    sampleRate = newSampleRate;
    coefficient = newSampleRate > 0.0f
                      ? 1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi / (newSampleRate * 0.005f))
                      : 1.0f;
}

void ModulationParameter::renderBlock (int runState, int numSamples) noexcept
{
    ModulationParameter* self = this;
    renderBlocks (&self, 1, runState, numSamples);
}

void ModulationParameter::renderBlocks (ModulationParameter* const* buffers, int count, int runState,
                                        int numSamples) noexcept
{
    // Glides are one long chain of dependent operations each; running several side by side lets
    // the processor overlap them. Every buffer still computes exactly its own sequence.
    ModulationParameter* group[glideGroupSize];
    int grouped = 0, groupSamples = 0;

    auto glideGroup = [&]
    {
        glide (group, grouped, groupSamples);
        for (int j = 0; j < grouped; ++j)
            group[j]->finishBlock (groupSamples);
        grouped = 0;
    };

    for (int b = 0; b < count; ++b)
    {
        auto& buffer = *buffers[b];

        // restsFor never exceeds the buffer's size, so a block it covers is the buffer's whole block.
        if (buffer.restsThrough (runState, numSamples))
            continue;

        const int n = std::min (numSamples, buffer.getBlockSize());

        if (!buffer.renderTarget (runState, n))
        {
            buffer.finishBlock (n);
            continue;
        }

        if (grouped == glideGroupSize || (grouped > 0 && n != groupSamples))
            glideGroup();

        group[grouped++] = &buffer;
        groupSamples = n;
    }

    if (grouped > 0)
        glideGroup();
}

bool ModulationParameter::restsThrough (int runState, int numSamples) noexcept
{
    // Nothing arrived for the block (a modulation point clears restsFor) and the buffers already hold
    // the target throughout, with both smoothers on it: renderTarget and finishBlock would rewrite
    // nothing. The display value already shows the target: the block that set restsFor published the
    // first smoothed value, which is the target.
    if (numSamples <= 0 || numSamples > restsFor)
        return false;

    return sameBits (parameter->get(), heldTarget) ||
           (modulator.load() != nullptr && modulationEnabled.load() && (runState == 2 || runState == 4));
}

void ModulationParameter::updateRest() noexcept
{
    // A smoother this close to zero would be moved onto zero by the next finishBlock.
    const bool tiny = std::abs (heldTarget) < 1.0e-15f && heldTarget != 0.0f;
    restsFor = smoother1 == heldTarget && smoother2 == heldTarget && sameBits (targetHolds.value, heldTarget) &&
                       sameBits (smoothedHolds.value, heldTarget) && !tiny
                   ? std::min (targetHolds.count, smoothedHolds.count)
                   : 0;
}

bool ModulationParameter::renderTarget (int runState, int numSamples) noexcept
{
    if (numSamples <= 0)
        return false;

    const bool modulated = modulator.load() != nullptr && modulationEnabled.load() && (runState == 2 || runState == 4);
    bool constantTarget = !modulated || firstPoint < 0;

    if (!modulated)
    {
        // A host may send a value that is not a number: the last good one holds.
        if (const auto value = parameter->get(); std::isfinite (value))
            heldTarget = value;

        fill (targetBuffer, targetHolds, heldTarget, numSamples);
    }
    else if (firstPoint < 0 || firstPoint >= numSamples)
    {
        fill (targetBuffer, targetHolds, heldTarget, numSamples);
        constantTarget = true;
    }
    else
    {
        // Points lie between firstPoint and lastPoint; the rest of the block holds.
        const int pointsEnd = std::min (lastPoint + 1, numSamples);
        const float before = heldTarget;
        bool moves = false;
        std::fill (targetBuffer.begin(), targetBuffer.begin() + firstPoint, heldTarget);

        for (int i = firstPoint; i < pointsEnd; ++i)
        {
            if (!std::isnan (pointValues[(size_t)i]))
            {
                heldTarget = toParameterValue (pointValues[(size_t)i]);
                moves = moves || !sameBits (heldTarget, before);
            }

            targetBuffer[(size_t)i] = heldTarget;
        }

        std::fill (targetBuffer.begin() + pointsEnd, targetBuffer.begin() + numSamples, heldTarget);

        // A lane that holds still writes the value the buffer already has: the block stays at rest.
        if (moves)
            targetHolds.count = 0;
        else
            targetHolds = { before, numSamples };
        constantTarget = !moves;
    }

    if (startsOnTarget)
    {
        smoother1 = smoother2 = targetBuffer[0];
        startsOnTarget = false;
    }

    if (constantTarget && smoother1 == heldTarget && smoother2 == heldTarget)
    {
        // At rest: every smoothing step would give the same value again.
        fill (smoothedBuffer, smoothedHolds, heldTarget, numSamples);
        return false;
    }

    smoothedHolds.count = 0;
    return true;
}

void ModulationParameter::glide (ModulationParameter* const* buffers, int count, int numSamples) noexcept
{
    // Unused places repeat the first buffer: they compute and store the very same values again.
    auto& b0 = *buffers[0];
    auto& b1 = *buffers[count > 1 ? 1 : 0];
    auto& b2 = *buffers[count > 2 ? 2 : 0];
    auto& b3 = *buffers[count > 3 ? 3 : 0];

    float x0 = b0.smoother1, y0 = b0.smoother2, x1 = b1.smoother1, y1 = b1.smoother2;
    float x2 = b2.smoother1, y2 = b2.smoother2, x3 = b3.smoother1, y3 = b3.smoother2;
    const float c0 = b0.coefficient, c1 = b1.coefficient, c2 = b2.coefficient, c3 = b3.coefficient;
    const float *t0 = b0.targetBuffer.data(), *t1 = b1.targetBuffer.data();
    const float *t2 = b2.targetBuffer.data(), *t3 = b3.targetBuffer.data();
    float *o0 = b0.smoothedBuffer.data(), *o1 = b1.smoothedBuffer.data();
    float *o2 = b2.smoothedBuffer.data(), *o3 = b3.smoothedBuffer.data();

    for (int i = 0; i < numSamples; ++i)
    {
        x0 += c0 * (t0[i] - x0);
        y0 += c0 * (x0 - y0);
        x1 += c1 * (t1[i] - x1);
        y1 += c1 * (x1 - y1);
        x2 += c2 * (t2[i] - x2);
        y2 += c2 * (x2 - y2);
        x3 += c3 * (t3[i] - x3);
        y3 += c3 * (x3 - y3);
        o0[i] = y0;
        o1[i] = y1;
        o2[i] = y2;
        o3[i] = y3;
    }

    b3.smoother1 = x3;
    b3.smoother2 = y3;
    b2.smoother1 = x2;
    b2.smoother2 = y2;
    b1.smoother1 = x1;
    b1.smoother2 = y1;
    b0.smoother1 = x0;
    b0.smoother2 = y0;
}

void ModulationParameter::finishBlock (int numSamples) noexcept
{
    if (numSamples > 0)
    {
        // In single precision a glide stalls a few units in the last place short of its target (at 1.0
        // about 1e-6 below), which would keep int() mappings such as int (17 x) from ever reaching
        // their last entry. Once within a hair of the target, settle on it exactly.
        const float lastTarget = targetBuffer[(size_t)numSamples - 1];

        // No glide keeps a state that is not a number: it would never leave it.
        if (!std::isfinite (smoother1) || !std::isfinite (smoother2))
            smoother1 = smoother2 = lastTarget;

        const float settleDistance = 1.0e-5f * std::max (1.0f, std::abs (lastTarget));
        if (std::abs (lastTarget - smoother1) <= settleDistance)
        {
            smoother1 = lastTarget;
            if (std::abs (smoother1 - smoother2) <= settleDistance)
                smoother2 = smoother1;
        }

        // Keep the smoothers out of the denormal range once they have settled.
        if (std::abs (smoother1) < 1.0e-15f)
            smoother1 = 0.0f;
        if (std::abs (smoother2) < 1.0e-15f)
            smoother2 = 0.0f;

        displayValue.store (smoothedBuffer[0], std::memory_order_relaxed);
    }

    if (firstPoint >= 0)
        std::fill (pointValues.begin() + firstPoint, pointValues.begin() + lastPoint + 1, noPoint);

    firstPoint = lastPoint = -1;
    updateRest();
}

void ModulationParameter::copySmoothedFrom (const ModulationParameter& source, int numSamples) noexcept
{
    numSamples = std::min ({ numSamples, source.getBlockSize(), getBlockSize() });
    restsFor = 0;

    if (numSamples <= 0)
        return;

    if (numSamples <= source.smoothedHolds.count)
    {
        fill (smoothedBuffer, smoothedHolds, source.smoothedHolds.value, numSamples);
        return;
    }

    std::copy (source.smoothedBuffer.begin(), source.smoothedBuffer.begin() + numSamples, smoothedBuffer.begin());
    smoothedHolds.count = 0;
}

} // namespace quarn
