#pragma once

// The reverb network: predelay, an early branch (input diffusers feeding
// history lines read by weighted taps), a late branch (modulated all-pass,
// optional ping-pong echo, tank line, comb bank with three-band damping,
// output diffusers, tilt, room equaliser, width), then the early mix and the
// cross-faded lo-cut and hi-cut. One template serves both precisions; the
// fields kept double in both are the rate, LFO phases and rates, and the
// cut-filter frequency and cross-fade state.

#include "engine/OutputFilters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tesk::detail
{

/** sin(2 pi phase) for phase in [0, 1), to within a few units in the last place of a double:
    the phase is folded onto [-1/4, 1/4] of a cycle and the odd Taylor series is summed to x^21. */
inline double sineOfCycles (double phase)
{
    double q = phase - (phase >= 0.5 ? 1.0 : 0.0);       // [-0.5, 0.5)
    q = q > 0.25 ? 0.5 - q : (q < -0.25 ? -0.5 - q : q); // sin(pi - a) = sin(a)
    const double x = 6.283185307179586476925 * q;
    const double x2 = x * x;
    double p = 1.0 / 51090942171709440000.0; // 1/21!
    p = p * x2 - 1.0 / 121645100408832000.0;
    p = p * x2 + 1.0 / 355687428096000.0;
    p = p * x2 - 1.0 / 1307674368000.0;
    p = p * x2 + 1.0 / 6227020800.0;
    p = p * x2 - 1.0 / 39916800.0;
    p = p * x2 + 1.0 / 362880.0;
    p = p * x2 - 1.0 / 5040.0;
    p = p * x2 + 1.0 / 120.0;
    p = p * x2 - 1.0 / 6.0;
    return x + x * x2 * p;
}

/** A power-of-two ring with masked indices; `pos` is the most recently written slot. */
template <typename T>
struct DelayLine
{
    std::vector<T> buf;
    int mask = 0;
    int pos = 0;

    /** Sizes the ring for `seconds` at `rate` (smallest power of two >= ceil(rate * seconds) + 6), zero-filled. */
    void allocate (double rate, double seconds)
    {
        const auto needed = static_cast<long long> (std::ceil (rate * seconds)) + 6;
        long long size = 1;
        while (size < needed)
            size <<= 1;
        buf.assign (static_cast<std::size_t> (size), T (0));
        mask = static_cast<int> (size - 1);
        pos = 0;
    }

    /** Zeroes the contents and the write position. */
    void clear()
    {
        std::fill (buf.begin(), buf.end(), T (0));
        pos = 0;
    }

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
        const T c1 = T (0.5) * (y2 - y0);
        const T c2 = y0 - T (2.5) * y1 + T (2) * y2 - T (0.5) * y3;
        const T c3 = T (1.5) * (y1 - y2) + T (0.5) * (y3 - y0);
        return ((c3 * f + c2) * f + c1) * f + y1;
    }
};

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

/** The active combs of one channel as parallel arrays (group A first, then group B), so that the
    band-split arithmetic of all combs runs in vector registers. Filled from the `combs` records at
    the start of a run of ticks and written back at its end; the lines themselves are shared. */
template <typename T>
struct CombLanes
{
    static constexpr int capacity = 22;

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
};

/** Line lengths in seconds used for sizing. */
struct LineSeconds
{
    static constexpr double predelay = 1.005;
    static constexpr double stage = 0.42;
    static constexpr double diffuser = 0.012;
    static constexpr double mod = 0.04;
    static constexpr double echo = 0.8;
    static constexpr double tank = 1.4;
    static constexpr double comb = 0.33;
    static constexpr double out = 0.06;

    /** Longer than any way a sound can take from the input to the output while none of it is
        heard: every line of the early and late branches end to end, plus the converters. */
    static constexpr double longestSilentPath = predelay + stage + 4 * diffuser + mod + echo + tank + comb + 8 * out + 0.1;
};

/** The reverb network in one precision. The parameter mapping writes the fields; the engine sizes
    the lines with allocate(), clears them with reset() and runs the network over the frames its
    input resampler yields: beginRun(), then processBlock() on blockIn/blockOut (as often as
    needed), then endRun(). A run may span many host blocks: the mapping, allocate() and reset()
    end it first. tick() is one frame of the same. */
template <typename T>
struct Core
{
    static constexpr int maxStages = 5;
    static constexpr int maxDiffusers = 4;
    static constexpr int maxTaps = 42;
    static constexpr int maxCombs = 22;
    static constexpr int groupBStart = 16;
    static constexpr int maxOutDiffusers = 8;
    static constexpr int eqSections = 7;

