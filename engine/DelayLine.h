#pragma once

// The delay line every element of the network is built on, and the all-pass
// diffusers made of one line each.

#include <algorithm>
#include <cmath>
#include "engine/ZeroedBuffer.h"

#include <cstddef>

namespace tesk::detail
{

/** Catmull-Rom interpolation at fraction f from y1 towards y0 (y3 the oldest of the four samples, y0
    the newest), in sample type S; V is S or a vector of S, interpolating each lane alike. */
template <typename S, typename V> inline V catmullRom (const V& y3, const V& y2, const V& y1, const V& y0, const V& f)
{
    const V c1 = S (0.5) * (y2 - y0);
    const V c2 = y0 - S (2.5) * y1 + S (2) * y2 - S (0.5) * y3;
    const V c3 = S (1.5) * (y1 - y2) + S (0.5) * (y3 - y0);
    return ((c3 * f + c2) * f + c1) * f + y1;
}

/** Slots of a ring for `seconds` at `rate`: the smallest power of two >= ceil(rate * seconds) + 6. */
inline long long ringSize (double rate, double seconds)
{
    const auto needed = static_cast<long long> (std::ceil (rate * seconds)) + 6;
    long long size = 1;
    while (size < needed)
        size <<= 1;
    return size;
}

/** A power-of-two ring with masked indices; `pos` is the most recently written slot. */
template <typename T> struct DelayLine
{
    ZeroedBuffer<T> buf;
    int mask = 0;
    int pos = 0;

    /** Sizes the ring for `seconds` at `rate` (see ringSize), zero-filled. */
    void allocate (double rate, double seconds)
    {
        const long long size = ringSize (rate, seconds);
        buf.allocate (static_cast<std::size_t> (size));
        mask = static_cast<int> (size - 1);
        pos = 0;
    }

    /** Zeroes the contents and the write position. */
    void clear()
    {
        buf.fill();
        rewind();
    }

    /** Zeroes the write position only: for a ring known to hold nothing but zeros. */
    void rewind() { pos = 0; }

    /** Writes one sample. */
    void push (T x)
    {
        pos = (pos + 1) & mask;
        buf[static_cast<std::size_t> (pos)] = x;
    }

    /** After this tick's push: the sample d pushes ago (tap(0) is the one just pushed). */
    T tap (int d) const { return buf[static_cast<std::size_t> ((pos - d) & mask)]; }

    /** Before this tick's push: the sample that will be d samples old once it has happened. */
    T read (int d) const { return buf[static_cast<std::size_t> ((pos - d + 1) & mask)]; }

    /** Before this tick's push: Catmull-Rom interpolated read at fractional delay D >= 0. */
    T readFrac (T D) const
    {
        const int i = static_cast<int> (D);
        const T f = D - static_cast<T> (i);
        const T y0 = buf[static_cast<std::size_t> ((pos - i + 1) & mask)];
        const T y1 = buf[static_cast<std::size_t> ((pos - i) & mask)];
        const T y2 = buf[static_cast<std::size_t> ((pos - i - 1) & mask)];
        const T y3 = buf[static_cast<std::size_t> ((pos - i - 2) & mask)];
        return catmullRom<T> (y3, y2, y1, y0, f);
    }

    /** After this tick's push: Catmull-Rom interpolated tap at fractional delay D >= 0 (at D below
        one the newest sample stands in for the one after it). */
    T tapFrac (T D) const
    {
        const int i = static_cast<int> (D);
        const T f = D - static_cast<T> (i);
        return catmullRom<T> (tap (i + 2), tap (i + 1), tap (i), tap (std::max (i - 1, 0)), f);
    }

    /** Pushes m samples. */
    void pushBlock (const T* x, int m)
    {
        int wr = (pos + 1) & mask;
        for (int t = 0; t < m;)
        {
            const int run = std::min (m - t, mask + 1 - wr);
            std::copy (x + t, x + t + run, buf.data() + wr);
            wr = (wr + run) & mask;
            t += run;
        }
        pos = (pos + m) & mask;
    }

    /** One frame of an all-pass on this line with an interpolated read at D and coefficient c. */
    T modulatedAllpass (T x, T D, T c)
    {
        const T y = readFrac (D);
        const T w = x + c * y;
        push (w);
        return y - c * w;
    }

    /** A fixed all-pass on this line over m frames in place: d = read(delay); v = z + c d; push v; z = d - c v. */
    void allpassBlock (int delay, T c, T* z, int m)
    {
        T* const data = buf.data();
        const int size = mask + 1;
        int rd = (pos - delay + 1) & mask;
        int wr = (pos + 1) & mask;
        for (int t = 0; t < m;)
        {
            const int run = std::min ({ m - t, size - rd, size - wr });
            const T* src = data + rd;
            T* dst = data + wr;
            T* io = z + t;
            for (int u = 0; u < run; ++u)
            {
                const T d = src[u];
                const T v = io[u] + c * d;
                dst[u] = v;
                io[u] = d - c * v;
            }
            rd = (rd + run) & mask;
            wr = (wr + run) & mask;
            t += run;
        }
        pos = (pos + m) & mask;
    }
};

} // namespace tesk::detail
