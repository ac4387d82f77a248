#pragma once

// The recursive filter sections of the network: first order, second order, and a
// second-order section running the left and right channels side by side.

#include "engine/Lanes.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tesk::detail
{

/** First-order section: y = b0 x + b1 x1 - a1 y1. */
template <typename T> struct OnePole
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
template <typename T> struct Biquad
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
template <typename T> struct PairOnePole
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
template <typename T> struct PairSection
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
template <typename T, std::size_t N> void cascadeBlock (PairSection<T> (&sections)[N], Pair<T>* z, int m)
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

/** f (std::integral_constant<int, k>) for each k of the sequence, in order. */
template <typename F, int... k> void inOrder (F& f, std::integer_sequence<int, k...>)
{
    (f (std::integral_constant<int, k> {}), ...);
}

/** f (std::integral_constant<int, k>) for k = 0 to count - 1, in order. */
template <int count, typename F> void everyStep (F f) { inOrder (f, std::make_integer_sequence<int, count> {}); }

/** N pair sections in series over m frames in place, two sections per vector of four: the same
    wavefront as cascadeBlock, with vector q holding section 2q + 1 (lanes 0 and 1; past the last
    section, zero coefficients) and section 2q (lanes 2 and 3). Each step passes the outputs of
    the step before one section on inside the registers. While frames enter or leave, the vectors
    with no section that has a frame are left out, and the section of a vector that has none
    keeps its memories. */
template <typename T, std::size_t N> void cascadeInQuads (PairSection<T> (&sections)[N], Pair<T>* z, int m)
{
    typedef Quad<T> Q;
    constexpr int n = static_cast<int> (N);
    constexpr int groups = (n + 1) / 2;
    const auto join = [] (Q& to, const Pair<T>& lo, const Pair<T>& hi) {
        to = __builtin_shufflevector (lo, hi, 0, 1, 2, 3);
    };
    constexpr auto vectors = static_cast<std::size_t> (groups);
    Q b0[vectors], b1[vectors], b2[vectors], a1[vectors], a2[vectors], s1[vectors], s2[vectors], y[vectors];
    const PairSection<T> none {};
    for (int q = 0; q < groups; ++q)
    {
        const PairSection<T>& odd = 2 * q + 1 < n ? sections[2 * q + 1] : none;
        const PairSection<T>& even = sections[2 * q];
        join (b0[q], odd.b0, even.b0);
        join (b1[q], odd.b1, even.b1);
        join (b2[q], odd.b2, even.b2);
        join (a1[q], odd.a1, even.a1);
        join (a2[q], odd.a2, even.a2);
        join (s1[q], odd.s1, even.s1);
        join (s2[q], odd.s2, even.s2);
        y[q] = Q {};
    }
    // Step i takes sections first to last (each over frame i - k).
    const auto step = [&] (int i, int first, int last) {
        const Pair<T> in = i < m ? z[i] : Pair<T> {};
        Q x[vectors];
        Q entering;
        join (entering, in, in);
        x[0] = __builtin_shufflevector (y[0], entering, 2, 3, 4, 5);
        for (int q = 1; q < groups; ++q)
            x[q] = __builtin_shufflevector (y[q], y[q - 1], 2, 3, 4, 5);
        for (int q = first / 2; q <= last / 2; ++q)
        {
            y[q] = b0[q] * x[q] + s1[q];
            Q n1 = b1[q] * x[q] - a1[q] * y[q] + s2[q];
            Q n2 = b2[q] * x[q] - a2[q] * y[q];
            if (q == first / 2 && first % 2 == 1) // its even section has no frame
            {
                n1 = __builtin_shufflevector (n1, s1[q], 0, 1, 6, 7);
                n2 = __builtin_shufflevector (n2, s2[q], 0, 1, 6, 7);
            }
            if (q == last / 2 && last % 2 == 0 && last + 1 < n) // its odd section has none
            {
                n1 = __builtin_shufflevector (n1, s1[q], 4, 5, 2, 3);
                n2 = __builtin_shufflevector (n2, s2[q], 4, 5, 2, 3);
            }
            s1[q] = n1;
            s2[q] = n2;
        }
        if (i >= n - 1)
        {
            constexpr int q = (n - 1) / 2;
            z[i - n + 1] =
                (n % 2 == 1) ? __builtin_shufflevector (y[q], y[q], 2, 3) : __builtin_shufflevector (y[q], y[q], 0, 1);
        }
    };
    if (m >= n - 1) // the usual case: every step's sections known as the code is compiled
    {
        everyStep<n - 1> ([&] (auto k) { step (k(), 0, k()); });
        for (int i = n - 1; i < m; ++i)
            step (i, 0, n - 1);
        everyStep<n - 1> ([&] (auto k) { step (m + k(), k() + 1, n - 1); });
    }
    else
        for (int i = 0; i < m + n - 1; ++i)
            step (i, std::max (0, i - m + 1), std::min (n - 1, i));
    for (int q = 0; q < groups; ++q)
    {
        sections[2 * q].s1 = __builtin_shufflevector (s1[q], s1[q], 2, 3);
        sections[2 * q].s2 = __builtin_shufflevector (s2[q], s2[q], 2, 3);
        if (2 * q + 1 < n)
        {
            sections[2 * q + 1].s1 = __builtin_shufflevector (s1[q], s1[q], 0, 1);
            sections[2 * q + 1].s2 = __builtin_shufflevector (s2[q], s2[q], 0, 1);
        }
    }
}

} // namespace tesk::detail
