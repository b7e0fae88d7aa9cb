// The kernels compared with their double-precision references, one row each.

#include "unit/KernelPrecisionCases.h"

#include "core/Constants.h"
#include "effects/EffectParameters.h"
#include "effects/Reverb.h"
#include "effects/StereoDelay.h"
#include "effects/dsp/OnePoleSmoother.h"
#include "reference/ReverbReference.h"
#include "reference/StereoDelayReference.h"

#include <array>
#include <utility>

namespace quarn::precision
{

namespace
{
// STEREO DELAY, PING-PONG LR, PING-PONG RL and FREE DELAY (types 1, 2, 3 and 22) ---------------------

/** The slot's mapping for the two-line delays: the times are note divisions at 120 BPM (FREE DELAY's
    are seconds), the third parameter is the feedback, and each goes through the slot's glide. */
template <typename Delay>
class StereoDelayRunner : public KernelRunner
{
public:
    StereoDelayRunner (int effectType, std::unique_ptr<Delay> kernel) : type (effectType), delay (std::move (kernel)) {}

    bool prepare (double rate) override
    {
        for (auto& s : smoothers)
            s.prepare ((float)rate);
        for (auto& w : work)
            w.assign (8192, 0.0f);
        return delay->prepare ((float)rate);
    }

    void process (const float* inputL, const float* inputR, const float* const* parameters, float* outputL,
                  float* outputR, int numSamples) override
    {
        for (int k = 0; k < 3; ++k)
        {
            for (int i = 0; i < numSamples; ++i)
                work[(size_t)k][(size_t)i] = map (k, parameters[k][i]);
            if (!started)
                smoothers[(size_t)k].state = work[(size_t)k][0]; // the glides start on the first values
            smoothers[(size_t)k].process (work[(size_t)k].data(), work[(size_t)k].data(), numSamples);
        }
        started = true;

        const int mode = type == freeDelay ? 0 : type - stereoDelay;
        delay->process (inputL, inputR, mode, work[0].data(), work[1].data(), work[2].data(), outputL, outputR,
                        numSamples);
    }

private:
    float map (int parameter, float p) const noexcept
    {
        if (parameter == 2)
            return p;
        if (type == freeDelay)
            return freeDelaySeconds (p);
        const int k = truncatedMapping (17.0f * p);
        return longDivisionSeconds (k >= 0 && k < 18 ? k : 6, 120.0f);
    }

    int type;
    std::unique_ptr<Delay> delay;
    std::array<OnePoleSmoother, 3> smoothers;
    std::array<std::vector<float>, 3> work;
    bool started = false;
};

KernelCase stereoDelayCase (const char* name, int type, std::array<float, 3> resting)
{
    return { name,
             { resting[0], resting[1], resting[2] },
             [type]
             {
                 return std::make_unique<StereoDelayRunner<reference::StereoDelay>> (
                     type, std::make_unique<reference::StereoDelay>());
             },
             [type]
             {
                 // FREE DELAY's lines span its longest time, as the slot makes them.
                 const float span = type == freeDelay ? freeDelaySeconds (1.0f) : StereoDelay::longestSeconds;
                 return std::make_unique<StereoDelayRunner<StereoDelay>> (type, std::make_unique<StereoDelay> (span));
             } };
}

// REV SMALL, REV MEDIUM, REV LARGE -------------------------------------------------------------------
/** A reverb as the slot drives it: the pre-delay from p1 and the damping from p3 at the block's start,
    the decay from p2 per sample. */
template <typename ReverbKind>
class ReverbRunner : public KernelRunner
{
public:
    ReverbRunner (std::unique_ptr<ReverbKind> r, int roomSize) : reverb (std::move (r)), size (roomSize) {}

    bool prepare (double rate) override { return reverb->prepare ((float)rate); }

    void process (const float* inputL, const float* inputR, const float* const* parameters, float* outputL,
                  float* outputR, int numSamples) override
    {
        reverb->process (inputL, inputR, reverbPreDelaySeconds (parameters[0][0]), size, parameters[1],
                         2.0f * parameters[2][0] - 1.0f, outputL, outputR, numSamples);
    }

private:
    std::unique_ptr<ReverbKind> reverb;
    int size;
};

KernelCase reverbCase (const char* name, int size)
{
    return { name,
             { 0.5f, 0.9f, 0.5f },
             [size] {
                 return std::make_unique<ReverbRunner<reference::Reverb>> (std::make_unique<reference::Reverb>(), size);
             },
             [size] { return std::make_unique<ReverbRunner<Reverb>> (std::make_unique<Reverb> (size), size); } };
}
// end of REV SMALL, REV MEDIUM, REV LARGE ------------------------------------------------------------
} // namespace

const std::vector<KernelCase>& kernelCases()
{
    static const std::vector<KernelCase> cases = {
        // { "NAME", { p1, p2, p3 }, reference factory, candidate factory },

        // STEREO DELAY, PING-PONG LR, PING-PONG RL and FREE DELAY; the uneven rows rest on different
        // times on the two sides, so that the stereo loops' feedbacks are matched.
        stereoDelayCase ("STEREO DELAY", stereoDelay, { 0.5f, 0.5f, 0.5f }),
        stereoDelayCase ("STEREO DELAY uneven", stereoDelay, { 0.3f, 0.7f, 0.8f }),
        stereoDelayCase ("PING-PONG LR", pingPongLR, { 0.5f, 0.5f, 0.5f }),
        stereoDelayCase ("PING-PONG RL", pingPongRL, { 0.5f, 0.5f, 0.5f }),
        stereoDelayCase ("FREE DELAY", freeDelay, { 0.5f, 0.5f, 0.5f }),
        stereoDelayCase ("FREE DELAY uneven", freeDelay, { 0.01f, 1.0f, 0.9f }),

        // REV SMALL, REV MEDIUM and REV LARGE
        reverbCase ("REV SMALL", 3),
        reverbCase ("REV MEDIUM", 5),
        reverbCase ("REV LARGE", 7),
    };
    return cases;
}

} // namespace quarn::precision
