/*
 * Replaces the global operator new and delete with malloc and free wrappers that, while the
 * current thread's counting flag is set, count each allocation and each non-null release as one
 * event and add each requested size to a byte total. The three counters are thread_local, so a
 * ScopedAllocationCounter sees only its own thread's work: it snapshots the totals when built,
 * turns counting on, and puts the previous flag back when destroyed, which lets counters nest.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local std::size_t events = 0;
thread_local std::size_t bytes = 0;

void* allocate (std::size_t size)
{
    if (counting)
    {
        ++events;
        bytes += size;
    }
    // A zero-byte request still asks malloc for one byte; a failed malloc throws bad_alloc, which
    // the nothrow forms turn into nullptr.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    // Freeing null is not counted as an event.
    if (p != nullptr && counting)
        ++events;
    std::free (p);
}
} // namespace

// Replacements of the global allocation functions for the whole test binary.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }

namespace zelt::test
{

ScopedAllocationCounter::ScopedAllocationCounter() : wasCounting (counting), start (events), startBytes (bytes)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { counting = wasCounting; }

// Counts since construction, including those made inside any nested counter.
std::size_t ScopedAllocationCounter::count() const noexcept { return events - start; }

std::size_t ScopedAllocationCounter::bytesAllocated() const noexcept { return bytes - startBytes; }

} // namespace zelt::test
