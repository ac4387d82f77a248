#pragma once

// The comb bank of the late branch: combs fed from taps of the tank line, each
// damped in three bands, summed with alternating signs. The combs of a channel
// live in parallel arrays, so that the band-split arithmetic of several combs
// runs in vector registers; the combs left over from whole groups of four in the
// two channels share groups.

#include "engine/DelayLine.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace tesk::detail
{

/** Combs per channel the bank holds. */
constexpr int maxCombsPerChannel = 22;

/** Every comb of one channel as parallel arrays, the one home of their state: the active ones first
    (group A, then group B), in slots 0 to count - 1, then the idle ones, which keep their loops and
    band states for when they are active again. `index` says which comb (0 to capacity - 1, group B
    from groupBStart on) a slot holds; the loops themselves are lines the owner allocates per comb. */
template <typename T> struct CombLanes
{
    static constexpr int capacity = maxCombsPerChannel;
    static constexpr int sumSlack = 3; // frames past the last one that the bank may write sums of

    int count = 0; // active combs
    int index[capacity] = {};
    T* buf[capacity] = {};
    int mask[capacity] = {};
    int pos[capacity] = {};
    int delay[capacity] = {}; // the loop length each comb reads (while reads fade: the one faded in)
    int tap[capacity] = {}; // the tank tap each comb reads (while reads fade: the one faded in)
    // While reads fade: the tap and loop length each comb fades out, and the share of them in what
    // the comb reads, falling by tapFadeStep a frame for tapFadeLeft frames more; tapGoal and
    // delayGoal are what the mapping asks for, faded to next where a fade was still on.
    int tapFrom[capacity] = {};
    int tapGoal[capacity] = {};
    int delayFrom[capacity] = {};
    int delayGoal[capacity] = {};
    T tapFade[capacity] = {};
    T tapFadeStep = T (0);
    int tapFadeLeft = 0;
    T inGain[capacity] = {};
    T gainLow[capacity] = {};
    T gainMid[capacity] = {};
    T gainHigh[capacity] = {};
    T low[capacity] = {};
    T mid[capacity] = {};
    T sign[capacity] = {};
    bool longQuad[capacity / 4] = {}; // per whole group of four: no loop shorter than four samples
    // While the gains glide: what each active slot's gains reach at the glide's end, and how far
    // they move per frame; glideLeft frames remain.
    T goal[4][capacity] = {};
    T stepOf[4][capacity] = {};
    int glideLeft = 0;

    CombLanes()
    {
        for (int n = 0; n < capacity; ++n)
            index[n] = n;
    }

    /** Points every slot at its comb's loop in `lines` (all of one size), write position at the start. */
    template <typename Line> void allocate (Line (&lines)[capacity])
    {
        for (int n = 0; n < capacity; ++n)
        {
            auto& line = lines[index[n]];
            buf[n] = line.data();
            mask[n] = static_cast<int> (line.size()) - 1;
            pos[n] = 0;
        }
    }

    /** Zeroes every loop, write position and band state. */
    void clear()
    {
        for (int n = 0; n < capacity; ++n)
            if (buf[n] != nullptr)
                std::fill (buf[n], buf[n] + mask[n] + 1, T (0));
        rewind();
    }

    /** Zeroes every write position and band state only: for loops known to hold nothing but zeros. */
    void rewind()
    {
        for (int n = 0; n < capacity; ++n)
        {
            pos[n] = 0;
            low[n] = mid[n] = T (0);
            tap[n] = tapFrom[n] = tapGoal[n];
            delay[n] = delayFrom[n] = delayGoal[n];
            tapFade[n] = T (0);
        }
        tapFadeStep = T (0);
        tapFadeLeft = 0;
    }

    /** Makes the first numA combs of group A (0 to groupB - 1) and the first numB of group B (from
        groupB on) the active ones, in that order, each taking its loop and band state along; the sign
        of each sum alternates with the comb's index. */
    void arrange (int numA, int groupB, int numB)
    {
        int order[capacity];
        bool active[capacity] = {};
        int n = 0;
        for (int j = 0; j < std::min (numA, groupB); ++j)
            active[order[n++] = j] = true;
        for (int j = groupB; j < std::min (groupB + numB, capacity); ++j)
            active[order[n++] = j] = true;
        count = n;
        for (int j = 0; j < capacity; ++j)
            if (! active[j])
                order[n++] = j;
        int slotOf[capacity];
        for (int k = 0; k < capacity; ++k)
            slotOf[index[k]] = k;
        const CombLanes before = *this;
        for (int k = 0; k < capacity; ++k)
        {
            const int from = slotOf[order[k]];
            index[k] = order[k];
            buf[k] = before.buf[from];
            mask[k] = before.mask[from];
            pos[k] = before.pos[from];
            delay[k] = before.delay[from];
            delayFrom[k] = before.delayFrom[from];
            delayGoal[k] = before.delayGoal[from];
            tap[k] = before.tap[from];
            tapFrom[k] = before.tapFrom[from];
            tapFade[k] = before.tapFade[from];
            low[k] = before.low[from];
            mid[k] = before.mid[from];
            sign[k] = (order[k] & 1) ? T (-1) : T (1);
        }
    }

    /** Sets the loop length, tank tap and gains of active slot n (after arrange()); with `jump` (the default) the
        loop length and tap are taken at once, otherwise they are faded to (see fadeTaps()). */
    void set (int n, int loopDelay, int tankTap, T input, const T (&band)[3], bool jump = true)
    {
        delayGoal[n] = loopDelay;
        tapGoal[n] = tankTap;
        if (jump)
        {
            delay[n] = delayFrom[n] = loopDelay;
            tap[n] = tapFrom[n] = tankTap;
        }
        inGain[n] = input;
        gainLow[n] = band[0];
        gainMid[n] = band[1];
        gainHigh[n] = band[2];
    }

    /** The gains of the active slots as four rows: input, low, mid and high band. */
    T* gainRow (int row) { return row == 0 ? inGain : row == 1 ? gainLow : row == 2 ? gainMid : gainHigh; }

    /** After set(): each active slot's gains start from `from` (rows as gainRow, by comb index) and
        reach the ones set over `frames` frames. */
    void glideFrom (const T (&from)[4][capacity], int frames)
    {
        for (int row = 0; row < 4; ++row)
        {
            T* gains = gainRow (row);
            for (int n = 0; n < count; ++n)
            {
                goal[row][n] = gains[n];
                gains[n] = from[row][index[n]];
                stepOf[row][n] = (goal[row][n] - gains[n]) / static_cast<T> (frames);
            }
        }
        glideLeft = frames;
    }

    /** Counts `frames` frames of the glide gone (the bank moved the gains on frame by frame); at its
        end the gains are the goals exactly and stand still. */
    void glideOn (int frames)
    {
        if (glideLeft == 0)
            return;
        glideLeft = std::max (glideLeft - frames, 0);
        if (glideLeft > 0)
            return;
        for (int row = 0; row < 4; ++row)
        {
            std::copy (goal[row], goal[row] + count, gainRow (row));
            std::fill (stepOf[row], stepOf[row] + capacity, T (0));
        }
    }

    /** After set(): where no fade is on and some tap or loop length differs from its goal, fades
        every comb's reads from where they are to their goals over `frames` frames (a loop length
        that stepped would tick, as a moved tap would). */
    void fadeTaps (int frames)
    {
        if (tapFadeLeft > 0 || (std::equal (tap, tap + count, tapGoal) && std::equal (delay, delay + count, delayGoal)))
            return;
        std::copy (tap, tap + count, tapFrom);
        std::copy (tapGoal, tapGoal + count, tap);
        std::copy (delay, delay + count, delayFrom);
        std::copy (delayGoal, delayGoal + count, delay);
        std::fill (tapFade, tapFade + capacity, T (1));
        tapFadeStep = T (-1) / static_cast<T> (frames);
        tapFadeLeft = frames;
    }

    /** Counts `frames` frames of the tap fade gone (the bank moved tapFade on frame by frame); at its
        end the taps faded out are let go, and the next fade starts where a goal moved meanwhile. */
    void fadeOn (int frames, int fadeFrames)
    {
        if (tapFadeLeft == 0)
            return;
        tapFadeLeft = std::max (tapFadeLeft - frames, 0);
        if (tapFadeLeft > 0)
            return;
        std::copy (tap, tap + capacity, tapFrom);
        std::copy (delay, delay + capacity, delayFrom);
        std::fill (tapFade, tapFade + capacity, T (0));
        tapFadeStep = T (0);
        fadeTaps (fadeFrames);
    }

    /** Ends any tap fade: every comb reads its goal. */
    void stopTapFade()
    {
        std::copy (tapGoal, tapGoal + capacity, tap);
        std::copy (tapGoal, tapGoal + capacity, tapFrom);
        std::copy (delayGoal, delayGoal + capacity, delay);
        std::copy (delayGoal, delayGoal + capacity, delayFrom);
        std::fill (tapFade, tapFade + capacity, T (0));
        tapFadeStep = T (0);
        tapFadeLeft = 0;
    }

    /** Frames the gains glide or the taps fade from here. */
    int movingLeft() const { return std::max (glideLeft, tapFadeLeft); }

    /** Ends any glide: the gains as set stand still. */
    void standStill()
    {
        glideLeft = 0;
        for (auto& row : stepOf)
            std::fill (row, row + capacity, T (0));
    }

    /** After the active slots are set: which whole groups of four have no loop shorter than four. */
    void markLongQuads()
    {
        for (int n = 0; n + 4 <= count; n += 4)
            longQuad[n / 4] = *std::min_element (delay + n, delay + n + 4) >= 4;
    }
};

/** Transposes four vectors of four: lanes become frames and frames lanes (pure data movement:
    interleaves, then halves joined). */
template <typename T> struct QuadTranspose
{
    static void apply (Quad<T>& a, Quad<T>& b, Quad<T>& c, Quad<T>& d)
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
    template <int i, int j, int k, int l> static Quad<T> pick (const Quad<T>& x, const Quad<T>& y)
    {
#if defined(__clang__)
        return __builtin_shufflevector (x, y, i, j, k, l);
#else
        typedef Lanes<std::conditional_t<sizeof (T) == 4, int, long long>, 4> Order;
        return __builtin_shuffle (x, y, Order { i, j, k, l });
#endif
    }
};

/** W (1, 2 or 4) combs side by side during one call: their lines, read and write positions, tank
    lines and positions, gains and band states, lane by lane. All lanes of a group add into one sum,
    unless it is `Shared` by the two channels: then the lanes before `split` add into the first sum
    and the others into the second. */
template <typename T, int W, bool Shared = false> struct CombGroup
{
    typedef Lanes<T, W> V;
    static constexpr auto lanes = static_cast<std::size_t> (W);

    T* line[lanes];
    const T* feed[lanes];
    int size[lanes], feedSize[lanes], rd[lanes], wr[lanes], fd[lanes];
    int fo[lanes]; // the tank positions of the taps fading out
    V gi, g0, g1, g2, sg, lo, mi;
    V dgi, dg0, dg1, dg2; // the gains' moves per frame while they glide
    V fa, dfa; // the share of the taps fading out, and its move per frame
    T* sums[2] = {};
    int split = W;
    bool longLoops = false; // no loop shorter than four samples
    CombLanes<T>* owner[lanes];
    int slot[lanes];

    /** Takes over W combs of one bank from `first` on, summed into sum; tankPos is the tank's write
        position before the call. */
    void load (CombLanes<T>& bank, int first, const DelayLine<T>& tank, int tankPos, T* sum)
    {
        const auto take = [first] (V& v, const T* values) { __builtin_memcpy (&v, values + first, sizeof (V)); };
        take (gi, bank.inGain);
        take (g0, bank.gainLow);
        take (g1, bank.gainMid);
        take (g2, bank.gainHigh);
        take (sg, bank.sign);
        take (lo, bank.low);
        take (mi, bank.mid);
        take (dgi, bank.stepOf[0]);
        take (dg0, bank.stepOf[1]);
        take (dg1, bank.stepOf[2]);
        take (dg2, bank.stepOf[3]);
        take (fa, bank.tapFade);
        dfa = V {} + bank.tapFadeStep;
        owner[0] = &bank;
        slot[0] = first;
        feed[0] = tank.buf.data();
        feedSize[0] = tank.mask + 1;
        for (int l = 0; l < W; ++l)
            placeLine (l, bank, first + l, tank, tankPos);
        sums[0] = sums[1] = sum;
        split = W;
        longLoops = W == 4 && bank.longQuad[first / 4];
    }

    /** Lane l takes over comb n of bank; finishLanes() then says which sum each lane adds into. */
    void loadLane (int l, CombLanes<T>& bank, int n, const DelayLine<T>& tank, int tankPos)
    {
        gi[l] = bank.inGain[n];
        g0[l] = bank.gainLow[n];
        g1[l] = bank.gainMid[n];
        g2[l] = bank.gainHigh[n];
        sg[l] = bank.sign[n];
        lo[l] = bank.low[n];
        mi[l] = bank.mid[n];
        dgi[l] = bank.stepOf[0][n];
        dg0[l] = bank.stepOf[1][n];
        dg1[l] = bank.stepOf[2][n];
        dg2[l] = bank.stepOf[3][n];
        fa[l] = bank.tapFade[n];
        dfa[l] = bank.tapFadeStep;
        owner[l] = &bank;
        slot[l] = n;
        feed[l] = tank.buf.data();
        feedSize[l] = tank.mask + 1;
        placeLine (l, bank, n, tank, tankPos);
    }

    /** After loadLane of every lane: the first `split` lanes add into sumA, the rest into sumB. */
    void finishLanes (int firstLanes, T* sumA, T* sumB)
    {
        split = firstLanes;
        sums[0] = sumA;
        sums[1] = sumB;
        markLongLoops();
    }

    /** Hands the band states back (and the gains, where they glide) and moves the write positions
        on by the call's m frames. */
    template <bool Glide = false> void store (int m) const
    {
        if constexpr (! Shared)
        {
            auto& bank = *owner[0];
            for (int n = slot[0]; n < slot[0] + W; ++n)
                bank.pos[n] = (bank.pos[n] + m) & bank.mask[n];
            __builtin_memcpy (bank.low + slot[0], &lo, sizeof (V));
            __builtin_memcpy (bank.mid + slot[0], &mi, sizeof (V));
            if constexpr (Glide)
            {
                __builtin_memcpy (bank.inGain + slot[0], &gi, sizeof (V));
                __builtin_memcpy (bank.gainLow + slot[0], &g0, sizeof (V));
                __builtin_memcpy (bank.gainMid + slot[0], &g1, sizeof (V));
                __builtin_memcpy (bank.gainHigh + slot[0], &g2, sizeof (V));
                __builtin_memcpy (bank.tapFade + slot[0], &fa, sizeof (V));
            }
            return;
        }
        for (int l = 0; l < W; ++l)
        {
            auto& bank = *owner[l];
            const int n = slot[l];
            bank.pos[n] = (bank.pos[n] + m) & bank.mask[n];
            bank.low[n] = lo[l];
            bank.mid[n] = mi[l];
            if constexpr (Glide)
            {
                bank.inGain[n] = gi[l];
                bank.gainLow[n] = g0[l];
                bank.gainMid[n] = g1[l];
                bank.gainHigh[n] = g2[l];
                bank.tapFade[n] = fa[l];
            }
        }
    }

    /** Frames from here until some position wraps, at most `limit`. */
    int room (int limit) const
    {
        for (int l = 0; l < W; ++l)
            limit = std::min (limit, std::min (size[l] - std::max (rd[l], wr[l]),
                                               feedSize[Shared ? l : 0] - std::max (fd[l], fo[l])));
        return limit;
    }

    /** Moves every position on by `run` frames. */
    void advance (int run)
    {
        for (int l = 0; l < W; ++l)
        {
            rd[l] = (rd[l] + run) & (size[l] - 1);
            wr[l] = (wr[l] + run) & (size[l] - 1);
            fd[l] = (fd[l] + run) & (feedSize[Shared ? l : 0] - 1);
            fo[l] = (fo[l] + run) & (feedSize[Shared ? l : 0] - 1);
        }
    }

    /** Frame u from here, sum frame i: read the loop, band-split, add the tank tap, write back, add
        to the sums. */
    template <bool Glide = false> void frame (int u, int i, const V& x0, const V& x1)
    {
        V d = {}, f = {}; // every lane is set just below
        for (int l = 0; l < W; ++l)
        {
            d[l] = line[l][rd[l] + u];
            f[l] = feedOf (l)[fd[l] + u];
        }
        if constexpr (Glide)
        {
            V old = {}, oldLoop = {}; // every lane is set just below
            for (int l = 0; l < W; ++l)
            {
                old[l] = feedOf (l)[fo[l] + u];
                oldLoop[l] = line[l][(rd[l] + u + lengthMove (l)) & (size[l] - 1)];
            }
            f += fa * (old - f);
            d += fa * (oldLoop - d);
            fa += dfa;
        }
        lo += x0 * (d - lo);
        mi += x1 * (d - mi);
        const V w = gi * f + g0 * lo + g1 * (mi - lo) + g2 * (d - mi);
        if constexpr (Glide)
        {
            gi += dgi;
            g0 += dg0;
            g1 += dg1;
            g2 += dg2;
        }
        const V signedW = sg * w;
        T s = sums[0][i];
        for (int l = 0; l < W; ++l)
        {
            if (startsSecondSum (l))
            {
                sums[0][i] = s;
                s = sums[1][i];
            }
            line[l][wr[l] + u] = w[l];
            s += signedW[l];
        }
        sums[lastSum()][i] = s;
    }

    /** Frames u to u + 3 from here, sum frames i to i + 3, of four combs whose loops are all at least
        four samples long: the loop and tank samples are read four frames per lane and transposed, so
        that each frame is computed exactly as frame() does. The band states left are those after the
        first `kept` frames (1 to 4). */
    void fourFrames (int u, int i, const V& x0, const V& x1, int kept = 4)
    {
        static_assert (W == 4);
        V keptLow = lo, keptMid = mi;
        V d[4], f[4], w[4];
        for (int l = 0; l < 4; ++l)
        {
            __builtin_memcpy (&d[l], line[l] + rd[l] + u, sizeof (V));
            __builtin_memcpy (&f[l], feedOf (l) + fd[l] + u, sizeof (V));
        }
        QuadTranspose<T>::apply (d[0], d[1], d[2], d[3]);
        QuadTranspose<T>::apply (f[0], f[1], f[2], f[3]);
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
        QuadTranspose<T>::apply (w[0], w[1], w[2], w[3]);
        V s;
        __builtin_memcpy (&s, sums[0] + i, sizeof (V));
        for (int l = 0; l < 4; ++l)
        {
            if (startsSecondSum (l))
            {
                __builtin_memcpy (sums[0] + i, &s, sizeof (V));
                __builtin_memcpy (&s, sums[1] + i, sizeof (V));
            }
            __builtin_memcpy (line[l] + wr[l] + u, &w[l], sizeof (V));
            s += sg[l] * w[l];
        }
        __builtin_memcpy (sums[lastSum()] + i, &s, sizeof (V));
    }

private:
    /** The tank line lane l reads (one for all lanes unless shared). */
    const T* feedOf (int l) const { return feed[Shared ? l : 0]; }

    /** How much longer lane l's loop is now than the one it fades out (zero where none fades). */
    int lengthMove (int l) const
    {
        const auto& bank = *owner[Shared ? l : 0];
        const int n = Shared ? slot[l] : slot[0] + l;
        return bank.delay[n] - bank.delayFrom[n];
    }

    bool startsSecondSum (int l) const { return Shared && l == split; }

    int lastSum() const { return Shared && split < W ? 1 : 0; }

    void placeLine (int l, const CombLanes<T>& bank, int n, const DelayLine<T>& tank, int tankPos)
    {
        line[l] = bank.buf[n];
        size[l] = bank.mask[n] + 1;
        rd[l] = (bank.pos[n] - bank.delay[n] + 1) & bank.mask[n];
        wr[l] = (bank.pos[n] + 1) & bank.mask[n];
        fd[l] = (tankPos + 1 - bank.tap[n]) & tank.mask;
        fo[l] = (tankPos + 1 - bank.tapFrom[n]) & tank.mask;
    }

    void markLongLoops()
    {
        longLoops = W == 4;
        for (int l = 0; l < W; ++l)
            longLoops = longLoops && owner[l]->delay[slot[l]] >= 4;
    }
};

/** The comb banks of both channels over m frames: each channel's combs in groups of four, the
    leftovers of both channels side by side in shared groups (left ones first), so that as few
    band-state recursions as possible run on their own. Every frame's sum takes the combs of its
    channel in index order. */
template <typename T> struct CombBank
{
    static constexpr int shortCall = 24; // in 32-bit, calls of fewer frames take the groups of four in turn

    /** The banks over m frames into sums (overwritten; each holds m + sumSlack frames, those past m
        scratch), the tank lines already written for all of them (tankPos: their write positions
        before them); xover holds the two band-split coefficients. */
    /** As process(), with the gains gliding and the reads fading frame by frame; kept out of line,
        so that the still path is compiled as if this one were not there. */
    [[gnu::noinline]] static void processMoving (CombLanes<T> (&banks)[2], const DelayLine<T> (&tanks)[2],
                                                 const int (&tankPos)[2], const T (&xover)[2], T* const (&sums)[2],
                                                 int m)
    {
        process<true> (banks, tanks, tankPos, xover, sums, m);
    }

    template <bool Glide = false>
    static void process (CombLanes<T> (&banks)[2], const DelayLine<T> (&tanks)[2], const int (&tankPos)[2],
                         const T (&xover)[2], T* const (&sums)[2], int m)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::fill (sums[ch], sums[ch] + m + CombLanes<T>::sumSlack, T (0));

        // The leftovers, the left channel's first: a group of four, then two, then one.
        int from[2] = { banks[0].count & ~3, banks[1].count & ~3 };
        const auto leftover = [&] { return banks[0].count - from[0] + banks[1].count - from[1]; };
        const auto takeLeftovers = [&] (auto& g) {
            constexpr int w = static_cast<int> (std::decay_t<decltype (g)>::lanes);
            int leftLanes = 0;
            for (int l = 0; l < w; ++l)
            {
                const int ch = from[0] < banks[0].count ? 0 : 1;
                g.loadLane (l, banks[ch], from[ch]++, tanks[ch], tankPos[ch]);
                leftLanes += ch == 0 ? 1 : 0;
            }
            if (leftLanes == 0)
                g.finishLanes (w, sums[1], sums[1]);
            else
                g.finishLanes (leftLanes, sums[0], sums[1]);
        };

        if (sizeof (T) == 4 && m < shortCall) // in double, with no steps of four frames, it is slower
        {
            CombGroup<T, 4> quads[2 * CombLanes<T>::capacity / 4];
            int quadCount = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n + 4 <= banks[ch].count; n += 4)
                    quads[quadCount++].load (banks[ch], n, tanks[ch], tankPos[ch], sums[ch]);
            CombGroup<T, 4, true> shared;
            const int sharedCount = leftover() >= 4 ? 1 : 0;
            if (sharedCount > 0)
                takeLeftovers (shared);
            run<4, Glide> (quads, quadCount, &shared, sharedCount, xover, m);
            for (int k = 0; k < quadCount; ++k)
                quads[k].template store<Glide> (m);
            if (sharedCount > 0)
                shared.template store<Glide> (m);
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n + 4 <= banks[ch].count; n += 4)
                    runAlone<4, false, Glide> (
                        [&] (auto& g) { g.load (banks[ch], n, tanks[ch], tankPos[ch], sums[ch]); }, xover, m);
            if (leftover() >= 4)
                runAlone<4, true, Glide> (takeLeftovers, xover, m);
        }
        if (leftover() >= 2)
            runAlone<2, true, Glide> (takeLeftovers, xover, m);
        if (leftover() == 1)
            runAlone<1, true, Glide> (takeLeftovers, xover, m);
    }

