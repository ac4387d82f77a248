#pragma once

// The modulated all-passes of the two channels run side by side: left and right of each
// frame share one vector register, with the same operations in the same order as one
// channel at a time.

#include "engine/DelayLine.h"
#include "engine/Lanes.h"

namespace tesk::detail
{

/** A line's ring as plain values, which a loop over frames keeps in registers (the line's own
    position, written through a reference, would be stored and loaded again on every frame). */
template <typename T> struct Ring
{
    T* data;
    int mask;
    int pos;

    explicit Ring (DelayLine<T>& line) : data (line.buf.data()), mask (line.mask), pos (line.pos) {}

    /** Four samples from slot `first` on (first, first + 1, ... in the ring) into q, in one load
        where they do not cross the ring's end. */
    void fourFrom (int first, Quad<T>& q) const
    {
        if (first <= mask - 3)
            __builtin_memcpy (&q, data + first, sizeof (q));
        else
            for (int k = 0; k < 4; ++k)
                q[k] = data[(first + k) & mask];
    }

    /** As DelayLine::push. */
    void push (T x)
    {
        pos = (pos + 1) & mask;
        data[pos] = x;
    }
};

/** Over m frames in place: z[c][t] = line c's modulatedAllpass (z[c][t], delay[c][t], coef),
    both channels at once, on two distinct lines; every delay is at least 1. */
template <typename T>
void modulatedAllpassPair (DelayLine<T>& left, DelayLine<T>& right, const T* const (&delay)[2], T coef,
                           T* const (&z)[2], int m)
{
    typedef Lanes<int, 2> Whole;
    Ring<T> l (left), r (right);
    for (int t = 0; t < m; ++t)
    {
        const Pair<T> D = { delay[0][t], delay[1][t] };
        const Whole i = __builtin_convertvector(D, Whole);
        const Pair<T> f = D - __builtin_convertvector(i, Pair<T>);
        // The four samples readFrac weighs of each channel, oldest first (y3, y2, y1, y0), then
        // interleaved: y3 and y2 of both channels, y1 and y0 of both.
        Quad<T> ql, qr;
        l.fourFrom ((l.pos - i[0] - 2) & l.mask, ql);
        r.fourFrom ((r.pos - i[1] - 2) & r.mask, qr);
        const Quad<T> older = __builtin_shufflevector (ql, qr, 0, 4, 1, 5);
        const Quad<T> newer = __builtin_shufflevector (ql, qr, 2, 6, 3, 7);
        const Pair<T> y3 = __builtin_shufflevector (older, older, 0, 1);
        const Pair<T> y2 = __builtin_shufflevector (older, older, 2, 3);
        const Pair<T> y1 = __builtin_shufflevector (newer, newer, 0, 1);
        const Pair<T> y0 = __builtin_shufflevector (newer, newer, 2, 3);
        const Pair<T> y = catmullRom<T> (y3, y2, y1, y0, f);
        const Pair<T> x = { z[0][t], z[1][t] };
        const Pair<T> w = x + coef * y;
        l.push (w[0]);
        r.push (w[1]);
        const Pair<T> out = y - coef * w;
        z[0][t] = out[0];
        z[1][t] = out[1];
    }
    left.pos = l.pos;
    right.pos = r.pos;
}

} // namespace tesk::detail
