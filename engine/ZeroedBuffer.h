#pragma once

// Audio memory that starts as zero and costs nothing until it is written: the pages come
// straight from the kernel (an anonymous private mapping), which maps each one only on its
// first touch. An engine that is prepared but never plays keeps its lines this way without
// holding any resident memory.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace tesk
{
struct EngineInternals;
}

namespace tesk::detail
{

/** A fixed-size array of T, zero on allocation, aligned to a cache line, its pages mapped lazily by
    the kernel. */
template <typename T> class ZeroedBuffer
{
    static_assert (std::is_trivially_copyable_v<T>, "the pages are zeroed and copied as bytes");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    ZeroedBuffer() = default;

    /** n zero elements. Allocates. */
    explicit ZeroedBuffer (std::size_t n) { map (n); }

    ZeroedBuffer (const ZeroedBuffer& other) : ZeroedBuffer (other.count)
    {
        std::copy (other.begin(), other.end(), begin());
    }

    ZeroedBuffer (ZeroedBuffer&& other) noexcept { swap (other); }

    ZeroedBuffer& operator= (ZeroedBuffer other) noexcept
    {
        swap (other);
        return *this;
    }

    ~ZeroedBuffer() { unmap(); }

    /** Replaces the contents with n zero elements on fresh pages. Allocates. */
    void allocate (std::size_t n) { *this = ZeroedBuffer (n); }

    /** Writes zero over every element (touching every page). */
    void fill() { std::fill (begin(), end(), T {}); }

    /** Writes zero over elements first..first + n - 1 where they lie on pages the kernel has
        mapped; the others read as zero already and stay unmapped. */
    void clearMapped (std::size_t first, std::size_t n)
    {
        constexpr std::size_t pagesAtOnce = 64;
        const std::size_t page = pageBytes();
        auto* const bytes = reinterpret_cast<unsigned char*> (items);
        const std::size_t begin = offset + first * sizeof (T), end = offset + (first + n) * sizeof (T);
        unsigned char in[pagesAtOnce];
        for (std::size_t at = begin / page * page; at < end; at += pagesAtOnce * page)
        {
            const std::size_t span = std::min (pagesAtOnce * page, (end - at + page - 1) / page * page);
            if (mincore (mapping() + at, span, in) != 0)
                std::fill_n (in, pagesAtOnce, static_cast<unsigned char> (1)); // unknown: write them all
            for (std::size_t k = 0; k * page < span; ++k)
            {
                const std::size_t from = std::max (begin, at + k * page), to = std::min (end, at + (k + 1) * page);
                if ((in[k] & 1) != 0 && from < to)
                    std::memset (bytes - offset + from, 0, to - from);
            }
        }
    }

    T* data() { return items; }
    const T* data() const { return items; }
    std::size_t size() const { return count; }
    T& operator[] (std::size_t i) { return items[i]; }
    const T& operator[] (std::size_t i) const { return items[i]; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    friend bool operator== (const ZeroedBuffer& a, const ZeroedBuffer& b)
    {
        return a.count == b.count && std::equal (a.begin(), a.end(), b.begin());
    }

private:
    friend struct tesk::EngineInternals; // the tests count the pages the kernel has mapped

    // Successive buffers start this far apart modulo spreadBytes: one page and one cache line,
    // so that they fall into different sets of both cache levels.
    static constexpr std::size_t strideBytes = 4096 + 64;
    static constexpr std::size_t spreadBytes = 65536;

    T* items = nullptr;
    std::size_t count = 0;
    std::size_t offset = 0; // bytes from the start of the mapping to the first element

    static std::size_t pageBytes() { return static_cast<std::size_t> (sysconf (_SC_PAGESIZE)); }

    std::size_t mappedBytes() const
    {
        const std::size_t page = pageBytes();
        return (offset + count * sizeof (T) + page - 1) / page * page;
    }

    unsigned char* mapping() const { return reinterpret_cast<unsigned char*> (items) - offset; }

    /** Where the next buffer starts in its mapping. Mappings all start on a page, and lines read
        at the same positions would otherwise fall into the same cache sets and evict each other
        (measured: 5 % slower in "Ultra 96k" 64-bit with every buffer on a page boundary). */
    static std::size_t nextOffset()
    {
        static std::atomic<std::size_t> serial { 0 };
        return serial.fetch_add (1, std::memory_order_relaxed) * strideBytes % spreadBytes;
    }

    void map (std::size_t n)
    {
        if (n == 0)
            return;
        count = n;
        offset = nextOffset();
        void* p = mmap (nullptr, mappedBytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
        {
            count = offset = 0;
            throw std::bad_alloc();
        }
        items = reinterpret_cast<T*> (static_cast<unsigned char*> (p) + offset);
    }

    void unmap()
    {
        if (items != nullptr)
            munmap (mapping(), mappedBytes());
        items = nullptr;
        count = offset = 0;
    }

    void swap (ZeroedBuffer& other) noexcept
    {
        std::swap (items, other.items);
        std::swap (count, other.count);
        std::swap (offset, other.offset);
    }
};

} // namespace tesk::detail