    double rate = 44100;
    DelayLine<T> predelayLine[2];
    int predelaySamples = 0;
    DelayLine<T> stageLine[maxStages][2];
    DelayLine<T> diffuserLine[maxStages][2];
    int diffuserDelay[maxStages][2] = {};
    int numDiffusers = 0;
    int numTaps = 0;
    EarlyTap<T> taps[maxTaps];
    DelayLine<T> modLine[2];
    T modCentre = T (2);
    T modCoef = T (0);
    T modDepth = T (0);
    double modRate = 0;
    double modPhase = 0;
    DelayLine<T> echoLine[2];
    int echoDelay = 2;
    bool echoOn = false;
    T echoFeedback = T (0);
    T echoMix = T (0);
    T echoGain[3] = { T (0), T (0), T (0) };
    T echoLowState[2] = { T (0), T (0) };
    T echoMidState[2] = { T (0), T (0) };
    DelayLine<T> tankLine[2];
    Comb<T> combs[2][maxCombs];
    int numCombsB = 0;
    int numCombsA = 1;
    int numOutDiffusers = 0;
    T xoverCoef[2] = { T (0), T (0) };
    DelayLine<T> outLine[2][maxOutDiffusers];
    int outDelay[2][maxOutDiffusers] = {};
    T outCoef = T (0.6);
    T outModDepth = T (0);
    double outModRate = 0;
    double outModPhase = 0;
    T widthMain = T (1), widthCross = T (0);
    T earlyMain = T (1), earlyCross = T (0);
    Biquad<T> roomEq[2][eqSections];
    OnePole<T> loCutHp1[2];
    OnePole<T> hiCutLp1[2];
    OnePole<T> hiCutLp2[2];
    Biquad<T> loCutHp2[2];
    bool roomEqOn = false;
    bool tiltOn = false;
    T tiltCoef[3] = { T (1), T (0), T (0) };
    T tiltX1[2] = { T (0), T (0) };
    T tiltY1[2] = { T (0), T (0) };
    double loCutLogTarget = 0, hiCutLogTarget = 0;
    double loCutLog = 0, hiCutLog = 0;
    double loCutMixTarget = 0, hiCutMixTarget = 0;
    double loCutMix = 0, hiCutMix = 0;
    double mixSmoothCoef = 0.01;
    int eqTick = 0;

    CombLanes<T> combLanes[2]; // the comb bank during a run of ticks

    typedef T Quad __attribute__ ((vector_size (4 * sizeof (T)))); // four combs, or four frames of one comb or sum

    /** Four consecutive early taps that each read a line being written, of one channel: summed in one pass. */
    struct FourTaps
    {
        const T* buf[4];
        int stage[4], channel[4], delay[4];
        Quad gainL[4], gainR[4]; // each tap's gains in every lane
    };
    FourTaps fourTaps[maxTaps / 4]; // the early taps during a run of ticks, in tap order
    int fourTapsFirst[maxTaps / 4 + 1] = {}; // tap index each group starts at; then past the last tap
    int numFourTaps = 0;
    bool runOpen = false;      // between beginRun() and endRun(): the lanes, not the records, hold the state

    typedef T Pair __attribute__ ((vector_size (2 * sizeof (T)))); // left and right side by side
    struct PairSection
    {
        Pair b0, b1, b2, a1, a2, s1, s2;
    };
    PairSection eqPairs[eqSections] = {}; // the room equaliser during a run of ticks

    static constexpr int blockCapacity = 1024;
    std::vector<T> blockIn[2];  // input frames of processBlock(), sized by allocate()
    std::vector<T> blockOut[2]; // output frames of processBlock()
    std::vector<T> blockEarly[2]; // early sums of a sub-block
    std::vector<T> blockCombs[2]; // comb bank sums of a sub-block
    std::vector<T> blockWork[4];  // scratch of the stages of a sub-block
    int subBlock = 1;             // frames the head may run ahead, set by beginRun()

    /** Sizes every delay line of both channels for `internalRate`, zero-filled. Allocates. */
    void allocate (double internalRate)
    {
        endRun();
        rate = internalRate;
        for (int ch = 0; ch < 2; ++ch)
        {
            blockIn[ch].assign (blockCapacity, T (0));
            blockOut[ch].assign (blockCapacity, T (0));
            blockEarly[ch].assign (blockCapacity, T (0));
            blockCombs[ch].assign (blockCapacity, T (0));
            blockWork[ch].assign (blockCapacity, T (0));
            blockWork[ch + 2].assign (blockCapacity, T (0));
            predelayLine[ch].allocate (rate, LineSeconds::predelay);
            for (int k = 0; k < maxStages; ++k)
            {
                stageLine[k][ch].allocate (rate, LineSeconds::stage);
                diffuserLine[k][ch].allocate (rate, LineSeconds::diffuser);
            }
            modLine[ch].allocate (rate, LineSeconds::mod);
            echoLine[ch].allocate (rate, LineSeconds::echo);
            tankLine[ch].allocate (rate, LineSeconds::tank);
            for (auto& c : combs[ch])
                c.line.allocate (rate, LineSeconds::comb);
            for (auto& l : outLine[ch])
                l.allocate (rate, LineSeconds::out);
        }
    }

