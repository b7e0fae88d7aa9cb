#pragma once

#include <cstddef>

namespace zelt::test
{

/** Counts the calls to malloc, calloc, realloc, the aligned allocators and free that the current
    thread makes while it lives, wherever they come from: the host test executable defines these
    functions itself (forwarding to the C library's), so a module loaded into it reaches them too,
    operator new and delete included. Not available under the sanitizers, which replace them. */
class ScopedMallocCounter
{
public:
    ScopedMallocCounter();
    ~ScopedMallocCounter();

    /** Allocations plus deallocations made by this thread so far. */
    std::size_t count() const noexcept;

    ScopedMallocCounter (const ScopedMallocCounter&) = delete;
    ScopedMallocCounter& operator= (const ScopedMallocCounter&) = delete;

private:
    bool wasCounting;
    std::size_t start;
};

} // namespace zelt::test
