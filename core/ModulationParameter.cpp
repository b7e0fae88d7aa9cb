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
    numSamples = std::min (numSamples, static_cast<int> (targetBuffer.size()));

    const bool modulated = modulator.load() != nullptr && modulationEnabled.load() && (runState == 2 || runState == 4);

    if (numSamples > 0)
    {
        const bool constantTarget = !modulated || firstPoint < 0;

        if (!modulated)
        {
            heldTarget = parameter->get();
            fill (targetBuffer, targetHolds, heldTarget, numSamples);
        }
        else if (firstPoint < 0 || firstPoint >= numSamples)
        {
            fill (targetBuffer, targetHolds, heldTarget, numSamples);
        }
        else
        {
            // Points lie between firstPoint and lastPoint; the rest of the block holds.
            const int pointsEnd = std::min (lastPoint + 1, numSamples);
            std::fill (targetBuffer.begin(), targetBuffer.begin() + firstPoint, heldTarget);

            for (int i = firstPoint; i < pointsEnd; ++i)
            {
                if (!std::isnan (pointValues[(size_t)i]))
                    heldTarget = toParameterValue (pointValues[(size_t)i]);

                targetBuffer[(size_t)i] = heldTarget;
            }

            std::fill (targetBuffer.begin() + pointsEnd, targetBuffer.begin() + numSamples, heldTarget);
            targetHolds.count = 0;
        }

        if (constantTarget && smoother1 == heldTarget && smoother2 == heldTarget)
        {
            // At rest: every smoothing step would give the same value again.
            fill (smoothedBuffer, smoothedHolds, heldTarget, numSamples);
        }
        else
        {
            // The smoothers live in registers here: the buffer writes cannot reach them.
            float s1 = smoother1, s2 = smoother2;
            const float c = coefficient;
            const float* target = targetBuffer.data();
            float* smoothed = smoothedBuffer.data();

            for (int i = 0; i < numSamples; ++i)
            {
                s1 += c * (target[i] - s1);
                s2 += c * (s1 - s2);
                smoothed[i] = s2;
            }

            smoother1 = s1;
            smoother2 = s2;
            smoothedHolds.count = 0;
        }

        // In single precision a glide stalls a few units in the last place short of its target (at 1.0
        // about 1e-6 below), which would keep int() mappings such as int (17 x) from ever reaching
        // their last entry. Once within a hair of the target, settle on it exactly.
        const float lastTarget = targetBuffer[(size_t)numSamples - 1];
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
}

void ModulationParameter::copySmoothedFrom (const ModulationParameter& source, int numSamples) noexcept
{
    numSamples = std::min ({ numSamples, source.getBlockSize(), getBlockSize() });

    if (numSamples <= 0)
        return;

    if (float value; source.isSmoothedConstant (numSamples, value))
    {
        fill (smoothedBuffer, smoothedHolds, value, numSamples);
        return;
    }

    std::copy (source.smoothedBuffer.begin(), source.smoothedBuffer.begin() + numSamples, smoothedBuffer.begin());
    smoothedHolds.count = 0;
}

} // namespace quarn