private:
    /** One group of W combs, taken over by `load`, over m frames. */
    template <int W, bool Shared, bool Glide, typename Load>
    static void runAlone (const Load& load, const T (&xover)[2], int m)
    {
        CombGroup<T, W, Shared> g {}; // loadLane fills the gain vectors lane by lane: start them from zero
        load (g);
        if constexpr (Shared)
            run<W, Glide> (nullptr, 0, &g, 1, xover, m);
        else
            run<W, Glide> (&g, 1, nullptr, 0, xover, m);
        g.template store<Glide> (m);
    }

    /** `count` groups and then `sharedCount` shared ones of W combs, in turn over m frames: every
        frame's sums take them in that order; four frames per step where every group has long loops. */
    template <int W, bool Glide> // inlined, so that a group alone is kept in registers
    [[gnu::always_inline]] static inline void run (CombGroup<T, W>* groups, int count, CombGroup<T, W, true>* shared,
                                                   int sharedCount, const T (&xover)[2], int m)
    {
        const auto each = [&] (const auto& step) {
            for (int k = 0; k < count; ++k)
                step (groups[k]);
            for (int k = 0; k < sharedCount; ++k)
                step (shared[k]);
        };
        typedef Lanes<T, W> V;
        const V x0 = V {} + xover[0], x1 = V {} + xover[1];
        // In double the transposes cost more than they save; gliding gains move frame by frame.
        bool fourAtOnce = W == 4 && sizeof (T) == 4 && ! Glide;
        each ([&] (const auto& g) { fourAtOnce = fourAtOnce && g.longLoops; });
        for (int t = 0; t < m;)
        {
            int room = m + CombLanes<T>::sumSlack - t; // frames until some position wraps, or the sums' end
            each ([&] (const auto& g) { room = g.room (room); });
            const int run = std::min (room, m - t);
            int u = 0;
            if constexpr (W == 4 && sizeof (T) == 4)
                if (fourAtOnce)
                {
                    for (; u + 4 <= run; u += 4)
                        each ([&] (auto& g) { g.fourFrames (u, t + u, x0, x1); });
                    // The call's last frames as one more step of four where no position wraps within it.
                    // What it computes past frame m is dropped: those sums are scratch, the band states
                    // kept are those after frame m - 1, and the loop samples it writes past m are
                    // written again, by the next call, before anything reads them (every loop is at
                    // least four samples long).
                    if (u < run && t + run == m && u + 4 <= room)
                    {
                        each ([&] (auto& g) { g.fourFrames (u, t + u, x0, x1, run - u); });
                        u = run;
                    }
                }
            for (; u < run; ++u)
                each ([&] (auto& g) { g.template frame<Glide> (u, t + u, x0, x1); });
            t += run;
            if (t == m) // most calls end here, with no position wrapped: nothing to advance
                break;
            each ([&] (auto& g) { g.advance (run); });
        }
    }
};

} // namespace tesk::detail
