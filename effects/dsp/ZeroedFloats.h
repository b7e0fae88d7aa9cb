#pragma once

#include <cstddef>

namespace quarn
{

/** An owned block of floats that starts at zero, zeroed by the system rather than by a loop.

    A long block (a delay line of seconds) is mapped straight from the system, whose pages are zeroed
    when first touched: making it costs next to nothing however long it is, where allocating and then
    clearing it would touch every page at once. A short block comes from calloc.

    The pages of a mapped block fault in as the owner first touches them, a page at a time: a ring
    written a block of samples at a time takes its pages one or two per block, spread over its first
    pass, never all at once (touch() maps the stretch it writes first ahead of time). Reading a page
    never written yet reads zeros.

    Not for the audio thread: allocate and reset take and return memory. Moves, never copies. */
class ZeroedFloats
{
public:
    ZeroedFloats() noexcept = default;
    ~ZeroedFloats() { reset(); }

    ZeroedFloats (ZeroedFloats&& other) noexcept;
    ZeroedFloats& operator= (ZeroedFloats&& other) noexcept;
    ZeroedFloats (const ZeroedFloats&) = delete;
    ZeroedFloats& operator= (const ZeroedFloats&) = delete;

    /** Releases what is held, then takes numFloats floats, all 0. False, holding nothing, when the
        memory cannot be had or numFloats is 0. */
    bool allocate (std::size_t numFloats) noexcept;

    /** Has the pages that hold count floats from index `from` on (wrapping at the end) mapped now, so that
        the owner's first writes there take no page fault: for the stretch a ring writes first, touched
        on the message thread rather than in the first blocks. Keeps the values. */
    void touch (std::size_t from, std::size_t count) noexcept;

    /** Gives the memory back; holds nothing after. */
    void reset() noexcept;

    float* get() const noexcept { return data; }
    float& operator[] (std::size_t i) const noexcept { return data[i]; }
    std::size_t size() const noexcept { return count; }

    bool operator== (std::nullptr_t) const noexcept { return data == nullptr; }
    bool operator!= (std::nullptr_t) const noexcept { return data != nullptr; }

    /** Blocks of at least this many bytes are mapped from the system; smaller ones come from calloc. */
    static constexpr std::size_t mappedFromBytes = std::size_t (1) << 16;

    /** The floats a ring's owner has touch() map ahead of its first writes: 16 KB, the first 4096 samples,
        so that the first block of any length up to 4096 writes without a page fault. */
    static constexpr std::size_t firstWrites = 4096;

    /** The bytes all mapped blocks hold at present, for diagnostics and benchmarks. */
    static std::size_t mappedBytes() noexcept;

private:
    float* data = nullptr;
    std::size_t count = 0;
    bool mapped = false;
};

} // namespace quarn
