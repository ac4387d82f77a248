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
template <typename T>
struct EarlyTap
{
    int stage = 0;
    int channel = 0;
    int delay = 0;
    bool mono = false;
    T gain[2] = { T (0), T (0) };
};

/** The early taps during a run of ticks: runs of four consecutive plain taps (each reading a line
    being written, of one channel) are planned once per run and summed in one pass each. */
template <typename T, std::size_t maxTaps, std::size_t maxStages>
struct EarlyTapPlan
{
    typedef DelayLine<T> HistoryLines[maxStages][2];
    typedef int LinePositions[maxStages][2];

    /** Four consecutive plain taps, summed in one pass. */
    struct FourTaps
    {
        const T* buf[4];
        int stage[4], channel[4], delay[4];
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
                group.delay[g] = tp.delay;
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
                sumFour (groups[group++], lines, stagePos, erL, erR, m);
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
        for (int u = 0; u < n; ++u)
        {
            outL[u] = (((outL[u] + s0[u] * g0[0]) + s1[u] * g0[1]) + s2[u] * g0[2]) + s3[u] * g0[3];
            outR[u] = (((outR[u] + s0[u] * g1[0]) + s1[u] * g1[1]) + s2[u] * g1[2]) + s3[u] * g1[3];
        }
    }

    /** Four plain taps into the early sums in one pass: each frame's sums take the four in index
        order, as four passes would, but are loaded and stored once, four frames at a time. */
    static void sumFour (const FourTaps& group, const HistoryLines& lines, const LinePositions& stagePos, T* erL,
                         T* erR, int m)
    {
        typedef Quad<T> Q;
        const int mask = lines[0][0].mask; // every history line has the same size
        int at[4];
        for (int g = 0; g < 4; ++g)
            at[g] = (stagePos[group.stage[g]][group.channel[g]] + 1 - group.delay[g]) & mask;
        const Q* gL = group.gainL;
        const Q* gR = group.gainR;
        const T g0[4] = { gL[0][0], gL[1][0], gL[2][0], gL[3][0] };
        const T g1[4] = { gR[0][0], gR[1][0], gR[2][0], gR[3][0] };
        for (int t = 0; t < m;)
        {
            int beforeWrap = mask + 1;
            for (int g = 0; g < 4; ++g)
                beforeWrap = std::min (beforeWrap, mask + 1 - at[g]);
            const int run = std::min (m - t, beforeWrap);
            // In 32-bit the last stretch goes in whole fours where no line wraps within them: the sums
            // past frame m are scratch (sum() clears them), and no frame is left for a scalar tail.
            // In 64-bit the compiler's own vectorisation of the plain loop measured faster.
            const int roundedUp = ((m + 3) & ~3) - t;
            const bool inFours = sizeof (T) == 4 && t + run == m && roundedUp <= beforeWrap;
            const int span = inFours ? roundedUp : run;
            const T* s0 = group.buf[0] + at[0];
            const T* s1 = group.buf[1] + at[1];
            const T* s2 = group.buf[2] + at[2];
            const T* s3 = group.buf[3] + at[3];
            T* outL = erL + t;
            T* outR = erR + t;
            int u = 0;
            for (; sizeof (T) == 4 && u + 4 <= span; u += 4)
            {
                Q x0, x1, x2, x3, l, r;
                __builtin_memcpy (&x0, s0 + u, sizeof (Q));
                __builtin_memcpy (&x1, s1 + u, sizeof (Q));
                __builtin_memcpy (&x2, s2 + u, sizeof (Q));
                __builtin_memcpy (&x3, s3 + u, sizeof (Q));
                __builtin_memcpy (&l, outL + u, sizeof (Q));
                __builtin_memcpy (&r, outR + u, sizeof (Q));
                l = (((l + x0 * gL[0]) + x1 * gL[1]) + x2 * gL[2]) + x3 * gL[3];
                r = (((r + x0 * gR[0]) + x1 * gR[1]) + x2 * gR[2]) + x3 * gR[3];
                __builtin_memcpy (outL + u, &l, sizeof (Q));
                __builtin_memcpy (outR + u, &r, sizeof (Q));
            }
            if constexpr (sizeof (T) == 4)
            {
                if (u < span)
                    addFramesOutOfLine (s0 + u, s1 + u, s2 + u, s3 + u, g0, g1, outL + u, outR + u, span - u);
            }
            else
                addFrames (s0 + u, s1 + u, s2 + u, s3 + u, g0, g1, outL + u, outR + u, span - u);
            t += run;
            if (t == m) // most calls end here, with no line wrapped: nothing to advance
                break;
            for (int g = 0; g < 4; ++g)
                at[g] = (at[g] + run) & mask;
        }
    }
};

} // namespace tesk::detail
