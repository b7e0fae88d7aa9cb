// STEREO DELAY, PING-PONG LR, PING-PONG RL and FREE DELAY against their double-precision reference.

#include "unit/KernelPrecisionCases.h"

#include "core/Constants.h"
#include "effects/EffectParameters.h"
#include "effects/StereoDelay.h"
#include "effects/dsp/OnePoleSmoother.h"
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

} // namespace

std::vector<KernelCase> stereoDelayCases()
{
    // The uneven rows rest on different times on the two sides, so that the stereo loops' feedbacks
    // are matched.
    return { stereoDelayCase ("STEREO DELAY", stereoDelay, { 0.5f, 0.5f, 0.5f }),
             stereoDelayCase ("STEREO DELAY uneven", stereoDelay, { 0.3f, 0.7f, 0.8f }),
             stereoDelayCase ("PING-PONG LR", pingPongLR, { 0.5f, 0.5f, 0.5f }),
             stereoDelayCase ("PING-PONG RL", pingPongRL, { 0.5f, 0.5f, 0.5f }),
             stereoDelayCase ("FREE DELAY", freeDelay, { 0.5f, 0.5f, 0.5f }),
             stereoDelayCase ("FREE DELAY uneven", freeDelay, { 0.01f, 1.0f, 0.9f }) };
}

} // namespace quarn::precision
