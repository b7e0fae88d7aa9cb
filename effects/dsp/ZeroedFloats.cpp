#include "effects/dsp/ZeroedFloats.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <utility>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace quarn
{

namespace
{
std::atomic<std::size_t> mappedTotal{ 0 };

/** Zeroed pages from the system, mapped on first touch; null when they cannot be had. */
void* mapZeroedPages (std::size_t bytes) noexcept
{
#if defined(_WIN32)
    return VirtualAlloc (nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* pages = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return nullptr;
#if defined(MADV_NOHUGEPAGE)
    // Small pages: a huge page would be zeroed whole (2 MB) by the write that first touches it, which on
    // the audio thread is a burst; small ones come a few per block.
    madvise (pages, bytes, MADV_NOHUGEPAGE);
#endif
    return pages;
#endif
}

void unmapPages (void* pages, std::size_t bytes) noexcept
{
#if defined(_WIN32)
    (void)bytes;
    VirtualFree (pages, 0, MEM_RELEASE);
#else
    munmap (pages, bytes);
#endif
}
} // namespace

ZeroedFloats::ZeroedFloats (ZeroedFloats&& other) noexcept
    : data (std::exchange (other.data, nullptr)), count (std::exchange (other.count, 0)),
      mapped (std::exchange (other.mapped, false))
{
}

ZeroedFloats& ZeroedFloats::operator= (ZeroedFloats&& other) noexcept
{
    if (this != &other)
    {
        reset();
        data = std::exchange (other.data, nullptr);
        count = std::exchange (other.count, 0);
        mapped = std::exchange (other.mapped, false);
    }
    return *this;
}

bool ZeroedFloats::allocate (std::size_t numFloats) noexcept
{
    reset();

    if (numFloats == 0 || numFloats > SIZE_MAX / sizeof (float))
        return false;

    const std::size_t bytes = numFloats * sizeof (float);
    const bool map = bytes >= mappedFromBytes;
    void* memory = map ? mapZeroedPages (bytes) : std::calloc (numFloats, sizeof (float));
    if (memory == nullptr)
        return false;

    data = static_cast<float*> (memory);
    count = numFloats;
    mapped = map;
    if (mapped)
        mappedTotal.fetch_add (bytes, std::memory_order_relaxed);
    return true;
}

void ZeroedFloats::touch (std::size_t from, std::size_t numFloats) noexcept
{
    if (!mapped || count == 0)
        return;

    // One float in every 4 KB (the smallest page there is), read and written back.
    constexpr std::size_t step = 4096 / sizeof (float);
    numFloats = std::min (numFloats, count);
    from %= count;
    for (std::size_t i = 0; i < numFloats; i += step)
    {
        volatile float* value = data + (from + i) % count;
        *value = *value;
    }
    if (numFloats > 0)
    {
        volatile float* last = data + (from + numFloats - 1) % count;
        *last = *last;
    }
}

void ZeroedFloats::reset() noexcept
{
    if (data == nullptr)
        return;

    if (mapped)
    {
        unmapPages (data, count * sizeof (float));
        mappedTotal.fetch_sub (count * sizeof (float), std::memory_order_relaxed);
    }
    else
    {
        std::free (data);
    }

    data = nullptr;
    count = 0;
    mapped = false;
}

std::size_t ZeroedFloats::mappedBytes() noexcept { return mappedTotal.load (std::memory_order_relaxed); }

} // namespace quarn
