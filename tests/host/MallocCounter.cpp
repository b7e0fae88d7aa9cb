#include "MallocCounter.h"

#include <cerrno>

// glibc's own allocator entry points, which the definitions below forward to.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);
    void __libc_free (void*);
}

namespace
{
// Plain thread-locals of the executable: reading them allocates nothing.
thread_local bool counting = false;
thread_local std::size_t events = 0;

inline void note() noexcept
{
    if (counting)
        ++events;
}

bool isPowerOfTwo (std::size_t n) noexcept { return n != 0 && (n & (n - 1)) == 0; }
} // namespace

// Definitions in the executable come first in the dynamic linker's search, so they stand in for the C
// library's in every module that the tests load.
extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        note();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        note();
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        if (p != nullptr)
            note();
        __libc_free (p);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        note();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        note();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        if (!isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
            return EINVAL;

        note();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        note();
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        note();
        return __libc_pvalloc (size);
    }
}

namespace zelt::test
{

ScopedMallocCounter::ScopedMallocCounter() : wasCounting (counting), start (events) { counting = true; }

ScopedMallocCounter::~ScopedMallocCounter() { counting = wasCounting; }

std::size_t ScopedMallocCounter::count() const noexcept { return events - start; }

} // namespace zelt::test
