#pragma once

#include <cstddef>

namespace quarn
{

/** An owned block of floats that starts at zero and is resident from the start: every page of it is the
    process's own before its owner first reads or writes it, so that the audio thread never takes a page
    fault in it.

    A long block (a delay line of seconds) is mapped straight from the system, which hands its pages out
    zeroed, and is made resident at once: the kernel is asked to populate it (MADV_POPULATE_WRITE, Linux
    5.14 on), then one value in each page is written through the mapping. The written value is what also
    settles the page on a virtual machine: after the kernel's population alone, the first write of each
    page from the process still cost about 18 us there (1 to 1.5 s for a 200 MB line, all of it on the
    audio thread, invisible to its page-fault count); after the written value it costs nothing. Without
    that advice (older kernels, Windows) the written values fault the pages in. A short block comes from
    calloc and has a value per page written the same way.

    Not for the audio thread, nor for a thread that must answer quickly: allocate takes as long as the
    system takes to hand over the pages (about 0.4 to 2 s for 200 MB on a virtual machine, a few tens of
    ms on bare metal), reset as long as it takes to take them back (tens of ms for hundreds of MB).
    Moves, never copies. */
class ZeroedFloats
{
public:
    ZeroedFloats() noexcept = default;
    ~ZeroedFloats() { reset(); }

    ZeroedFloats (ZeroedFloats&& other) noexcept;
    ZeroedFloats& operator= (ZeroedFloats&& other) noexcept;
    ZeroedFloats (const ZeroedFloats&) = delete;
    ZeroedFloats& operator= (const ZeroedFloats&) = delete;

    /** Releases what is held, then takes numFloats floats, all 0 and resident. False, holding nothing,
        when the memory cannot be had (the system has not enough to populate it) or numFloats is 0. */
    bool allocate (std::size_t numFloats) noexcept;

    /** Gives the memory back; holds nothing after. */
    void reset() noexcept;

    float* get() const noexcept { return data; }
    float& operator[] (std::size_t i) const noexcept { return data[i]; }
    std::size_t size() const noexcept { return count; }

    bool operator== (std::nullptr_t) const noexcept { return data == nullptr; }
    bool operator!= (std::nullptr_t) const noexcept { return data != nullptr; }

    /** Blocks of at least this many bytes are mapped from the system; smaller ones come from calloc. */
    static constexpr std::size_t mappedFromBytes = std::size_t (1) << 16;

    /** The bytes all mapped blocks hold at present, for diagnostics and benchmarks. */
    static std::size_t mappedBytes() noexcept;

private:
    float* data = nullptr;
    std::size_t count = 0;
    bool mapped = false;
};

} // namespace quarn
