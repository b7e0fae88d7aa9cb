// The kernels compared with their double-precision references, one row each.

#include "unit/KernelPrecisionCases.h"

namespace quarn::precision
{

const std::vector<KernelCase>& kernelCases()
{
    static const std::vector<KernelCase> cases = {
        // { "NAME", { p1, p2, p3 }, reference factory, candidate factory },
    };
    return cases;
}

} // namespace quarn::precision
