#pragma once

// Audio memory that starts as zero and costs nothing until it is written: the pages come
// straight from the kernel (an anonymous private mapping), which maps each one only on its
// first touch. An engine that is prepared but never plays keeps its lines this way without
// holding any resident memory.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace tesk::detail
{

/** A fixed-size array of T, zero on allocation, page-aligned, its pages mapped lazily by the kernel. */
template <typename T>
class ZeroedBuffer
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

    /** Bytes of the buffer's pages the kernel has mapped so far: written ones, and also those
        only read, which share the kernel's one zero page (resident in mincore's sense only). */
    std::size_t residentBytes() const
    {
        const std::size_t pages = mappedBytes() / pageBytes();
        std::vector<unsigned char> in (pages);
        if (pages == 0 || mincore (items, mappedBytes(), in.data()) != 0)
            return 0;
        return static_cast<std::size_t> (std::count_if (in.begin(), in.end(), [] (unsigned char c) { return (c & 1) != 0; }))
               * pageBytes();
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
    T* items = nullptr;
    std::size_t count = 0;

    static std::size_t pageBytes() { return static_cast<std::size_t> (sysconf (_SC_PAGESIZE)); }

    std::size_t mappedBytes() const
    {
        const std::size_t page = pageBytes();
        return (count * sizeof (T) + page - 1) / page * page;
    }

    void map (std::size_t n)
    {
        count = n;
        if (n == 0)
            return;
        void* p = mmap (nullptr, mappedBytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
        {
            count = 0;
            throw std::bad_alloc();
        }
        items = static_cast<T*> (p);
    }

    void unmap()
    {
        if (items != nullptr)
            munmap (items, mappedBytes());
        items = nullptr;
        count = 0;
    }

    void swap (ZeroedBuffer& other) noexcept
    {
        std::swap (items, other.items);
        std::swap (count, other.count);
    }
};

} // namespace tesk::detail