    /** Brings the network to silence without touching coefficients, counts, delays or taps. */
    void reset()
    {
        endRun();
        for (int ch = 0; ch < 2; ++ch)
        {
            predelayLine[ch].clear();
            modLine[ch].clear();
            echoLine[ch].clear();
            tankLine[ch].clear();
            for (int k = 0; k < maxStages; ++k)
            {
                stageLine[k][ch].clear();
                diffuserLine[k][ch].clear();
            }
            for (auto& c : combs[ch])
            {
                c.line.clear();
                c.lowState = c.midState = T (0);
            }
            for (auto& l : outLine[ch])
                l.clear();
            echoLowState[ch] = echoMidState[ch] = T (0);
            tiltX1[ch] = tiltY1[ch] = T (0);
            for (auto& s : roomEq[ch])
                s.clear();
            loCutHp2[ch].clear();
            loCutHp1[ch].clear();
            hiCutLp1[ch].clear();
            hiCutLp2[ch].clear();
        }
        outModPhase = 0;
        modPhase = 0.25;
        eqTick = 0;
        loCutLog = loCutLogTarget;
        hiCutLog = hiCutLogTarget;
        loCutMix = loCutMixTarget;
        hiCutMix = hiCutMixTarget;
        updateEq();
    }

    /** Redesigns the lo-cut and hi-cut sections of both channels for the current log-frequencies. */
    void updateEq()
    {
        const CutFilterDesign d = designCutFilters (loCutLog, hiCutLog, rate);
        for (int ch = 0; ch < 2; ++ch)
        {
            store (loCutHp1[ch], d.loCutHp1);
            store (hiCutLp1[ch], d.hiCutLp1);
            store (hiCutLp2[ch], d.hiCutLp2);
            auto& s = loCutHp2[ch];
            s.b0 = static_cast<T> (d.loCutHp2.b0);
            s.b1 = static_cast<T> (d.loCutHp2.b1);
            s.b2 = static_cast<T> (d.loCutHp2.b2);
            s.a1 = static_cast<T> (d.loCutHp2.a1);
            s.a2 = static_cast<T> (d.loCutHp2.a2);
        }
    }

    /** One frame at the internal rate, with the fields as they are now. */
    void tick (T inL, T inR, T& outL, T& outR)
    {
        beginRun();
        blockIn[0][0] = inL;
        blockIn[1][0] = inR;
        processBlock (1);
        endRun();
        outL = blockOut[0][0];
        outR = blockOut[1][0];
    }

