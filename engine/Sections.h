#pragma once

// The recursive filter sections of the network: first order, second order, and a
// second-order section running the left and right channels side by side.

#include "engine/Lanes.h"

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

} // namespace tesk::detail
