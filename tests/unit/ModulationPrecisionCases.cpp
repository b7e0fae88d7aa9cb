// PHASER 4, 6, 8, 12 and CHORUS against their double-precision references.

#include "unit/KernelPrecisionCases.h"

#include "effects/Chorus.h"
#include "effects/EffectParameters.h"
#include "effects/Phaser.h"
#include "reference/ChorusReference.h"
#include "reference/PhaserReference.h"

#include <algorithm>
#include <array>

namespace quarn::precision
{

namespace
{
// PHASER 4, 6, 8, 12 and CHORUS: the slot's mappings of their parameters.

/** p1 depth, p2 LFO rate, p3 feedback; the sections sweep 800 + 600 x lfo x depth Hz. */
template <typename Kernel>
class PhaserRunner : public KernelRunner
{
public:
    // The stage count is fixed per case and handed to the kernel on every block, so reference and
    // candidate always run the same number of stages.
    explicit PhaserRunner (int stagesToUse) : stages (stagesToUse) {}

    // The rate is narrowed to float for the kernel, and its result tells the harness whether the
    // kernel is ready.
    bool prepare (double rate) override { return phaser.prepare ((float)rate); }

    void process (const float* inputL, const float* inputR, const float* const* p, float* outputL, float* outputR,
                  int numSamples) override
    {
        // The LFO rate is mapped per sample, so a rate that moves within a block is followed
        // sample by sample.
        for (int i = 0; i < numSamples; ++i)
            rates[(size_t)i] = lfoRateHz (p[1][i]);
        // The LFO writes into the kernel's own frequency buffer, which is then rewritten in place
        // to Hz, so the mapping must come after the LFO call.
        float* frequency = phaser.frequency.data();
        phaser.lfo.process (rates.data(), frequency, numSamples);
        // With an LFO output of 0.5 and a depth of 1, this gives 800 + 600 x 0.5 x 1 = 1100 Hz.
        for (int i = 0; i < numSamples; ++i)
            frequency[i] = 800.0f + 600.0f * frequency[i] * p[0][i];
        phaser.process (inputL, inputR, frequency, p[2], stages, outputL, outputR, numSamples);
    }

private:
    Kernel phaser;
    int stages;
    // The buffer holds kernelBlockSize rates, so a block must not be longer than that.
    std::array<float, kernelBlockSize> rates{};
};

/** p1 voices (1 to 6, from the block's first value), p2 rate 0.005 to 4.955 Hz, p3 depth. */
template <typename Kernel>
class ChorusRunner : public KernelRunner
{
public:
    bool prepare (double rate) override { return chorus.prepare ((float)rate); }

    void process (const float* inputL, const float* inputR, const float* const* p, float* outputL, float* outputR,
                  int numSamples) override
    {
        // p2 at 0 gives 0.005 Hz and at 1 gives 4.955 Hz.
        for (int i = 0; i < numSamples; ++i)
            rates[(size_t)i] = 4.95f * p[1][i] + 0.005f;
        // Only the block's first p1 value counts, so the voice count holds for the whole block;
        // the clamp keeps it within 1 to 6.
        const int voices = std::clamp (truncatedMapping (5.0f * p[0][0] + 1.0f), 1, 6);
        chorus.process (inputL, inputR, rates.data(), p[2], voices, outputL, outputR, numSamples);
    }

private:
    Kernel chorus;
    std::array<float, kernelBlockSize> rates{};
};

// Both factories capture the arguments by value and build a fresh runner on each call, so
// reference and candidate get the same constructor arguments.
template <template <typename> class Runner, typename Reference, typename Candidate, typename... Args>
KernelCase makeModulationCase (const char* name, std::array<float, 3> resting, Args... args)
{
    return { name,
             { resting[0], resting[1], resting[2] },
             [=] { return std::unique_ptr<KernelRunner> (new Runner<Reference> (args...)); },
             [=] { return std::unique_ptr<KernelRunner> (new Runner<Candidate> (args...)); } };
}

// The resting values are depth 1, rate 0.5 and feedback 0.7, shared by all stage counts.
KernelCase phaserCase (const char* name, int stages)
{
    return makeModulationCase<PhaserRunner, reference::Phaser, Phaser> (name, { 1.0f, 0.5f, 0.7f }, stages);
}
} // namespace

// The chorus runners take no constructor arguments and rest at voices 1, rate 0.5 and depth 0.5.
std::vector<KernelCase> modulationCases()
{
    return { phaserCase ("PHASER 4", 4), phaserCase ("PHASER 6", 6), phaserCase ("PHASER 8", 8),
             phaserCase ("PHASER 12", 12),
             makeModulationCase<ChorusRunner, reference::Chorus, Chorus> ("CHORUS", { 1.0f, 0.5f, 0.5f }) };
}

} // namespace quarn::precision
