#pragma once

// The comb bank of the late branch: combs fed from taps of the tank line, each
// damped in three bands, summed with alternating signs. During a run of ticks the
// active combs of a channel live in parallel arrays, so that the band-split
// arithmetic of several combs runs in vector registers.

#include "engine/DelayLine.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace tesk::detail
{

/** Combs per channel the bank holds. */
constexpr int maxCombsPerChannel = 22;

/** A comb of the bank: fed from a tank-line tap, damped in three bands. */
template <typename T>
struct Comb
{
    DelayLine<T> line;
    int delay = 2;
    int tap = 0;
    T inGain = T (0);
    T gain[3] = { T (0), T (0), T (0) };
    T lowState = T (0);
    T midState = T (0);
};

/** The active combs of one channel as parallel arrays (group A first, then group B). Filled from the
    `Comb` records at the start of a run of ticks and written back at its end; the lines themselves
    are shared. */
template <typename T>
struct CombLanes
{
    static constexpr int capacity = maxCombsPerChannel;
    static constexpr int sumSlack = 3; // frames past the last one that process() may write sums of

    int count = 0; // active combs
    int index[capacity] = {};
    T* buf[capacity] = {};
    int mask[capacity] = {};
    int pos[capacity] = {};
    int delay[capacity] = {};
    int tap[capacity] = {};
    T inGain[capacity] = {};
    T gainLow[capacity] = {};
    T gainMid[capacity] = {};
    T gainHigh[capacity] = {};
    T low[capacity] = {};
    T mid[capacity] = {};
    T sign[capacity] = {};
    bool longLoops[capacity / 4] = {}; // per whole group of four: no loop shorter than four samples
    bool allLongLoops = false; // the same of every whole group of four
    static constexpr int shortCall = 24; // in 32-bit, calls of fewer frames take the groups of four in turn

    /** Takes over the first numA combs of group A (records 0 to groupB - 1) and the first numB of
        group B (records from groupB on); the sign of each sum alternates with the record index. */
    void fill (Comb<T> (&combs)[maxCombsPerChannel], int numA, int groupB, int numB)
    {
        count = 0; // the slots past count are never read
        for (int j = 0; j < std::min (numA, groupB); ++j)
            take (combs, j);
        for (int j = groupB; j < std::min (groupB + numB, capacity); ++j)
            take (combs, j);
        allLongLoops = true;
        for (int n = 0; n + 4 <= count; n += 4)
        {
            longLoops[n / 4] = *std::min_element (delay + n, delay + n + 4) >= 4;
            allLongLoops = allLongLoops && longLoops[n / 4];
        }
    }

    /** Hands the write positions and band states back to the records. */
    void store (Comb<T> (&combs)[maxCombsPerChannel]) const
    {
        for (int n = 0; n < count; ++n)
        {
            auto& c = combs[index[n]];
            c.line.pos = pos[n];
            c.lowState = low[n];
            c.midState = mid[n];
        }
    }

    /** The bank over m frames into sum (overwritten; it holds m + sumSlack frames, those past m
        scratch), the tank line already written for all of them (tankPos: its write
        position before them); xover holds the two band-split coefficients. Combs run in groups of
        four side by side; every frame's sum takes the combs in index order. */
    void process (const DelayLine<T>& tank, int tankPos, const T (&xover)[2], T* sum, int m)
    {
        std::fill (sum, sum + m + sumSlack, T (0));
        int n = 0;
        if (sizeof (T) == 4 && m < shortCall) // in double, with no steps of four frames, it is slower
        {
            n = count & ~3;
            groupsInTurn (n / 4, tank, tankPos, xover, sum, m);
        }
        for (; n + 4 <= count; n += 4)
            group<4> (n, tank, tankPos, xover, sum, m);
        if (n + 2 <= count)
        {
            group<2> (n, tank, tankPos, xover, sum, m);
            n += 2;
        }
        if (n < count)
            group<1> (n, tank, tankPos, xover, sum, m);
    }

private:
    void take (Comb<T> (&combs)[maxCombsPerChannel], int j)
    {
        auto& c = combs[j];
        const int n = count++;
        index[n] = j;
        buf[n] = c.line.buf.data();
        mask[n] = c.line.mask;
        pos[n] = c.line.pos;
        delay[n] = c.delay;
        tap[n] = c.tap;
        inGain[n] = c.inGain;
        gainLow[n] = c.gain[0];
        gainMid[n] = c.gain[1];
        gainHigh[n] = c.gain[2];
        low[n] = c.lowState;
        mid[n] = c.midState;
        sign[n] = (j & 1) ? T (-1) : T (1);
    }

    /** Transposes four vectors of four: lanes become frames and frames lanes (pure data movement:
        interleaves, then halves joined). */
    static void transpose (Quad<T>& a, Quad<T>& b, Quad<T>& c, Quad<T>& d)
    {
        const Quad<T> t0 = pick<0, 4, 1, 5> (a, b);
        const Quad<T> t1 = pick<2, 6, 3, 7> (a, b);
        const Quad<T> t2 = pick<0, 4, 1, 5> (c, d);
        const Quad<T> t3 = pick<2, 6, 3, 7> (c, d);
        a = pick<0, 1, 4, 5> (t0, t2);
        b = pick<2, 3, 6, 7> (t0, t2);
        c = pick<0, 1, 4, 5> (t1, t3);
        d = pick<2, 3, 6, 7> (t1, t3);
    }

    /** Lanes i, j, k and l of the eight of x followed by y (GCC and clang name the shuffle differently). */
    template <int i, int j, int k, int l>
    static Quad<T> pick (const Quad<T>& x, const Quad<T>& y)
    {
#if defined(__clang__)
        return __builtin_shufflevector (x, y, i, j, k, l);
#else
        typedef Lanes<std::conditional_t<sizeof (T) == 4, int, long long>, 4> Order;
        return __builtin_shuffle (x, y, Order { i, j, k, l });
#endif
    }

    /** W (1, 2 or 4) combs side by side during one call: their lines, read and write positions,
        tank positions, gains and band states, lane by lane. */
    template <int W>
    struct Group
    {
        typedef Lanes<T, W> V;
        static constexpr auto lanes = static_cast<std::size_t> (W);

        T* line[lanes];
        int size[lanes], rd[lanes], wr[lanes], fd[lanes];
        V gi, g0, g1, g2, sg, lo, mi;

        /** Takes over the combs from `first` on; tankPos is the tank's write position before the call. */
        void load (const CombLanes& bank, int first, const DelayLine<T>& tank, int tankPos)
        {
            const auto take = [first] (V& v, const T* values) { __builtin_memcpy (&v, values + first, sizeof (V)); };
            take (gi, bank.inGain);
            take (g0, bank.gainLow);
            take (g1, bank.gainMid);
            take (g2, bank.gainHigh);
            take (sg, bank.sign);
            take (lo, bank.low);
            take (mi, bank.mid);
            for (int l = 0; l < W; ++l)
            {
                const int n = first + l;
                line[l] = bank.buf[n];
                size[l] = bank.mask[n] + 1;
                rd[l] = (bank.pos[n] - bank.delay[n] + 1) & bank.mask[n];
                wr[l] = (bank.pos[n] + 1) & bank.mask[n];
                fd[l] = (tankPos + 1 - bank.tap[n]) & tank.mask;
            }
        }

        /** Hands the band states back and moves the write positions on by the call's m frames. */
        void store (CombLanes& bank, int first, int m) const
        {
            for (int l = 0; l < W; ++l)
                bank.pos[first + l] = (bank.pos[first + l] + m) & bank.mask[first + l];
            __builtin_memcpy (bank.low + first, &lo, sizeof (V));
            __builtin_memcpy (bank.mid + first, &mi, sizeof (V));
        }

        /** Frames from here until some position wraps, at most `limit`. */
        int room (int limit, int tankSize) const
        {
            for (int l = 0; l < W; ++l)
                limit = std::min (limit, std::min (size[l] - std::max (rd[l], wr[l]), tankSize - fd[l]));
            return limit;
        }

        /** Moves every position on by `run` frames. */
        void advance (int run, int tankMask)
        {
            for (int l = 0; l < W; ++l)
            {
                rd[l] = (rd[l] + run) & (size[l] - 1);
                wr[l] = (wr[l] + run) & (size[l] - 1);
                fd[l] = (fd[l] + run) & tankMask;
            }
        }

        /** Frame u from here: read the loop, band-split, add the tank tap, write back, add to the sum. */
        void frame (const T* tankBuf, int u, T* sum, const V& x0, const V& x1)
        {
            V d = {}, f = {}; // every lane is set just below
            for (int l = 0; l < W; ++l)
            {
                d[l] = line[l][rd[l] + u];
                f[l] = tankBuf[fd[l] + u];
            }
            lo += x0 * (d - lo);
            mi += x1 * (d - mi);
            const V w = gi * f + g0 * lo + g1 * (mi - lo) + g2 * (d - mi);
            const V signedW = sg * w;
            T s = sum[u];
            for (int l = 0; l < W; ++l)
            {
                line[l][wr[l] + u] = w[l];
                s += signedW[l];
            }
            sum[u] = s;
        }

        /** Frames u to u + 3 from here, of four combs whose loops are all at least four samples long:
            the loop and tank samples are read four frames per lane and transposed, so that each
            frame is computed exactly as frame() does. The band states left are those after the first
            `kept` frames (1 to 4). */
        void fourFrames (const T* tankBuf, int u, T* sum, const V& x0, const V& x1, int kept = 4)
        {
            static_assert (W == 4);
            V keptLow = lo, keptMid = mi;
            V d[4], f[4], w[4];
            for (int l = 0; l < 4; ++l)
            {
                __builtin_memcpy (&d[l], line[l] + rd[l] + u, sizeof (V));
                __builtin_memcpy (&f[l], tankBuf + fd[l] + u, sizeof (V));
            }
            transpose (d[0], d[1], d[2], d[3]);
            transpose (f[0], f[1], f[2], f[3]);
            for (int k = 0; k < 4; ++k)
            {
                lo += x0 * (d[k] - lo);
                mi += x1 * (d[k] - mi);
                w[k] = gi * f[k] + g0 * lo + g1 * (mi - lo) + g2 * (d[k] - mi);
                if (k < kept)
                {
                    keptLow = lo;
                    keptMid = mi;
                }
            }
            lo = keptLow;
            mi = keptMid;
            transpose (w[0], w[1], w[2], w[3]);
            V s;
            __builtin_memcpy (&s, sum + u, sizeof (V));
            for (int l = 0; l < 4; ++l)
            {
                __builtin_memcpy (line[l] + wr[l] + u, &w[l], sizeof (V));
                s += sg[l] * w[l];
            }
            __builtin_memcpy (sum + u, &s, sizeof (V));
        }
    };

    /** `groupCount` groups of W combs (W = 4 when more than one) in turn over m frames from sum on: every
        frame's sum takes them in index order; four frames per step where `fourAtOnce`. */
    template <int W>
    static void run (Group<W>* groups, int groupCount, const DelayLine<T>& tank, const T (&xover)[2], T* sum, int m,
                     bool fourAtOnce)
    {
        typedef Lanes<T, W> V;
        const T* tankBuf = tank.buf.data();
        const int tankSize = tank.mask + 1;
        const V x0 = V {} + xover[0], x1 = V {} + xover[1];
        for (int t = 0; t < m;)
        {
            int room = m + sumSlack - t; // frames until some position wraps, or the sums' end
            for (int k = 0; k < groupCount; ++k)
                room = groups[k].room (room, tankSize);
            const int run = std::min (room, m - t);
            int u = 0;
            if constexpr (W == 4 && sizeof (T) == 4) // in double the transposes cost more than they save
                if (fourAtOnce)
                {
                    for (; u + 4 <= run; u += 4)
                        for (int k = 0; k < groupCount; ++k)
                            groups[k].fourFrames (tankBuf, u, sum + t, x0, x1);
                    // The call's last frames as one more step of four where no position wraps within it.
                    // What it computes past frame m is dropped: those sums are scratch, the band states
                    // kept are those after frame m - 1, and the loop samples it writes past m are
                    // written again, by the next call, before anything reads them (every loop is at
                    // least four samples long).
                    if (u < run && t + run == m && u + 4 <= room)
                    {
                        for (int k = 0; k < groupCount; ++k)
                            groups[k].fourFrames (tankBuf, u, sum + t, x0, x1, run - u);
                        u = run;
                    }
                }
            for (; u < run; ++u)
                for (int k = 0; k < groupCount; ++k)
                    groups[k].frame (tankBuf, u, sum + t, x0, x1);
            t += run;
            if (t == m) // most calls end here, with no position wrapped: nothing to advance
                break;
            for (int k = 0; k < groupCount; ++k)
                groups[k].advance (run, tank.mask);
        }
    }

    /** W (1, 2 or 4) combs from `first` on over m frames; the written values go into the sums with
        signs by comb index parity. Four combs share vector registers lane by lane (element-wise
        arithmetic, the same rounding). */
    template <int W>
    void group (int first, const DelayLine<T>& tank, int tankPos, const T (&xover)[2], T* sum, int m)
    {
        Group<W> g;
        g.load (*this, first, tank, tankPos);
        run (&g, 1, tank, xover, sum, m, W == 4 && longLoops[first / 4]);
        g.store (*this, first, m);
    }

    /** The first `groupCount` groups of four over m frames, frame steps outermost: each step takes every
        group in turn, so that the groups' band-state recursions overlap. Over a few frames that
        beats one group after the other, whose recursions, each only a few frames long, would
        run one at a time. */
    void groupsInTurn (int groupCount, const DelayLine<T>& tank, int tankPos, const T (&xover)[2], T* sum, int m)
    {
        Group<4> groups[capacity / 4];
        for (int k = 0; k < groupCount; ++k)
            groups[k].load (*this, 4 * k, tank, tankPos);
        run (groups, groupCount, tank, xover, sum, m, allLongLoops);
        for (int k = 0; k < groupCount; ++k)
            groups[k].store (*this, 4 * k, m);
    }
};

} // namespace tesk::detail
