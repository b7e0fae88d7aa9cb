// BALL DOWN, BALL UP and RAIN DROP against their double-precision references.

#include "unit/KernelPrecisionCases.h"

#include "effects/BallDelay.h"
#include "effects/EffectParameters.h"
#include "effects/RainDrop.h"
#include "effects/dsp/OnePoleSmoother.h"
#include "reference/BallDelayReference.h"
#include "reference/RainDropReference.h"

#include <algorithm>

namespace quarn::precision
{

// BALL DOWN, BALL UP, RAIN DROP: the slot takes the delay (and the bounce count) from the first sample
// of each block, the feedback per sample through its own smoother.
namespace
{
/** The feedback the slot hands the tap delays: parameter 2 through the slot's smoother. */
class SmoothedFeedback
{
public:
    void prepare (double rate)
    {
        smoother.prepare ((float)rate);
        first = true;
    }

    const float* operator() (const float* p2, int n)
    {
        if (first)
            smoother.state = p2[0];
        first = false;
        buffer.assign (p2, p2 + n);
        smoother.process (buffer.data(), buffer.data(), n);
        return buffer.data();
    }

private:
    OnePoleSmoother smoother;
    bool first = true;
    std::vector<float> buffer;
};

template <typename Ball, int direction>
class BallRunner : public KernelRunner
{
public:
    bool prepare (double rate) override
    {
        feedback.prepare (rate);
        return ball->prepare ((float)rate);
    }

    void process (const float* inputL, const float* inputR, const float* const* p, float* outputL, float* outputR,
                  int n) override
    {
        const float delaySeconds = shortDivisionSeconds (truncatedMapping (11.0f * p[0][0]), 120.0f);
        const int bounces = std::clamp (truncatedMapping (15.0f * p[2][0] + 1.0f), 1, 16);
        ball->process (inputL, inputR, delaySeconds, feedback (p[1], n), bounces, direction, outputL, outputR, n);
    }

private:
    std::unique_ptr<Ball> ball = std::make_unique<Ball>();
    SmoothedFeedback feedback;
};

template <typename Rain>
class RainRunner : public KernelRunner
{
public:
    bool prepare (double rate) override
    {
        feedback.prepare (rate);
        return rain->prepare ((float)rate);
    }

    void process (const float* inputL, const float* inputR, const float* const* p, float* outputL, float* outputR,
                  int n) override
    {
        rain->process (inputL, inputR, rainDropSeconds (p[0][0]), feedback (p[1], n), outputL, outputR, n);
    }

private:
    std::unique_ptr<Rain> rain = std::make_unique<Rain> (Rain::standardFactors());
    SmoothedFeedback feedback;
};

template <typename Runner>
std::unique_ptr<KernelRunner> make()
{
    return std::make_unique<Runner>();
}
} // namespace

std::vector<KernelCase> tapDelayCases()
{
    // At rest in the middle, and as in the heaviest chain (16 bounces).
    return {
        { "BALL DOWN",
          { 0.5f, 0.5f, 0.5f },
          make<BallRunner<reference::BallDelay, 0>>,
          make<BallRunner<BallDelay, 0>> },
        { "BALL DOWN 16",
          { 1.0f, 0.9f, 1.0f },
          make<BallRunner<reference::BallDelay, 0>>,
          make<BallRunner<BallDelay, 0>> },
        { "BALL UP", { 0.5f, 0.5f, 0.5f }, make<BallRunner<reference::BallDelay, 1>>, make<BallRunner<BallDelay, 1>> },
        { "RAIN DROP", { 0.5f, 0.5f, 0.0f }, make<RainRunner<reference::RainDrop>>, make<RainRunner<RainDrop>> },
        { "RAIN DROP LONG", { 1.0f, 0.9f, 0.0f }, make<RainRunner<reference::RainDrop>>, make<RainRunner<RainDrop>> },
    };
}

} // namespace quarn::precision
