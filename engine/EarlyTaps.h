#pragma once

// The early reflections: weighted taps on the history lines of the early branch
// (the predelayed input and each input diffuser's output), summed into the left
// and right early sums.

#include "engine/DelayLine.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <cstddef>

namespace tesk::detail
{

/** One early reflection: reads a history line of the early branch into both early sums. */
template <typename T> struct EarlyTap
{
    int stage = 0;
    int channel = 0;
    int delay = 0;
    bool mono = false;
    T gain[2] = { T (0), T (0) };
};

/** The early taps during a run of ticks: runs of four consecutive plain taps (each reading a line
    being written, of one channel) are planned once per run and summed in one pass each. */
template <typename T, std::size_t maxTaps, std::size_t maxStages> struct EarlyTapPlan
{
    typedef DelayLine<T> HistoryLines[maxStages][2];
    typedef int LinePositions[maxStages][2];

    /** Four consecutive plain taps, summed in one pass. */
    struct FourTaps
    {
        const T* buf[4];
        int stage[4], channel[4];
        int ahead[4]; // 1 - delay: where the first frame reads, from the line's write position before it
        T gain0[4], gain1[4];
        Quad<T> gainL[4], gainR[4]; // each tap's gains in every lane
    };
    FourTaps groups[maxTaps / 4]; // in tap order
    int groupFirst[maxTaps / 4 + 1] = {}; // tap index each group starts at; then past the last tap
    int numGroups = 0;

    /** Groups the taps into runs of four plain ones, in tap order; lines 0 to numDiffusers are written. */
    void plan (const EarlyTap<T>* taps, int numTaps, int numDiffusers, const HistoryLines& lines)
    {
        numGroups = 0;
        for (int k = 0; k + 4 <= numTaps;)
        {
            if (! plainTaps (taps, numDiffusers, k, 4))
            {
                ++k;
                continue;
            }
            auto& group = groups[numGroups];
            groupFirst[numGroups++] = k;
            for (int g = 0; g < 4; ++g, ++k)
            {
                const auto& tp = taps[k];
                group.buf[g] = lines[tp.stage][tp.channel].buf.data();
                group.stage[g] = tp.stage;
                group.channel[g] = tp.channel;
                group.ahead[g] = 1 - tp.delay;
                group.gain0[g] = tp.gain[0];
                group.gain1[g] = tp.gain[1];
                group.gainL[g] = Quad<T> {} + tp.gain[0];
                group.gainR[g] = Quad<T> {} + tp.gain[1];
            }
        }
        groupFirst[numGroups] = numTaps;
    }

    /** The early sums erL/erR of m frames (the arrays hold `capacity`), with the history lines already
        written for all of them; stagePos holds each line's write position before them. Taps are
        summed in order for every frame. */
    void sum (const EarlyTap<T>* taps, int numTaps, int numDiffusers, const HistoryLines& lines,
              const LinePositions& stagePos, T* erL, T* erR, int m, int capacity) const
    {
        const int scratch = std::min ((m + 3) & ~3, capacity); // frames the four-tap groups may write
        std::fill (erL, erL + scratch, T (0));
        std::fill (erR, erR + scratch, T (0));
        int group = 0;
        for (int k = 0; k < numTaps; ++k)
        {
            const auto& tp = taps[k];
            const T g0 = tp.gain[0], g1 = tp.gain[1];
            if (k == groupFirst[group])
            {
                if (groupFirst[group + 1] == k + 4 && group + 1 < numGroups) // two runs of four back to back
                {
                    sumGroups<2> (groups + group, lines, stagePos, erL, erR, m);
                    group += 2;
                    k += 7;
                    continue;
                }
                sumGroups<1> (groups + group++, lines, stagePos, erL, erR, m);
                k += 3;
                continue;
            }
            if (tp.mono)
            {
                const DelayLine<T>* both[2] = { &lines[0][0], &lines[0][1] };
                const int from[2] = { stagePos[0][0] + 1 - tp.delay, stagePos[0][1] + 1 - tp.delay };
                addTap (both, from, g0, g1, erL, erR, m);
                continue;
            }
            const auto& line = lines[tp.stage][tp.channel];
            const int p0 = stagePos[tp.stage][tp.channel];
            if (tp.stage > numDiffusers) // a line nobody writes now: the same sample on every frame
            {
                const T v = line.buf[static_cast<std::size_t> ((p0 - tp.delay) & line.mask)];
                for (int t = 0; t < m; ++t)
                {
                    erL[t] += v * g0;
                    erR[t] += v * g1;
                }
                continue;
            }
            const DelayLine<T>* one[1] = { &line };
            const int from[1] = { p0 + 1 - tp.delay };
            addTap (one, from, g0, g1, erL, erR, m);
        }
    }

private:
    /** m frames of one tap into the early sums, with gains g0 and g1: a plain tap reads one line, a
        mono tap the average of two, each from its position `from` on (unmasked), in stretches
        where none of them wraps. */
    template <std::size_t N>
    static void addTap (const DelayLine<T>* const (&read)[N], const int (&from)[N], T g0, T g1, T* erL, T* erR, int m)
    {
        for (int t = 0; t < m;)
        {
            const T* src[N];
            int run = m - t;
            for (std::size_t i = 0; i < N; ++i)
            {
                const int first = (from[i] + t) & read[i]->mask;
                run = std::min (run, read[i]->mask + 1 - first);
                src[i] = read[i]->buf.data() + first;
            }
            T* outL = erL + t;
            T* outR = erR + t;
            for (int u = 0; u < run; ++u)
            {
                const T v = N == 1 ? src[0][u] : T (0.5) * (src[0][u] + src[N - 1][u]);
                outL[u] += v * g0;
                outR[u] += v * g1;
            }
            t += run;
        }
    }

    /** True when taps first to first + n - 1 each read a line being written, of one channel. */
    static bool plainTaps (const EarlyTap<T>* taps, int numDiffusers, int first, int n)
    {
        for (int k = first; k < first + n; ++k)
            if (taps[k].mono || taps[k].stage > numDiffusers)
                return false;
        return true;
    }

    /** addFrames() kept out of line for 32-bit, where most calls end in whole fours: inlined, the
        set-up of its vectorised form would run on every call. (In 64-bit it stays inline, so that
        it is compiled for the engine's wide path too.) */
    __attribute__ ((noinline)) static void addFramesOutOfLine (const T* s0, const T* s1, const T* s2, const T* s3,
                                                               const T (&g0)[4], const T (&g1)[4], T* outL, T* outR,
                                                               int n)
    {
        addFrames (s0, s1, s2, s3, g0, g1, outL, outR, n);
    }

    /** n frames of four taps' sources s0 to s3 into the early sums, in tap order. */
    static void addFrames (const T* s0, const T* s1, const T* s2, const T* s3, const T (&g0)[4], const T (&g1)[4],
                           T* outL, T* outR, int n)
    {
        // Copied first: the sums written below might otherwise be the gains, to be read again each frame.
        const T l0 = g0[0], l1 = g0[1], l2 = g0[2], l3 = g0[3];
        const T r0 = g1[0], r1 = g1[1], r2 = g1[2], r3 = g1[3];
        for (int u = 0; u < n; ++u)
        {
            outL[u] = (((outL[u] + s0[u] * l0) + s1[u] * l1) + s2[u] * l2) + s3[u] * l3;
            outR[u] = (((outR[u] + s0[u] * r0) + s1[u] * r1) + s2[u] * r2) + s3[u] * r3;
        }
    }

    /** G runs of four plain taps that follow each other (G = 1 or 2) into the early sums in one pass:
        each frame's sums take the taps in index order, as one pass per tap would, but are loaded and
        stored once, four frames at a time. */
    template <int G>
    static void sumGroups (const FourTaps* group, const HistoryLines& lines, const LinePositions& stagePos, T* erL,
                           T* erR, int m)
    {
        typedef Quad<T> Q;
        constexpr int count = 4 * G;
        const int mask = lines[0][0].mask; // every history line has the same size
        int at[static_cast<std::size_t> (count)];
        for (int j = 0; j < G; ++j)
            for (int g = 0; g < 4; ++g)
                at[4 * j + g] = (stagePos[group[j].stage[g]][group[j].channel[g]] + group[j].ahead[g]) & mask;
        for (int t = 0; t < m;)
        {
            int beforeWrap = mask + 1;
            for (int g = 0; g < count; ++g)
                beforeWrap = std::min (beforeWrap, mask + 1 - at[g]);
            const int run = std::min (m - t, beforeWrap);
            // In 32-bit the last stretch goes in whole fours where no line wraps within them: the sums
            // past frame m are scratch (sum() clears them), and no frame is left for a scalar tail.
            // In 64-bit the compiler's own vectorisation of the plain loop measured faster.
            const int roundedUp = ((m + 3) & ~3) - t;
            const bool inFours = sizeof (T) == 4 && t + run == m && roundedUp <= beforeWrap;
            const int span = inFours ? roundedUp : run;
            const T* src[static_cast<std::size_t> (count)];
            for (int g = 0; g < count; ++g)
                src[g] = group[g / 4].buf[g % 4] + at[g];
            T* outL = erL + t;
            T* outR = erR + t;
            int u = 0;
            for (; sizeof (T) == 4 && u + 4 <= span; u += 4)
            {
                Q l, r;
                __builtin_memcpy (&l, outL + u, sizeof (Q));
                __builtin_memcpy (&r, outR + u, sizeof (Q));
                for (int g = 0; g < count; ++g)
                {
                    Q x;
                    __builtin_memcpy (&x, src[g] + u, sizeof (Q));
                    l = l + x * group[g / 4].gainL[g % 4];
                    r = r + x * group[g / 4].gainR[g % 4];
                }
                __builtin_memcpy (outL + u, &l, sizeof (Q));
                __builtin_memcpy (outR + u, &r, sizeof (Q));
            }
            for (int j = 0; j < G && u < span; ++j)
            {
                const T* const* s = src + 4 * j;
                if constexpr (sizeof (T) == 4)
                    addFramesOutOfLine (s[0] + u, s[1] + u, s[2] + u, s[3] + u, group[j].gain0, group[j].gain1,
                                        outL + u, outR + u, span - u);
                else
                    addFrames (s[0] + u, s[1] + u, s[2] + u, s[3] + u, group[j].gain0, group[j].gain1, outL + u,
                               outR + u, span - u);
            }
            t += run;
            if (t == m) // most calls end here, with no line wrapped: nothing to advance
                break;
            for (int g = 0; g < count; ++g)
                at[g] = (at[g] + run) & mask;
        }
    }
};

} // namespace tesk::detail
