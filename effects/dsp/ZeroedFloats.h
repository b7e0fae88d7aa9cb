#pragma once

#include <cstddef>
#include <vector>

namespace quarn
{

/** An owned block of floats that starts at zero and is resident from the start: every page of it is the
    process's own before its owner first reads or writes it, so that the audio thread never takes a page
    fault in it.

    A long block (a delay line of seconds) is mapped straight from the system, which hands its pages out
    zeroed, and is made resident at once: the kernel is asked to populate it (MADV_POPULATE_WRITE, Linux
    5.14 on), then one value in each page is written through the mapping. The written value is what also
    settles the page on a virtual machine: after the kernel's population alone, the first write of each
    page from the process still cost about 18 us there (1 to 1.5 s for 200 MB of lines, all of it on the
    audio thread, invisible to its page-fault count); after the written value it costs nothing. Without
    that advice (older kernels, Windows) the written values fault the pages in. A short block comes from
    calloc and has a value per page written the same way.

    Not for the audio thread, nor for a thread that must answer quickly: allocate takes as long as the
    system takes to hand over the pages (0.3 to 2 s for 200 MB on the busy virtual machines measured),
    reset as long as it takes to take them back (tens of ms for hundreds of MB). Moves, never copies. */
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

    /** Notes the blocks its thread allocates while it lives, so that settle() can pass over the pages
        of a whole owner once more when the owner is complete and before it goes into use. On the virtual
        machines measured (whose hypervisor keeps page tables of its own), the first block BALL DOWN
        rendered after its 32 lines were allocated took 1 to 4 ms of CPU against 0.02 to 0.1 ms for the
        next, without a page fault: allocating the later lines undid part of what the earlier lines'
        written values had done. A read of a value in every page after the last allocation (5 ms for
        200 MB) left the first block as fast as the others. Batches nest: each notes what its thread
        allocates while it is the innermost. */
    class Batch
    {
    public:
        Batch() noexcept;
        ~Batch();

        /** Reads a value in every page of the blocks noted so far that are still held. */
        void settle() const noexcept;

        Batch (const Batch&) = delete;
        Batch& operator= (const Batch&) = delete;

    private:
        friend class ZeroedFloats;

        struct Noted
        {
            const float* data;
            std::size_t count;
        };
        std::vector<Noted> blocks;
        Batch* outer;
    };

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
