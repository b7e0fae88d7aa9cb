// REV SMALL, REV MEDIUM and REV LARGE against their double-precision reference.

#include "unit/KernelPrecisionCases.h"

#include "effects/EffectParameters.h"
#include "effects/Reverb.h"
#include "reference/ReverbReference.h"

#include <memory>

namespace quarn::precision
{

namespace
{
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
} // namespace

std::vector<KernelCase> reverbCases()
{
    return { reverbCase ("REV SMALL", 3), reverbCase ("REV MEDIUM", 5), reverbCase ("REV LARGE", 7) };
}

} // namespace quarn::precision
