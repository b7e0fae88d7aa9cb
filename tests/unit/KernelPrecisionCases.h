#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quarn::precision
{

/** One kernel behind the slot's interface: the three slot parameters (0 to 1, one value per sample) in,
    a stereo output out. Each case maps the parameters the way the slot does for its type. */
class KernelRunner
{
public:
    virtual ~KernelRunner() = default;
    virtual bool prepare (double rate) = 0;
    virtual void process (const float* inputL, const float* inputR, const float* const* parameters, float* outputL,
                          float* outputR, int numSamples) = 0;
};

/** A kernel in its reference (double precision) and current forms. */
struct KernelCase
{
    const char* name;
    float resting[3]; ///< the slot parameters of the resting runs
    std::function<std::unique_ptr<KernelRunner>()> makeReference, makeCandidate;
};

// The rows of each family, one file each.
std::vector<KernelCase> stereoDelayCases();
std::vector<KernelCase> tapDelayCases();
std::vector<KernelCase> reverbCases();
std::vector<KernelCase> modulationCases();

/** Every kernel whose arithmetic was lowered from the reference's. */
const std::vector<KernelCase>& kernelCases();

} // namespace quarn::precision
