// The kernels compared with their double-precision references: the rows of each family of types.

#include "unit/KernelPrecisionCases.h"

namespace quarn::precision
{

const std::vector<KernelCase>& kernelCases()
{
    static const std::vector<KernelCase> cases = []
    {
        std::vector<KernelCase> all;
        for (auto family : { stereoDelayCases, tapDelayCases, reverbCases, modulationCases })
            for (auto& row : family())
                all.push_back (std::move (row));
        return all;
    }();
    return cases;
}

} // namespace quarn::precision
