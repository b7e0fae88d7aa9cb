#pragma once

#include <cstddef>

namespace zelt::test
{

/** Counts the allocations and deallocations that the current thread makes through the global operator
    new and delete while it lives (the test binary replaces them). Use it around code that must not
    allocate, such as the audio path. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    /** Allocations plus deallocations made by this thread so far. */
    std::size_t count() const noexcept;
    /** Bytes asked for by this thread's allocations so far (what was freed is not taken off). */
    std::size_t bytesAllocated() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    bool wasCounting;
    std::size_t start;
    std::size_t startBytes;
};

} // namespace zelt::test
