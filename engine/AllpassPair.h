#pragma once

// The modulated all-passes of the two channels run side by side: left and right of each
// frame share one vector register, with the same operations in the same order as one
// channel at a time.

#include "engine/DelayLine.h"
#include "engine/Lanes.h"

namespace tesk::detail
{

/** Four samples of a line from slot `first` on (first, first + 1, ... in the ring) into q, in one
    load where they do not cross the ring's end. */
template <typename T>
inline void fourSamples (const DelayLine<T>& line, int first, Quad<T>& q)
{
    if (first <= line.mask - 3)
        __builtin_memcpy (&q, line.buf.data() + first, sizeof (q));
    else
        for (int k = 0; k < 4; ++k)
            q[k] = line.buf[static_cast<std::size_t> ((first + k) & line.mask)];
}

/** Over m frames in place: z[c][t] = line c's modulatedAllpass (z[c][t], delay[c][t], coef),
    both channels at once; every delay is at least 1. */
template <typename T>
void modulatedAllpassPair (DelayLine<T>& left, DelayLine<T>& right, const T* const (&delay)[2], T coef,
                           T* const (&z)[2], int m)
{
    typedef Lanes<int, 2> Whole;
    for (int t = 0; t < m; ++t)
    {
        const Pair<T> D = { delay[0][t], delay[1][t] };
        const Whole i = __builtin_convertvector(D, Whole);
        const Pair<T> f = D - __builtin_convertvector(i, Pair<T>);
        // The four samples readFrac weighs, oldest first: y3, y2, y1, y0.
        Quad<T> l, r;
        fourSamples<T> (left, (left.pos - i[0] - 2) & left.mask, l);
        fourSamples<T> (right, (right.pos - i[1] - 2) & right.mask, r);
        const Pair<T> y0 = __builtin_shufflevector (l, r, 3, 7);
        const Pair<T> y1 = __builtin_shufflevector (l, r, 2, 6);
        const Pair<T> y2 = __builtin_shufflevector (l, r, 1, 5);
        const Pair<T> y3 = __builtin_shufflevector (l, r, 0, 4);
        const Pair<T> c1 = T (0.5) * (y2 - y0);
        const Pair<T> c2 = y0 - T (2.5) * y1 + T (2) * y2 - T (0.5) * y3;
        const Pair<T> c3 = T (1.5) * (y1 - y2) + T (0.5) * (y3 - y0);
        const Pair<T> y = ((c3 * f + c2) * f + c1) * f + y1;
        const Pair<T> x = { z[0][t], z[1][t] };
        const Pair<T> w = x + coef * y;
        left.push (w[0]);
        right.push (w[1]);
        const Pair<T> out = y - coef * w;
        z[0][t] = out[0];
        z[1][t] = out[1];
    }
}

} // namespace tesk::detail
