#pragma once

// The recursive filter sections of the network: first order, second order, and a
// second-order section running the left and right channels side by side.

#include "engine/Lanes.h"

#include <algorithm>
#include <cstddef>

namespace tesk::detail
{

/** First-order section: y = b0 x + b1 x1 - a1 y1. */
template <typename T>
struct OnePole
{
    T b0 = T (1), b1 = T (0), a1 = T (0);
    T x1 = T (0), y1 = T (0);

    /** Filters one sample. */
    T process (T x)
    {
        const T y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    /** Zeroes the memories. */
    void clear() { x1 = y1 = T (0); }
};

/** Second-order section, transposed direct form II. */
template <typename T>
struct Biquad
{
    T b0 = T (1), b1 = T (0), b2 = T (0), a1 = T (0), a2 = T (0);
    T s1 = T (0), s2 = T (0);

    /** Filters one sample. */
    T process (T x)
    {
        const T y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    /** Zeroes the memories. */
    void clear() { s1 = s2 = T (0); }
};

/** Two OnePoles, one per channel, as one section on left/right pairs: the same arithmetic lane by lane. */
template <typename T>
struct PairOnePole
{
    Pair<T> b0, b1, a1, x1, y1;

    /** Takes over the coefficients and memories of the left and right sections. */
    void load (const OnePole<T>& l, const OnePole<T>& r)
    {
        b0 = Pair<T> { l.b0, r.b0 };
        b1 = Pair<T> { l.b1, r.b1 };
        a1 = Pair<T> { l.a1, r.a1 };
        x1 = Pair<T> { l.x1, r.x1 };
        y1 = Pair<T> { l.y1, r.y1 };
    }

    /** Hands the memories back to the left and right sections. */
    void store (OnePole<T>& l, OnePole<T>& r) const
    {
        l.x1 = x1[0];
        l.y1 = y1[0];
        r.x1 = x1[1];
        r.y1 = y1[1];
    }

    /** Filters one frame. */
    Pair<T> process (Pair<T> x)
    {
        const Pair<T> y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

/** Two Biquads, one per channel, as one section on left/right pairs: the same arithmetic lane by lane. */
template <typename T>
struct PairSection
{
    Pair<T> b0, b1, b2, a1, a2, s1, s2;

    /** Takes over the coefficients and memories of the left and right sections. */
    void load (const Biquad<T>& l, const Biquad<T>& r)
    {
        b0 = Pair<T> { l.b0, r.b0 };
        b1 = Pair<T> { l.b1, r.b1 };
        b2 = Pair<T> { l.b2, r.b2 };
        a1 = Pair<T> { l.a1, r.a1 };
        a2 = Pair<T> { l.a2, r.a2 };
        s1 = Pair<T> { l.s1, r.s1 };
        s2 = Pair<T> { l.s2, r.s2 };
    }

    /** Hands the memories back to the left and right sections. */
    void store (Biquad<T>& l, Biquad<T>& r) const
    {
        l.s1 = s1[0];
        l.s2 = s2[0];
        r.s1 = s1[1];
        r.s2 = s2[1];
    }

    /** Filters one frame. */
    Pair<T> process (Pair<T> z)
    {
        const Pair<T> y = b0 * z + s1;
        s1 = b1 * z - a1 * y + s2;
        s2 = b2 * z - a2 * y;
        return y;
    }
};

/** N pair sections in series over m frames in place. The sections run as a wavefront: step i
    takes section k over frame i - k, so that the sections' recursions, independent of each other
    within a step, overlap in the processor; every section still sees its frames in order, each
    after the section before it, so every value is the one frame-by-frame filtering gives. */
template <typename T, std::size_t N>
void cascadeBlock (PairSection<T> (&sections)[N], Pair<T>* z, int m)
{
    constexpr int n = static_cast<int> (N);
    PairSection<T> s[N]; // kept out of memory the frames are written to
    for (int k = 0; k < n; ++k)
        s[k] = sections[k];
    const auto someSections = [&s, z, m] (int i) // step i while frames enter or leave
    {
        for (int k = std::max (0, i - m + 1); k <= std::min (n - 1, i); ++k)
            z[i - k] = s[k].process (z[i - k]);
    };
    int i = 0;
    for (; i < std::min (n - 1, m); ++i)
        someSections (i);
    for (; i < m; ++i)
        for (int k = 0; k < n; ++k)
            z[i - k] = s[k].process (z[i - k]);
    for (; i < m + n - 1; ++i)
        someSections (i);
    for (int k = 0; k < n; ++k)
        sections[k] = s[k];
}

} // namespace tesk::detail