    /** Starts a run of ticks: takes over the comb records (ending a run still open first). No field
        written by the mapping may change until endRun(). */
    void beginRun()
    {
        endRun();
        runOpen = true;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& L = combLanes[ch];
            L.count = 0; // the slots past count are never read
            const auto take = [&] (int j)
            {
                auto& c = combs[ch][j];
                const int n = L.count++;
                L.index[n] = j;
                L.buf[n] = c.line.buf.data();
                L.mask[n] = c.line.mask;
                L.pos[n] = c.line.pos;
                L.delay[n] = c.delay;
                L.tap[n] = c.tap;
                L.inGain[n] = c.inGain;
                L.gainLow[n] = c.gain[0];
                L.gainMid[n] = c.gain[1];
                L.gainHigh[n] = c.gain[2];
                L.low[n] = c.lowState;
                L.mid[n] = c.midState;
                L.sign[n] = (j & 1) ? T (-1) : T (1);
            };
            for (int j = 0; j < std::min (numCombsA, groupBStart); ++j)
                take (j);
            for (int j = groupBStart; j < std::min (groupBStart + numCombsB, maxCombs); ++j)
                take (j);
        }
        subBlock = std::min (aheadLimit(), blockCapacity);
        planEarlyTaps();
        for (int k = 0; k < eqSections; ++k)
        {
            const auto& l = roomEq[0][k];
            const auto& r = roomEq[1][k];
            auto& p = eqPairs[k];
            p.b0 = Pair { l.b0, r.b0 };
            p.b1 = Pair { l.b1, r.b1 };
            p.b2 = Pair { l.b2, r.b2 };
            p.a1 = Pair { l.a1, r.a1 };
            p.a2 = Pair { l.a2, r.a2 };
            p.s1 = Pair { l.s1, r.s1 };
            p.s2 = Pair { l.s2, r.s2 };
        }
    }

    /** Groups the early taps into runs of four plain ones, in tap order, for the run of ticks. */
    void planEarlyTaps()
    {
        numFourTaps = 0;
        for (int k = 0; k + 4 <= numTaps;)
        {
            if (! plainTaps (k, 4))
            {
                ++k;
                continue;
            }
            auto& group = fourTaps[numFourTaps];
            fourTapsFirst[numFourTaps++] = k;
            for (int g = 0; g < 4; ++g, ++k)
            {
                const auto& tp = taps[k];
                group.buf[g] = stageLine[tp.stage][tp.channel].buf.data();
                group.stage[g] = tp.stage;
                group.channel[g] = tp.channel;
                group.delay[g] = tp.delay;
                group.gainL[g] = Quad {} + tp.gain[0];
                group.gainR[g] = Quad {} + tp.gain[1];
            }
        }
        fourTapsFirst[numFourTaps] = numTaps;
    }

    /** How many frames the head of the network may run ahead of the taps reading its lines:
        no tap may read a slot that a later frame of the same sub-block has already overwritten. */
    int aheadLimit() const
    {
        int limit = blockCapacity;
        const auto bound = [&limit] (int delay, int mask)
        {
            limit = std::min (limit, delay >= 0 && delay <= mask ? mask + 1 - delay : 1);
        };
        for (int k = 0; k < numTaps; ++k)
            bound (taps[k].delay, stageLine[0][0].mask);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < combLanes[ch].count; ++n)
                bound (combLanes[ch].tap[n], tankLine[ch].mask);
        return std::max (limit, 1);
    }

    /** Ends a run of ticks: hands the comb states back to the records. Does nothing outside a run. */
    void endRun()
    {
        if (! runOpen)
            return;
        runOpen = false;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& L = combLanes[ch];
            for (int n = 0; n < L.count; ++n)
            {
                auto& c = combs[ch][L.index[n]];
                c.line.pos = L.pos[n];
                c.lowState = L.low[n];
                c.midState = L.mid[n];
            }
        }
        for (int k = 0; k < eqSections; ++k)
            for (int ch = 0; ch < 2; ++ch)
            {
                roomEq[ch][k].s1 = eqPairs[k].s1[ch];
                roomEq[ch][k].s2 = eqPairs[k].s2[ch];
            }
    }

    /** n frames (at most blockCapacity) from blockIn into blockOut, between beginRun() and endRun().
        Each sub-block runs the head of the network (everything up to the tank line), the early
        taps, the comb bank and the output diffusers over all its frames, one element after the
        other, then the rest frame by frame: every element sees the same values in the same order
        as in frame-by-frame ticks, because each touches only its own lines and states. */
    void processBlock (int n)
    {
        for (int start = 0; start < n; start += subBlock)
        {
            const int m = std::min (subBlock, n - start);
            int stagePos[maxStages][2];
            for (int k = 0; k < maxStages; ++k)
                for (int ch = 0; ch < 2; ++ch)
                    stagePos[k][ch] = stageLine[k][ch].pos;
            const int tankPos[2] = { tankLine[0].pos, tankLine[1].pos };

            headBlock (start, m);
            earlyTapBlock (stagePos, m);
            combBankBlock (0, tankPos[0], m);
            combBankBlock (1, tankPos[1], m);
            outputDiffuserBlock (m);
            for (int t = 0; t < m; ++t)
                tailStage (t, start + t);
        }
    }

    /** Steps 1-7 for the m frames of blockIn from `start` on: predelay, input diffusers, modulated
        all-pass, echo, tank line. Each element runs over all frames before the next one (each
        touches only its own lines); the echo, which couples the channels, runs frame by frame. */
    void headBlock (int start, int m)
    {
        T* sig[2] = { blockWork[0].data(), blockWork[1].data() }; // predelayed input, then the all-pass output
        T* diffused = blockWork[2].data();
        T* sine = blockWork[3].data();
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& pre = predelayLine[ch];
            const T* in = blockIn[ch].data() + start;
            for (int t = 0; t < m; ++t)
            {
                pre.push (in[t]);
                sig[ch][t] = pre.tap (predelaySamples);
            }
            pushBlock (stageLine[0][ch], sig[ch], m);
            if (numDiffusers > 0)
                std::copy (sig[ch], sig[ch] + m, diffused);
            for (int k = 0; k < numDiffusers; ++k)
            {
                allpassBlock (diffuserLine[k][ch], diffuserDelay[k][ch], T (0.62), diffused, m);
                pushBlock (stageLine[k + 1][ch], diffused, m);
            }
        }
        for (int t = 0; t < m; ++t)
            sine[t] = advanceLfo (modPhase, modRate);
        for (int t = 0; t < m; ++t)
            sig[0][t] = modulatedAllpass (modLine[0], sig[0][t], std::max (modCentre + modDepth * sine[t] - T (1), T (1)));
        for (int t = 0; t < m; ++t)
            sig[1][t] = modulatedAllpass (modLine[1], sig[1][t], std::max (modCentre - modDepth * sine[t] - T (1), T (1)));
        if (echoOn)
            for (int t = 0; t < m; ++t)
                echoStage (sig[0][t], sig[1][t]);
        pushBlock (tankLine[0], sig[0], m);
        pushBlock (tankLine[1], sig[1], m);
    }

    /** Pushes m samples into a line. */
    static void pushBlock (DelayLine<T>& line, const T* x, int m)
    {
        int wr = (line.pos + 1) & line.mask;
        for (int t = 0; t < m;)
        {
            const int run = std::min (m - t, line.mask + 1 - wr);
            std::copy (x + t, x + t + run, line.buf.data() + wr);
            wr = (wr + run) & line.mask;
            t += run;
        }
        line.pos = (line.pos + m) & line.mask;
    }

    /** The early sums of a sub-block of m frames, with the history lines already written for all of
        them; stagePos holds each line's write position before the sub-block. Taps are summed in
        order for every frame. */
    void earlyTapBlock (const int (&stagePos)[maxStages][2], int m)
    {
        T* erL = blockEarly[0].data();
        T* erR = blockEarly[1].data();
        const int scratch = std::min ((m + 3) & ~3, blockCapacity); // frames the four-tap groups may write
        std::fill (erL, erL + scratch, T (0));
        std::fill (erR, erR + scratch, T (0));
        int group = 0;
        for (int k = 0; k < numTaps; ++k)
        {
            const auto& tp = taps[k];
            const T g0 = tp.gain[0], g1 = tp.gain[1];
            if (k == fourTapsFirst[group])
            {
                earlyTapGroup (fourTaps[group++], stagePos, m);
                k += 3;
                continue;
            }
            if (tp.mono)
            {
                const auto& a = stageLine[0][0];
                const auto& b = stageLine[0][1];
                for (int t = 0; t < m; ++t)
                {
                    const T v = T (0.5) * (a.buf[static_cast<std::size_t> ((stagePos[0][0] + 1 + t - tp.delay) & a.mask)]
                                           + b.buf[static_cast<std::size_t> ((stagePos[0][1] + 1 + t - tp.delay) & b.mask)]);
                    erL[t] += v * g0;
                    erR[t] += v * g1;
                }
                continue;
            }
            const auto& line = stageLine[tp.stage][tp.channel];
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
            for (int t = 0; t < m;)
            {
                const int first = (p0 + 1 + t - tp.delay) & line.mask;
                const int run = std::min (m - t, line.mask + 1 - first);
                const T* src = line.buf.data() + first;
                T* outL = erL + t;
                T* outR = erR + t;
                for (int u = 0; u < run; ++u)
                {
                    outL[u] += src[u] * g0;
                    outR[u] += src[u] * g1;
                }
                t += run;
            }
        }
    }

    /** True when taps first to first + n - 1 each read a line being written, of one channel. */
    bool plainTaps (int first, int n) const
    {
        for (int k = first; k < first + n; ++k)
            if (taps[k].mono || taps[k].stage > numDiffusers)
                return false;
        return true;
    }

    /** Four plain taps into the early sums in one pass: each frame's sums take the four in index
        order, as four passes would, but are loaded and stored once, four frames at a time. */
    void earlyTapGroup (const FourTaps& group, const int (&stagePos)[maxStages][2], int m)
    {
        T* erL = blockEarly[0].data();
        T* erR = blockEarly[1].data();
        const int mask = stageLine[0][0].mask; // every history line has the same size
        int at[4];
        for (int g = 0; g < 4; ++g)
            at[g] = (stagePos[group.stage[g]][group.channel[g]] + 1 - group.delay[g]) & mask;
        const Quad* gL = group.gainL;
        const Quad* gR = group.gainR;
        const T g0[4] = { gL[0][0], gL[1][0], gL[2][0], gL[3][0] };
        const T g1[4] = { gR[0][0], gR[1][0], gR[2][0], gR[3][0] };
        for (int t = 0; t < m;)
        {
            int beforeWrap = mask + 1;
            for (int g = 0; g < 4; ++g)
                beforeWrap = std::min (beforeWrap, mask + 1 - at[g]);
            const int run = std::min (m - t, beforeWrap);
            // In 32-bit the last stretch goes in whole fours where no line wraps within them: the sums
            // past frame m are scratch (earlyTapBlock clears them), and no frame is left for a scalar
            // tail. In 64-bit the compiler's own vectorisation of the plain loop measured faster.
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
                Quad x0, x1, x2, x3, l, r;
                __builtin_memcpy (&x0, s0 + u, sizeof (Quad));
                __builtin_memcpy (&x1, s1 + u, sizeof (Quad));
                __builtin_memcpy (&x2, s2 + u, sizeof (Quad));
                __builtin_memcpy (&x3, s3 + u, sizeof (Quad));
                __builtin_memcpy (&l, outL + u, sizeof (Quad));
                __builtin_memcpy (&r, outR + u, sizeof (Quad));
                l = (((l + x0 * gL[0]) + x1 * gL[1]) + x2 * gL[2]) + x3 * gL[3];
                r = (((r + x0 * gR[0]) + x1 * gR[1]) + x2 * gR[2]) + x3 * gR[3];
                __builtin_memcpy (outL + u, &l, sizeof (Quad));
                __builtin_memcpy (outR + u, &r, sizeof (Quad));
            }
            for (; u < span; ++u)
            {
                outL[u] = (((outL[u] + s0[u] * g0[0]) + s1[u] * g0[1]) + s2[u] * g0[2]) + s3[u] * g0[3];
                outR[u] = (((outR[u] + s0[u] * g1[0]) + s1[u] * g1[1]) + s2[u] * g1[2]) + s3[u] * g1[3];
            }
            for (int g = 0; g < 4; ++g)
                at[g] = (at[g] + run) & mask;
            t += run;
        }
    }

    /** Steps 10-17 of frame t of the sub-block (frame `index` of the block). */
    void tailStage (int t, int index)
    {
        T zL = blockCombs[0][static_cast<std::size_t> (t)];
        T zR = blockCombs[1][static_cast<std::size_t> (t)];
        if (tiltOn || roomEqOn)
        {
            Pair z = { zL, zR };
            if (tiltOn)
                z = tiltStage (z);
            if (roomEqOn)
                z = roomEqStage (z);
            zL = z[0];
            zR = z[1];
        }
        const T erL = blockEarly[0][static_cast<std::size_t> (t)];
        const T erR = blockEarly[1][static_cast<std::size_t> (t)];
        const T aL = widthMain * zL + widthCross * zR;
        const T aR = widthMain * zR + widthCross * zL;
        T bL = aL + earlyMain * erL + earlyCross * erR;
        T bR = aR + earlyMain * erR + earlyCross * erL;
        frequencyUpdateStage();
        bL = cutFilterStage (bL, 0);
        bR = cutFilterStage (bR, 1);
        crossFadeStage();
        blockOut[0][static_cast<std::size_t> (index)] = bL;
        blockOut[1][static_cast<std::size_t> (index)] = bR;
    }

    // Elements of the stages above.

    /** Advances an LFO phase by its rate, wrapped once into [0, 1); the sine of the new phase. */
    static T advanceLfo (double& phase, double increment)
    {
        phase += increment;
        if (phase >= 1.0)
            phase -= 1.0;
        return static_cast<T> (sineOfCycles (phase));
    }

    /** One all-pass with an interpolated read at D. */
    T modulatedAllpass (DelayLine<T>& line, T x, T D)
    {
        const T y = line.readFrac (D);
        const T w = x + modCoef * y;
        line.push (w);
        return y - modCoef * w;
    }

    /** Band-split of one echo line's output and its three-band gain. */
    T echoFilter (int n, T d)
    {
        echoLowState[n] += xoverCoef[0] * (d - echoLowState[n]);
        echoMidState[n] += xoverCoef[1] * (d - echoMidState[n]);
        const T low = echoLowState[n], mid = echoMidState[n];
        return echoGain[0] * low + echoGain[1] * (mid - low) + echoGain[2] * (d - mid);
    }

    /** Ping-pong echo: each line fed by the other's filtered output; adds the line outputs. */
    void echoStage (T& oL, T& oR)
    {
        const T dL = echoLine[0].read (echoDelay);
        const T dR = echoLine[1].read (echoDelay);
        const T fL = echoFilter (0, dL);
        const T fR = echoFilter (1, dR);
        echoLine[0].push (oL + echoFeedback * fR);
        echoLine[1].push (oR + echoFeedback * fL);
        oL += echoMix * dL;
        oR += echoMix * dR;
    }

    /** Transposes four vectors of four: lanes become frames and frames lanes. */
    static void transpose (Quad& a, Quad& b, Quad& c, Quad& d)
    {
        const Quad t0 = { a[0], b[0], a[1], b[1] }, t1 = { a[2], b[2], a[3], b[3] };
        const Quad t2 = { c[0], d[0], c[1], d[1] }, t3 = { c[2], d[2], c[3], d[3] };
        a = Quad { t0[0], t0[1], t2[0], t2[1] };
        b = Quad { t0[2], t0[3], t2[2], t2[3] };
        c = Quad { t1[0], t1[1], t3[0], t3[1] };
        d = Quad { t1[2], t1[3], t3[2], t3[3] };
    }

    /** Four frames of a group of four combs whose loops are all at least four samples long: the
        loop and tank samples are read four frames per lane and transposed, so that each frame is
        computed exactly as one step of the frame-by-frame loop. */
    static void combFourFrames (T* const (&line)[4], const int (&rd)[4], const int (&wr)[4], const int (&fd)[4],
                                const T* tankBuf, int u, T* sum, const Quad& x0, const Quad& x1, const Quad& gi,
                                const Quad& g0, const Quad& g1, const Quad& g2, const Quad& sg, Quad& low, Quad& mid)
    {
        Quad d[4], f[4], w[4];
        for (int l = 0; l < 4; ++l)
        {
            __builtin_memcpy (&d[l], line[l] + rd[l] + u, sizeof (Quad));
            __builtin_memcpy (&f[l], tankBuf + fd[l] + u, sizeof (Quad));
        }
        transpose (d[0], d[1], d[2], d[3]);
        transpose (f[0], f[1], f[2], f[3]);
        for (int k = 0; k < 4; ++k)
        {
            low += x0 * (d[k] - low);
            mid += x1 * (d[k] - mid);
            w[k] = gi * f[k] + g0 * low + g1 * (mid - low) + g2 * (d[k] - mid);
        }
        transpose (w[0], w[1], w[2], w[3]);
        Quad s;
        __builtin_memcpy (&s, sum + u, sizeof (Quad));
        for (int l = 0; l < 4; ++l)
        {
            __builtin_memcpy (line[l] + wr[l] + u, &w[l], sizeof (Quad));
            s += sg[l] * w[l];
        }
        __builtin_memcpy (sum + u, &s, sizeof (Quad));
    }

    /** The comb bank of one channel over a sub-block of m frames, the tank line already written for
        all of them (tankPos: its write position before the sub-block). Combs run in groups of four
        side by side; every frame's sum takes the combs in index order. */
    void combBankBlock (int ch, int tankPos, int m)
    {
        auto& L = combLanes[ch];
        T* sum = blockCombs[ch].data();
        std::fill (sum, sum + m, T (0));
        int n = 0;
        for (; n + 4 <= L.count; n += 4)
            combGroup<4> (L, n, ch, tankPos, m, sum);
        if (n + 2 <= L.count)
        {
            combGroup<2> (L, n, ch, tankPos, m, sum);
            n += 2;
        }
        if (n < L.count)
            combGroup<1> (L, n, ch, tankPos, m, sum);
    }

    /** W (1, 2 or 4) combs of the lanes from `first` on over m frames: read the loop, band-split, add
        the tank tap, write back; the written values go into the sums with signs by comb index parity.
        Four combs share vector registers lane by lane (element-wise arithmetic, the same rounding). */
    template <int W>
    void combGroup (CombLanes<T>& L, int first, int ch, int tankPos, int m, T* sum)
    {
        typedef T V __attribute__ ((vector_size (W * sizeof (T))));
        const auto load = [first] (V& v, const T* values)
        {
            for (int l = 0; l < W; ++l)
                v[l] = values[first + l];
        };
        const auto& tank = tankLine[ch];
        const T* tankBuf = tank.buf.data();
        const V x0 = V {} + xoverCoef[0], x1 = V {} + xoverCoef[1];
        V gi, g0, g1, g2, sg, low, mid;
        load (gi, L.inGain);
        load (g0, L.gainLow);
        load (g1, L.gainMid);
        load (g2, L.gainHigh);
        load (sg, L.sign);
        load (low, L.low);
        load (mid, L.mid);
        T* line[W];
        int size[W], rd[W], wr[W], fd[W];
        for (int l = 0; l < W; ++l)
        {
            const int n = first + l;
            line[l] = L.buf[n];
            size[l] = L.mask[n] + 1;
            rd[l] = (L.pos[n] - L.delay[n] + 1) & L.mask[n];
            wr[l] = (L.pos[n] + 1) & L.mask[n];
            fd[l] = (tankPos + 1 - L.tap[n]) & tank.mask;
        }
        bool fourAtOnce = true; // four frames per step when no loop is shorter than that
        for (int l = 0; l < W; ++l)
            fourAtOnce = fourAtOnce && L.delay[first + l] >= 4;
        for (int t = 0; t < m;)
        {
            int run = m - t; // frames until some position wraps
            for (int l = 0; l < W; ++l)
                run = std::min (run, std::min (size[l] - std::max (rd[l], wr[l]), tank.mask + 1 - fd[l]));
            int u = 0;
            if constexpr (W == 4 && sizeof (T) == 4) // in double the transposes cost more than they save
                if (fourAtOnce)
                    for (; u + 4 <= run; u += 4)
                        combFourFrames (line, rd, wr, fd, tankBuf, u, sum + t, x0, x1, gi, g0, g1, g2, sg, low, mid);
            for (; u < run; ++u)
            {
                V d = {}, f = {}; // every lane is set just below
                for (int l = 0; l < W; ++l)
                {
                    d[l] = line[l][rd[l] + u];
                    f[l] = tankBuf[fd[l] + u];
                }
                low += x0 * (d - low);
                mid += x1 * (d - mid);
                const V w = gi * f + g0 * low + g1 * (mid - low) + g2 * (d - mid);
                const V signedW = sg * w;
                T s = sum[t + u];
                for (int l = 0; l < W; ++l)
                {
                    line[l][wr[l] + u] = w[l];
                    s += signedW[l];
                }
                sum[t + u] = s;
            }
            for (int l = 0; l < W; ++l)
            {
                rd[l] = (rd[l] + run) & (size[l] - 1);
                wr[l] = (wr[l] + run) & (size[l] - 1);
                fd[l] = (fd[l] + run) & tank.mask;
            }
            t += run;
        }
        for (int l = 0; l < W; ++l)
        {
            const int n = first + l;
            L.pos[n] = (L.pos[n] + m) & L.mask[n];
            L.low[n] = low[l];
            L.mid[n] = mid[l];
        }
    }

    /** Step 9 over a sub-block of m frames, in place on the comb sums: the second LFO, then each
        output diffuser over all frames before the next (each touches only its own line). */
    void outputDiffuserBlock (int m)
    {
        T* sweep[2] = { blockWork[0].data(), blockWork[1].data() };
        for (int t = 0; t < m; ++t)
        {
            const T s2 = advanceLfo (outModPhase, outModRate);
            sweep[0][t] = T (1) + s2;
            sweep[1][t] = T (1) - s2;
        }
        if (numOutDiffusers == 0)
            return;
        for (int ch = 0; ch < 2; ++ch)
        {
            T* z = blockCombs[ch].data();
            auto& first = outLine[ch][0];
            const T delay0 = static_cast<T> (outDelay[ch][0]);
            for (int t = 0; t < m; ++t)
            {
                const T D = sweep[ch][t] * outModDepth * T (0.5) + delay0 - T (1);
                const T y = first.readFrac (D);
                const T v = z[t] + outCoef * y;
                first.push (v);
                z[t] = y - outCoef * v;
            }
            for (int k = 1; k < numOutDiffusers; ++k)
                allpassBlock (outLine[ch][k], outDelay[ch][k], outCoef, z, m);
        }
    }

    /** A fixed all-pass over m frames in place: d = read(delay); v = z + c d; push v; z = d - c v. */
    static void allpassBlock (DelayLine<T>& line, int delay, T c, T* z, int m)
    {
        T* buf = line.buf.data();
        const int size = line.mask + 1;
        int rd = (line.pos - delay + 1) & line.mask;
        int wr = (line.pos + 1) & line.mask;
        for (int t = 0; t < m;)
        {
            const int run = std::min ({ m - t, size - rd, size - wr });
            const T* src = buf + rd;
            T* dst = buf + wr;
            T* io = z + t;
            for (int u = 0; u < run; ++u)
            {
                const T d = src[u];
                const T v = io[u] + c * d;
                dst[u] = v;
                io[u] = d - c * v;
            }
            rd = (rd + run) & line.mask;
            wr = (wr + run) & line.mask;
            t += run;
        }
        line.pos = (line.pos + m) & line.mask;
    }

    /** First-order tilt of both channels side by side. */
    Pair tiltStage (Pair z)
    {
        Pair x1, y1;
        __builtin_memcpy (&x1, tiltX1, sizeof (Pair));
        __builtin_memcpy (&y1, tiltY1, sizeof (Pair));
        const Pair y = tiltCoef[0] * z + tiltCoef[1] * x1 + tiltCoef[2] * y1;
        __builtin_memcpy (tiltX1, &z, sizeof (Pair));
        __builtin_memcpy (tiltY1, &y, sizeof (Pair));
        return y;
    }

    /** The seven room equaliser sections, both channels side by side. */
    Pair roomEqStage (Pair z)
    {
        for (auto& s : eqPairs)
        {
            const Pair y = s.b0 * z + s.s1;
            s.s1 = s.b1 * z - s.a1 * y + s.s2;
            s.s2 = s.b2 * z - s.a2 * y;
            z = y;
        }
        return z;
    }

    /** Every 32nd tick: glide the cut log-frequencies, redesign if moved, clear idle filters. */
    void frequencyUpdateStage()
    {
        const int t = eqTick;
        eqTick = t + 1;
        if (t <= 30)
            return;
        eqTick = 0;
        const bool loMoved = glide (loCutLog, loCutLogTarget);
        const bool hiMoved = glide (hiCutLog, hiCutLogTarget);
        if (loMoved || hiMoved)
            updateEq();
        if (loCutMix <= 0)
            for (int ch = 0; ch < 2; ++ch)
            {
                loCutHp1[ch].clear();
                loCutHp2[ch].clear();
            }
        if (hiCutMix <= 0)
            for (int ch = 0; ch < 2; ++ch)
            {
                hiCutLp1[ch].clear();
                hiCutLp2[ch].clear();
            }
    }

    /** A quarter of the remaining log distance, snapping once within 0.0001; true if it moved. */
    static bool glide (double& value, double target)
    {
        if (std::abs (value - target) > 0.0001)
        {
            value += 0.25 * (target - value);
            return true;
        }
        if (value != target)
        {
            value = target;
            return true;
        }
        return false;
    }

    /** Lo-cut then hi-cut of one channel, each cross-faded by its mix amount. */
    T cutFilterStage (T b, int ch)
    {
        if (loCutMix > 0)
        {
            const T y = loCutHp2[ch].process (loCutHp1[ch].process (b));
            b = b + static_cast<T> (loCutMix) * (y - b);
        }
        if (hiCutMix > 0)
        {
            const T y = hiCutLp2[ch].process (hiCutLp1[ch].process (b));
            b = b + static_cast<T> (hiCutMix) * (y - b);
        }
        return b;
    }

    /** Moves the cut cross-fades toward their targets, snapping within 0.00001. */
    void crossFadeStage()
    {
        fade (loCutMix, loCutMixTarget);
        fade (hiCutMix, hiCutMixTarget);
    }

    /** One step of a cross-fade lag. */
    void fade (double& mix, double target) const
    {
        if (mix == target)
            return;
        mix += (target - mix) * mixSmoothCoef;
        if (std::abs (mix - target) < 0.00001)
            mix = target;
    }

private:
    static void store (OnePole<T>& s, const OnePoleCoefficients& c)
    {
        s.b0 = static_cast<T> (c.b0);
        s.b1 = static_cast<T> (c.b1);
        s.a1 = static_cast<T> (c.a1);
    }
};

} // namespace tesk::detail
