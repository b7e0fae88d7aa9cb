#include "effects/dsp/ZeroedFloats.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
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

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older headers lack it, and older kernels answer EINVAL
#endif

namespace quarn
{

namespace
{
std::atomic<std::size_t> mappedTotal{ 0 };

/** The innermost batch of this thread, if any. */
thread_local ZeroedFloats::Batch* currentBatch = nullptr;

/** Zeroed pages from the system, not yet resident; null when they cannot be had. */
void* mapZeroedPages (std::size_t bytes) noexcept
{
#if defined(_WIN32)
    return VirtualAlloc (nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* pages = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return nullptr;
#if defined(MADV_NOHUGEPAGE)
    // Small pages: where huge pages are on for every mapping, khugepaged would later gather a line's
    // small pages into huge ones, copying them while the audio thread waits on the line. Populating
    // huge pages also took longer here (0.30 to 0.36 s against 0.06 s for 200 MB), and reading them was
    // no faster than small ones to within the noise.
    madvise (pages, bytes, MADV_NOHUGEPAGE);
#endif
    return pages;
#endif
}

/** Asks the kernel to populate mapped pages for writing. False only when the memory cannot be had;
    a kernel without the advice leaves the pages to the written values of writeEveryPage. */
bool populate ([[maybe_unused]] void* pages, [[maybe_unused]] std::size_t bytes) noexcept
{
#if defined(__linux__)
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        if (madvise (pages, bytes, MADV_POPULATE_WRITE) == 0)
            return true;

        switch (errno)
        {
            case EINTR: // interrupted: what was populated stays, the rest is asked for again
            case EAGAIN:
                continue;
            case ENOMEM: // not enough memory
            case EFAULT:
#if defined(EHWPOISON)
            case EHWPOISON:
#endif
                return false;
            default: // EINVAL (a kernel before 5.14) and the like: the written values populate the pages
                return true;
        }
    }
#endif
    return true;
}

/** Writes 0 to a byte in every page the block spans (its values are all 0 already), through the
    process's own mapping. */
void writeEveryPage (void* block, std::size_t bytes) noexcept
{
    constexpr std::size_t smallestPage = 4096;
    auto* const first = static_cast<volatile unsigned char*> (block);
    for (std::size_t offset = 0; offset < bytes; offset += smallestPage)
        first[offset] = 0;
    first[bytes - 1] = 0;
}

/** Reads a byte in every page the block spans. */
void readEveryPage (const void* block, std::size_t bytes) noexcept
{
    constexpr std::size_t smallestPage = 4096;
    auto* const first = static_cast<const volatile unsigned char*> (block);
    for (std::size_t offset = 0; offset < bytes; offset += smallestPage)
        (void)first[offset];
    (void)first[bytes - 1];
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

    if (map && !populate (memory, bytes))
    {
        unmapPages (memory, bytes);
        return false;
    }
    writeEveryPage (memory, bytes);

    data = static_cast<float*> (memory);
    count = numFloats;
    mapped = map;
    if (mapped)
        mappedTotal.fetch_add (bytes, std::memory_order_relaxed);

    if (currentBatch != nullptr)
    {
        try
        {
            currentBatch->blocks.push_back ({ data, count });
        }
        catch (...) // not noted: the block is resident all the same, only not settled again
        {
        }
    }
    return true;
}

void ZeroedFloats::reset() noexcept
{
    if (data == nullptr)
        return;

    for (auto* batch = currentBatch; batch != nullptr; batch = batch->outer)
    {
        auto& noted = batch->blocks;
        noted.erase (
            std::remove_if (noted.begin(), noted.end(), [this] (const Batch::Noted& b) { return b.data == data; }),
            noted.end());
    }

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

ZeroedFloats::Batch::Batch() noexcept : outer (currentBatch) { currentBatch = this; }

ZeroedFloats::Batch::~Batch() { currentBatch = outer; }

void ZeroedFloats::Batch::settle() const noexcept
{
    for (const auto& block : blocks)
        readEveryPage (block.data, block.count * sizeof (float));
}

std::size_t ZeroedFloats::mappedBytes() noexcept { return mappedTotal.load (std::memory_order_relaxed); }

} // namespace quarn
