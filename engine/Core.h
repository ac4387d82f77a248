#pragma once

// The reverb network: predelay, an early branch (input diffusers feeding
// history lines read by weighted taps), a late branch (modulated all-pass,
// optional ping-pong echo, tank line, comb bank with three-band damping,
// output diffusers, tilt, room equaliser, width), then the early mix and the
// cross-faded lo-cut and hi-cut. One template serves both precisions; the
// fields kept double in both are the rate, LFO phases and rates, and the
// cut-filter frequency and cross-fade state. Each element lives in its own
// header; Core holds them and runs them in order.

#include "engine/AllpassPair.h"
#include "engine/CombBank.h"
#include "engine/CutFilters.h"
#include "engine/DelayLine.h"
#include "engine/EarlyTaps.h"
#include "engine/Lanes.h"
#include "engine/Lfo.h"
#include "engine/NetworkSettings.h"
#include "engine/Sections.h"
#include "engine/ValueGlide.h"
#include "engine/ZeroedBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tesk
{
struct EngineInternals;
}

namespace tesk::detail
{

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
    static constexpr double longestSilentPath =
        predelay + stage + 4 * diffuser + mod + echo + tank + comb + 8 * out + 0.1;
};

/** The reverb network in one precision. The engine sizes the lines with allocate(), clears them with
    reset(), hands it the mapping's settings with apply() and runs it over the frames its input
    resampler yields: processBlock() on blockIn/blockOut, as often as needed. tick() is one frame of
    the same. */
template <typename T> class Core
{
public:
    static constexpr int maxStages = 5;
    static constexpr int maxDiffusers = 4;
    static constexpr int maxTaps = 42;
    static constexpr int maxCombs = maxCombsPerChannel;
    static constexpr int groupBStart = 16;
    static constexpr int maxOutDiffusers = 8;
    static constexpr int eqSections = 7;
    static constexpr double cutFadeSeconds = 0.003; // time constant of the cut filters' cross-fades
    static constexpr int blockCapacity = 1024; // frames processBlock() takes at most
    // Where every comb taps the tank line at least lateGrid - 1 frames back, the late branch past
    // the tank line (comb bank, output diffusers, tilt, room equaliser), with the early taps that
    // read as far back, runs ahead of the head, in whole multiples of lateGrid frames of the
    // network's time: each run of it then spans many short host blocks, and the frames it
    // computes are the same whichever blocks the host sends.
    static constexpr int lateGrid = 128;
    static constexpr int lateCapacity = blockCapacity + lateGrid; // late frames computed at most at once
    static constexpr int glideFrames = 256; // frames over which gains and swings glide to a new mapping's
    // Samples per frame by which a delay that a control moves glides to its new length: the
    // sound it carries bends in pitch by at most this share while it moves, and never jumps.
    static constexpr double delayGlidePerFrame = 0.5;

private:
    friend struct tesk::EngineInternals; // the engine's own tests look at the lines and states

    double rate = 44100;
    DelayLine<T> predelayLine[2];
    int predelaySamples = 0;
    T predelayNow = T (0); // the predelay read, on its way to predelaySamples
    DelayLine<T> stageLine[maxStages][2];
    DelayLine<T> diffuserLine[maxStages][2];
    int diffuserDelay[maxStages][2] = {};
    int numDiffusers = 0;
    T diffuserCoef = T (0.62);
    int numTaps = 0;
    DelayLine<T> modLine[2];
    ValueGlide<T, 2> modSwing; // the modulated all-pass's centre and depth, samples
    T modCoef = T (0);
    double modRate = 0;
    double modPhase = 0;
    DelayLine<T> echoLine[2];
    int echoDelay = 2;
    T echoNow = T (2); // the echo read, on its way to echoDelay
    bool echoOn = false;
    // The echo's feedback, mix and the share of its input its lines take, gliding to zero while it
    // goes off and from zero while it comes on: lines that start from silence then begin with a
    // fade, not a step that would be heard an echo later.
    ValueGlide<T, 3> echoLevels;
    // Frames the echo lines still take zeros after the echo fell silent, so that it comes back
    // from silence rather than with what it held.
    int echoFlushLeft = 0;
    T echoGain[3] = { T (0), T (0), T (0) };
    T echoLowState[2] = { T (0), T (0) };
    T echoMidState[2] = { T (0), T (0) };
    DelayLine<T> tankLine[2];
    ZeroedBuffer<T> combLine[2][maxCombs]; // each comb's loop, by comb index
    int numCombsB = 0;
    int numCombsA = 1;
    int numOutDiffusers = 0;
    T xoverCoef[2] = { T (0), T (0) };
    DelayLine<T> outLine[2][maxOutDiffusers];
    int outDelay[2][maxOutDiffusers] = {};
    T outDelayNow[2]
                 [maxOutDiffusers] = {}; // the reads of the output diffusers after the first, on their way to outDelay
    T outCoef = T (0.6);
    ValueGlide<T, 1> outSwing; // the first output diffuser's sweep, samples
    double outModRate = 0;
    double outModPhase = 0;
    ValueGlide<T, 4> widthMix; // width main and cross, early main and cross
    bool roomEqOn = false;
    bool tiltOn = false;
    T tiltCoef[3] = { T (1), T (0), T (0) };
    T tiltX1[2] = { T (0), T (0) };
    T tiltY1[2] = { T (0), T (0) };
    CutFilters<T> cut;

    CombLanes<T> combLanes[2]; // the comb bank
    // The early taps in two sets, each summed in tap order: those that read too recent a frame to
    // run ahead with the late branch, every frame, and the rest with the late branch.
    EarlyTap<T> nearTaps[maxTaps], farTaps[maxTaps];
    int numNearTaps = 0, numFarTaps = 0;
    EarlyTapPlan<T, maxTaps, maxStages> nearPlan, farPlan; // each set's taps in groups of four
    PairSection<T> eqPairs[eqSections] = {}; // the room equaliser, both channels side by side

    ZeroedBuffer<T> blockIn[2]; // input frames of processBlock(), sized by allocate()
    ZeroedBuffer<T> blockOut[2]; // output frames of processBlock()
    ZeroedBuffer<T> blockEarly[2]; // the near early taps' sums of a sub-block
    ZeroedBuffer<T> blockLate[2]; // the late branch's output: comb sums, then diffused and filtered in place
    ZeroedBuffer<T> blockFarEarly[2]; // the far early taps' sums, frame for frame with blockLate
    ZeroedBuffer<T> blockWork[4]; // scratch of the stages
    ZeroedBuffer<Pair<T>> blockPairs; // late frames, left and right side by side
    int subBlock = 1; // frames the head may run ahead, set by plan()
    bool lateAhead = false; // the late branch may run ahead of the head (set by plan())
    int lateStart = 0; // first frame of blockLate not yet taken by the tail
    int lateReady = 0; // frames of blockLate from lateStart on, computed past the head's last frame
    int gridPhase = 0; // frames the head has run since the last reset, modulo lateGrid
    // Nothing has run since the lines were allocated or cleared: they are all zero, and a reset
    // leaves them alone, so that an engine that never plays keeps its pages unmapped.
    bool clean = true;
    std::vector<ZeroedBuffer<T>*> history; // every line that holds past frames, in the order clearSome() takes them
    std::size_t clearingLine = 0, clearedElements = 0; // how far clearSome() has come

public:
    /** Sizes every delay line of both channels for `internalRate`, zero-filled. Allocates. */
    void allocate (double internalRate)
    {
        rate = internalRate;
        cut.mixSmoothCoef = 1.0 - std::exp (-1.0 / (internalRate * cutFadeSeconds));
        blockPairs.allocate (lateCapacity);
        for (int ch = 0; ch < 2; ++ch)
        {
            blockIn[ch].allocate (blockCapacity);
            blockOut[ch].allocate (blockCapacity);
            blockEarly[ch].allocate (blockCapacity);
            blockLate[ch].allocate (lateCapacity + CombLanes<T>::sumSlack);
            blockFarEarly[ch].allocate (lateCapacity + CombLanes<T>::sumSlack);
            blockWork[ch].allocate (lateCapacity);
            blockWork[ch + 2].allocate (blockCapacity);
            predelayLine[ch].allocate (rate, LineSeconds::predelay);
            for (int k = 0; k < maxStages; ++k)
            {
                stageLine[k][ch].allocate (rate, LineSeconds::stage);
                diffuserLine[k][ch].allocate (rate, LineSeconds::diffuser);
            }
            modLine[ch].allocate (rate, LineSeconds::mod);
            echoLine[ch].allocate (rate, LineSeconds::echo);
            tankLine[ch].allocate (rate, LineSeconds::tank);
            for (auto& line : combLine[ch])
                line.allocate (static_cast<std::size_t> (ringSize (rate, LineSeconds::comb)));
            combLanes[ch].allocate (combLine[ch]);
            for (auto& l : outLine[ch])
                l.allocate (rate, LineSeconds::out);
        }
        plan(); // the taps' plans point into the lines
        listHistory();
        clean = true;
    }

    /** Brings the network to silence without touching coefficients, counts, delays or taps. */
    void reset()
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            clearLines (ch);
            echoLowState[ch] = echoMidState[ch] = T (0);
            tiltX1[ch] = tiltY1[ch] = T (0);
        }
        for (auto& s : eqPairs)
            s.s1 = s.s2 = Pair<T> {};
        cut.clear();
        echoFlushLeft = 0;
        lateStart = lateReady = gridPhase = 0;
        outModPhase = 0;
        modPhase = 0.25;
        cut.glideTick = 0;
        cut.snapToTargets (rate);
        clean = true;
        clearingLine = clearedElements = 0;
    }

    /** Writes zeros over at most `elements` more samples of the lines (where their pages are
        mapped), going on where the last call stopped; returns true once every line is clear (then
        a reset touches no line). */
    bool clearSome (std::size_t elements)
    {
        for (; ! clean && elements > 0; ++clearingLine, clearedElements = 0)
        {
            if (clearingLine == history.size())
            {
                clean = true;
                clearingLine = 0;
                break;
            }
            auto& line = *history[clearingLine];
            const std::size_t n = std::min (elements, line.size() - clearedElements);
            line.clearMapped (clearedElements, n);
            clearedElements += n;
            elements -= n;
            if (clearedElements < line.size())
                break;
        }
        return clean;
    }

    /** Marks the lines clear without writing them: for a network that has had nothing but silence
        since its last reset, whose lines hold only zeros. */
    void takeAsClean()
    {
        clean = true;
        clearingLine = clearedElements = 0;
    }

    /** Takes over the settings the mapping produced, each gain and coefficient rounded once into T;
        with snap the cut filters jump to their targets. Every state stays where it is. */
    void apply (const NetworkSettings& s, bool snap)
    {
        predelaySamples = s.predelaySamples;
        if (snap || clean) // nothing has run: nothing to glide from
            predelayNow = static_cast<T> (predelaySamples);
        numDiffusers = s.numDiffusers;
        std::copy (&s.diffuserDelay[0][0], &s.diffuserDelay[0][0] + 2 * maxStages, &diffuserDelay[0][0]);
        diffuserCoef = static_cast<T> (s.diffuserCoef);
        numTaps = s.numTaps;
        splitEarlyTaps (s);
        xoverCoef[0] = static_cast<T> (s.xoverCoef[0]);
        xoverCoef[1] = static_cast<T> (s.xoverCoef[1]);
        numCombsA = s.numCombsA;
        numCombsB = s.numCombsB;
        for (int ch = 0; ch < 2; ++ch)
            setCombs (combLanes[ch], s.combs[ch], snap || clean); // nothing has run: nothing to glide from
        numOutDiffusers = s.numOutDiffusers;
        std::copy (&s.outDelay[0][0], &s.outDelay[0][0] + 2 * maxOutDiffusers, &outDelay[0][0]);
        if (snap || clean) // nothing has run: nothing to glide from
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < maxOutDiffusers; ++k)
                    outDelayNow[ch][k] = static_cast<T> (outDelay[ch][k]);
        outCoef = static_cast<T> (s.outCoef);
        const bool still = snap || clean; // nothing has run: nothing to glide from
        outSwing.setGoals ({ static_cast<T> (s.outModDepth) }, glideFrames, still);
        outModRate = s.outModRate;
        tiltOn = s.tiltOn;
        for (int k = 0; k < 3; ++k)
            tiltCoef[k] = static_cast<T> (s.tiltCoef[k]);
        roomEqOn = s.roomEqOn;
        for (int k = 0; k < eqSections; ++k)
            setSection (eqPairs[k], s.roomEq[k]);
        modSwing.setGoals ({ static_cast<T> (s.modCentre), static_cast<T> (s.modDepth) }, glideFrames, still);
        modCoef = static_cast<T> (s.modCoef);
        modRate = s.modRate;
        echoOn = s.echoOn;
        echoDelay = s.echoDelay;
        if (snap || clean)
            echoNow = static_cast<T> (echoDelay);
        const T echoGoals[3] = { echoOn ? static_cast<T> (s.echoFeedback) : T (0),
                                 echoOn ? static_cast<T> (s.echoMix) : T (0), echoOn ? T (1) : T (0) };
        echoLevels.setGoals (echoGoals, glideFrames, still);
        for (int b = 0; b < 3; ++b)
            echoGain[b] = static_cast<T> (s.echoGain[b]);
        widthMix.setGoals ({ static_cast<T> (s.widthMain), static_cast<T> (s.widthCross), static_cast<T> (s.earlyMain),
                             static_cast<T> (s.earlyCross) },
                           glideFrames, still);
        cut.loCutMixTarget = s.loCutMix;
        cut.hiCutMixTarget = s.hiCutMix;
        cut.loCutLogTarget = s.loCutLog;
        cut.hiCutLogTarget = s.hiCutLog;
        if (snap)
            cut.snapToTargets (rate);
        plan();
    }

    /** The internal rate the lines are sized for. */
    double internalRate() const { return rate; }

    /** Input frames of the next processBlock() of one channel (blockCapacity of them). */
    T* input (int ch) { return blockIn[ch].data(); }

    /** Output frames of the last processBlock() of one channel. */
    const T* output (int ch) const { return blockOut[ch].data(); }

    /** One frame at the internal rate, with the settings as they are now. */
    void tick (T inL, T inR, T& outL, T& outR)
    {
        blockIn[0][0] = inL;
        blockIn[1][0] = inR;
        processBlock (1);
        outL = blockOut[0][0];
        outR = blockOut[1][0];
    }

    /** n frames (at most blockCapacity) from blockIn into blockOut.
        Each sub-block runs the head of the network (everything up to the tank line) and the early
        taps over all its frames, one element after the other, then the late branch as far as it
        has to (or may) go, then the rest: every element sees the same values in the same order as
        in frame-by-frame ticks, because each touches only its own lines and states. The code is
        built for vector registers of registerBytes (16, or 32 in the engine's wide path). */
    template <int registerBytes = 16> void processBlock (int n)
    {
        clean = false;
        for (int start = 0; start < n; start += subBlock)
        {
            const int m = std::min (subBlock, n - start);
            int stagePos[maxStages][2];
            for (int k = 0; k < maxStages; ++k)
                for (int ch = 0; ch < 2; ++ch)
                    stagePos[k][ch] = stageLine[k][ch].pos;
            const int tankPos[2] = { tankLine[0].pos, tankLine[1].pos };

            headBlock (start, m);
            nearPlan.sum (nearTaps, numNearTaps, numDiffusers, stageLine, stagePos, blockEarly[0].data(),
                          blockEarly[1].data(), m, blockCapacity);
            gridPhase = (gridPhase + m) % lateGrid;
            const int ahead = lateAhead ? (lateGrid - gridPhase) % lateGrid : 0; // frames past the head's last
            const int late = std::max (0, m + ahead - lateReady);
            if (late > 0)
                lateBlock<registerBytes> (tankPos, stagePos, late);
            tailBlock (start, m);
        }
    }

private:
    /** Lists the lines of both channels for clearSome(). Allocates. */
    void listHistory()
    {
        history.clear();
        for (int ch = 0; ch < 2; ++ch)
        {
            for (auto* line : { &predelayLine[ch], &modLine[ch], &echoLine[ch], &tankLine[ch] })
                history.push_back (&line->buf);
            for (int k = 0; k < maxStages; ++k)
            {
                history.push_back (&stageLine[k][ch].buf);
                history.push_back (&diffuserLine[k][ch].buf);
            }
            for (auto& l : outLine[ch])
                history.push_back (&l.buf);
            for (auto& line : combLine[ch])
                history.push_back (&line);
        }
        clearingLine = clearedElements = 0;
    }

    /** Brings every line and comb of channel ch back to its start; only what has run since the
        last reset is written over with zeros (see clean). */
    void clearLines (int ch)
    {
        const auto clearLine = [this] (DelayLine<T>& line) {
            if (clean)
                line.rewind();
            else
                line.clear();
        };
        clearLine (predelayLine[ch]);
        clearLine (modLine[ch]);
        clearLine (echoLine[ch]);
        clearLine (tankLine[ch]);
        for (int k = 0; k < maxStages; ++k)
        {
            clearLine (stageLine[k][ch]);
            clearLine (diffuserLine[k][ch]);
        }
        for (auto& l : outLine[ch])
            clearLine (l);
        if (clean)
            combLanes[ch].rewind();
        else
            combLanes[ch].clear();
    }

    /** Plans the run of the network for the settings as they stand: how far the head may run ahead
        of the taps reading its lines, whether the late branch may run ahead of the head, and the
        early taps' groups. */
    void plan()
    {
        subBlock = std::min (aheadLimit(), blockCapacity);
        lateAhead = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < combLanes[ch].count; ++n)
                lateAhead = lateAhead && readsFarEnoughBack (combLanes[ch].tap[n])
                            && readsFarEnoughBack (combLanes[ch].tapFrom[n])
                            && readsFarEnoughBack (combLanes[ch].tapGoal[n]);
        nearPlan.plan (nearTaps, numNearTaps, numDiffusers, stageLine);
        farPlan.plan (farTaps, numFarTaps, numDiffusers, stageLine);
    }

    static EarlyTap<T> tapFrom (const TapSettings& t)
    {
        EarlyTap<T> tap;
        tap.stage = t.stage;
        tap.channel = t.channel;
        tap.delay = t.delay;
        tap.mono = t.mono;
        tap.gain[0] = static_cast<T> (t.gain[0]);
        tap.gain[1] = static_cast<T> (t.gain[1]);
        return tap;
    }

    /** Makes the combs the counts name active in one channel's bank and gives each its settings.
        Unless snap, changed gains glide there over glideFrames from where they stood (from
        zero, for a comb that was idle), so that no loop's gain steps, and a moved tank tap fades
        over to its new place (a comb that was idle takes it at once). */
    void setCombs (CombLanes<T>& bank, const CombSettings (&combs)[maxCombs], bool snap) const
    {
        T before[4][maxCombs] = {};
        bool wasActive[maxCombs] = {};
        for (int n = 0; n < bank.count; ++n)
        {
            wasActive[bank.index[n]] = true;
            for (int row = 0; row < 4; ++row)
                before[row][bank.index[n]] = bank.gainRow (row)[n];
        }
        bank.arrange (numCombsA, groupBStart, numCombsB);
        bool changed = false;
        for (int n = 0; n < bank.count; ++n)
        {
            const auto& c = combs[bank.index[n]];
            const T band[3] = { static_cast<T> (c.gain[0]), static_cast<T> (c.gain[1]), static_cast<T> (c.gain[2]) };
            bank.set (n, c.delay, c.tap, static_cast<T> (c.inGain), band, snap || ! wasActive[bank.index[n]]);
            for (int row = 0; row < 4; ++row)
                changed = changed || bank.gainRow (row)[n] != before[row][bank.index[n]];
        }
        bank.standStill();
        if (snap)
            bank.stopTapFade();
        else
            bank.fadeTaps (glideFrames);
        if (changed && ! snap)
            bank.glideFrom (before, glideFrames);
        bank.markLongQuads();
    }

    /** Both channels' section alike, its memories kept. */
    static void setSection (PairSection<T>& q, const SectionSettings& s)
    {
        const auto both = [] (double x) { return Pair<T> {} + static_cast<T> (x); };
        q.b0 = both (s.b0);
        q.b1 = both (s.b1);
        q.b2 = both (s.b2);
        q.a1 = both (s.a1);
        q.a2 = both (s.a2);
    }

    /** Splits the early taps into the near and far sets, each in tap order. */
    void splitEarlyTaps (const NetworkSettings& s)
    {
        numNearTaps = numFarTaps = 0;
        for (int k = 0; k < s.numTaps; ++k)
        {
            const EarlyTap<T> tap = tapFrom (s.taps[k]);
            if (readsFarEnoughBack (tap.delay))
                farTaps[numFarTaps++] = tap;
            else
                nearTaps[numNearTaps++] = tap;
        }
    }

    /** Designs the lo-cut and hi-cut sections of both channels for the current log-frequencies. */
    void updateCutFilters() { cut.design (rate); }

    /** True when a read `delay` frames back may run ahead with the late branch. */
    static bool readsFarEnoughBack (int delay) { return delay >= lateGrid - 1; }

    /** How many frames the head of the network may run ahead of the taps reading its lines:
        no tap may read a slot that a later frame of the same sub-block has already overwritten. */
    int aheadLimit() const
    {
        int limit = blockCapacity;
        const auto bound = [&limit] (int delay, int mask) {
            limit = std::min (limit, delay >= 0 && delay <= mask ? mask + 1 - delay : 1);
        };
        for (int k = 0; k < numNearTaps; ++k)
            bound (nearTaps[k].delay, stageLine[0][0].mask);
        for (int k = 0; k < numFarTaps; ++k)
            bound (farTaps[k].delay, stageLine[0][0].mask);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < combLanes[ch].count; ++n)
            {
                bound (combLanes[ch].tap[n], tankLine[ch].mask);
                bound (combLanes[ch].tapFrom[n], tankLine[ch].mask);
                bound (combLanes[ch].tapGoal[n], tankLine[ch].mask);
            }
        return std::max (limit, 1);
    }

    /** The next `late` frames of the late branch and of the far early taps after those ready in
        blockLate and blockFarEarly (moved to their fronts first), the tank and history lines' write
        positions before the sub-block being tankPos and stagePos: far early taps, comb bank,
        output diffusers, tilt and room equaliser, each over all frames before the next. */
    template <int registerBytes> void lateBlock (const int (&tankPos)[2], const int (&stagePos)[maxStages][2], int late)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            std::copy_n (blockLate[ch].data() + lateStart, lateReady, blockLate[ch].data());
            std::copy_n (blockFarEarly[ch].data() + lateStart, lateReady, blockFarEarly[ch].data());
        }
        lateStart = 0;
        const int first = lateReady;
        int farStagePos[maxStages][2]; // the lines being written moved on to the frame before the first
        for (int k = 0; k < maxStages; ++k)
            for (int ch = 0; ch < 2; ++ch)
                farStagePos[k][ch] =
                    k <= numDiffusers ? (stagePos[k][ch] + first) & stageLine[k][ch].mask : stagePos[k][ch];
        farPlan.sum (farTaps, numFarTaps, numDiffusers, stageLine, farStagePos, blockFarEarly[0].data() + first,
                     blockFarEarly[1].data() + first, late, static_cast<int> (blockFarEarly[0].size()) - first);
        const int combTankPos[2] = { (tankPos[0] + first) & tankLine[0].mask, (tankPos[1] + first) & tankLine[1].mask };
        T* const z[2] = { blockLate[0].data() + first, blockLate[1].data() + first };
        combBankBlock (combTankPos, z, late);
        outputDiffuserBlock (z, late);
        toneBlock<registerBytes> (z, late);
        lateReady += late;
    }

    /** The comb banks over `late` frames into z (see CombBank::process); while their gains glide
        or their taps fade, moving those on frame by frame up to each glide's or fade's end. */
    void combBankBlock (const int (&tankPos)[2], T* const (&z)[2], int late)
    {
        for (int done = 0; done < late;)
        {
            const int pos[2] = { (tankPos[0] + done) & tankLine[0].mask, (tankPos[1] + done) & tankLine[1].mask };
            T* const from[2] = { z[0] + done, z[1] + done };
            int run = late - done;
            for (const auto& bank : combLanes)
                for (const int left : { bank.glideLeft, bank.tapFadeLeft })
                    if (left > 0)
                        run = std::min (run, left);
            if (combLanes[0].movingLeft() == 0 && combLanes[1].movingLeft() == 0)
            {
                CombBank<T>::process (combLanes, tankLine, pos, xoverCoef, from, run);
                return;
            }
            CombBank<T>::processMoving (combLanes, tankLine, pos, xoverCoef, from, run);
            for (auto& bank : combLanes)
            {
                bank.glideOn (run);
                bank.fadeOn (run, glideFrames);
            }
            done += run;
        }
    }

    /** The head of the network for the m frames of blockIn from `start` on: predelay, input
        diffusers, modulated all-pass, echo, tank line. Each element runs over all frames before the
        next one (each touches only its own lines); the echo, which couples the channels, runs
        frame by frame. */
    void headBlock (int start, int m)
    {
        T* sig[2] = { blockWork[0].data(), blockWork[1].data() }; // predelayed input, then the all-pass output
        T* diffused = blockWork[2].data();
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& pre = predelayLine[ch];
            const T* in = blockIn[ch].data() + start;
            if (predelayNow == static_cast<T> (predelaySamples))
            {
                for (int t = 0; t < m; ++t)
                {
                    pre.push (in[t]);
                    sig[ch][t] = pre.tap (predelaySamples);
                }
            }
            else
            {
                T d = predelayNow;
                for (int t = 0; t < m; ++t)
                {
                    d = glideToward (d, predelaySamples);
                    pre.push (in[t]);
                    sig[ch][t] = pre.tapFrac (d);
                }
                if (ch == 1)
                    predelayNow = d;
            }
            stageLine[0][ch].pushBlock (sig[ch], m);
            if (numDiffusers > 0)
                std::copy (sig[ch], sig[ch] + m, diffused);
            for (int k = 0; k < numDiffusers; ++k)
            {
                diffuserLine[k][ch].allpassBlock (diffuserDelay[k][ch], diffuserCoef, diffused, m);
                stageLine[k + 1][ch].pushBlock (diffused, m);
            }
        }
        T* const modDelay[2] = { diffused, blockWork[3].data() }; // both channels' delays, swung by the LFO
        const bool swingMoves = modSwing.moving();
        for (int t = 0; t < m; ++t)
        {
            if (swingMoves && modSwing.moving())
                modSwing.advance();
            const T centre = modSwing.now[0], depth = modSwing.now[1];
            const T s = advanceLfo<T> (modPhase, modRate);
            modDelay[0][t] = std::max (centre + depth * s - T (1), T (1));
            modDelay[1][t] = std::max (centre - depth * s - T (1), T (1));
        }
        const T* const modDelayRead[2] = { modDelay[0], modDelay[1] };
        modulatedAllpassPair (modLine[0], modLine[1], modDelayRead, modCoef, sig, m);
        echoBlock (sig, m);
        tankLine[0].pushBlock (sig[0], m);
        tankLine[1].pushBlock (sig[1], m);
    }

    /** The output diffusers over m frames of z, in place: the second LFO, then each output
        diffuser over all frames before the next (each touches only its own line); the first one's
        read is swept by the LFO. */
    void outputDiffuserBlock (T* const (&z)[2], int m)
    {
        T* const sweep[2] = { blockWork[0].data(), blockWork[1].data() }; // then the first one's delays
        for (int t = 0; t < m; ++t)
        {
            const T s2 = advanceLfo<T> (outModPhase, outModRate);
            sweep[0][t] = T (1) + s2;
            sweep[1][t] = T (1) - s2;
        }
        if (numOutDiffusers == 0)
            return;
        if (outSwing.moving())
        {
            for (int t = 0; t < m; ++t)
            {
                if (outSwing.moving())
                    outSwing.advance();
                for (int ch = 0; ch < 2; ++ch)
                    sweep[ch][t] = sweep[ch][t] * outSwing.now[0] * T (0.5) + static_cast<T> (outDelay[ch][0]) - T (1);
            }
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const T delay0 = static_cast<T> (outDelay[ch][0]);
                const T depth = outSwing.now[0];
                for (int t = 0; t < m; ++t)
                    sweep[ch][t] = sweep[ch][t] * depth * T (0.5) + delay0 - T (1);
            }
        }
        for (int ch = 0; ch < 2; ++ch)
            if (outDelayNow[ch][0] != static_cast<T> (outDelay[ch][0])) // a moved length glides under the sweep
            {
                const T goal = static_cast<T> (outDelay[ch][0]);
                T d = outDelayNow[ch][0];
                for (int t = 0; t < m; ++t)
                {
                    d = glideToward (d, outDelay[ch][0]);
                    sweep[ch][t] += d - goal;
                }
                outDelayNow[ch][0] = d;
            }
        const T* const sweepRead[2] = { sweep[0], sweep[1] };
        modulatedAllpassPair (outLine[0][0], outLine[1][0], sweepRead, outCoef, z, m);
        for (int k = 1; k < numOutDiffusers; ++k)
        {
            if (outDelayNow[0][k] == static_cast<T> (outDelay[0][k])
                && outDelayNow[1][k] == static_cast<T> (outDelay[1][k]))
            {
                for (int ch = 0; ch < 2; ++ch)
                    outLine[ch][k].allpassBlock (outDelay[ch][k], outCoef, z[ch], m);
                continue;
            }
            // A moved length glides through interpolated reads (the sweep's scratch is free again);
            // once arrived, the whole-sample read above takes over, seamlessly.
            for (int ch = 0; ch < 2; ++ch)
            {
                T d = outDelayNow[ch][k];
                for (int t = 0; t < m; ++t)
                {
                    d = glideToward (d, outDelay[ch][k]);
                    sweep[ch][t] = d - T (1);
                }
                outDelayNow[ch][k] = d;
            }
            modulatedAllpassPair (outLine[0][k], outLine[1][k], sweepRead, outCoef, z, m);
        }
    }

    /** Tilt and room equaliser over m frames of z, in place, each over all frames before the next. */
    template <int registerBytes> void toneBlock (T* const (&z)[2], int m)
    {
        if (! tiltOn && ! roomEqOn)
            return;
        Pair<T>* pairs = blockPairs.data();
        for (int t = 0; t < m; ++t)
            pairs[t] = Pair<T> { z[0][t], z[1][t] };
        if (tiltOn)
            tiltBlock (pairs, m);
        if (roomEqOn)
        {
            if constexpr (sizeof (Quad<T>) <= registerBytes)
                cascadeInQuads<T> (eqPairs, pairs, m);
            else // four doubles in two registers: the extra moves cost more than the pairing saves
                cascadeBlock<T> (eqPairs, pairs, m);
        }
        for (int t = 0; t < m; ++t)
        {
            z[0][t] = pairs[t][0];
            z[1][t] = pairs[t][1];
        }
    }

    /** The tail of the network over a sub-block of m frames into blockOut from `start` on, taking
        the late branch's and the far early taps' next m frames: width, early mix (the near and
        far early sums added), cut filters with their glide and cross-fade. Each element runs over
        all frames before the next (each touches only its own state). */
    void tailBlock (int start, int m)
    {
        const T* zL = blockLate[0].data() + lateStart;
        const T* zR = blockLate[1].data() + lateStart;
        const T* farL = blockFarEarly[0].data() + lateStart;
        const T* farR = blockFarEarly[1].data() + lateStart;
        lateStart += m;
        lateReady -= m;
        const T* nearL = blockEarly[0].data();
        const T* nearR = blockEarly[1].data();
        T* bL = blockOut[0].data() + start;
        T* bR = blockOut[1].data() + start;
        const bool mixMoves = widthMix.moving();
        T widthMain = widthMix.now[0], widthCross = widthMix.now[1];
        T earlyMain = widthMix.now[2], earlyCross = widthMix.now[3];
        for (int t = 0; t < m; ++t)
        {
            if (mixMoves && widthMix.moving())
            {
                widthMix.advance();
                widthMain = widthMix.now[0];
                widthCross = widthMix.now[1];
                earlyMain = widthMix.now[2];
                earlyCross = widthMix.now[3];
            }
            const T erL = nearL[t] + farL[t];
            const T erR = nearR[t] + farR[t];
            const T aL = widthMain * zL[t] + widthCross * zR[t];
            const T aR = widthMain * zR[t] + widthCross * zL[t];
            bL[t] = aL + earlyMain * erL + earlyCross * erR;
            bR[t] = aR + earlyMain * erR + earlyCross * erL;
        }
        cut.processBlock (bL, bR, m, rate);
    }

    /** Band-split of one echo line's output and its three-band gain. */
    T echoFilter (int n, T d)
    {
        echoLowState[n] += xoverCoef[0] * (d - echoLowState[n]);
        echoMidState[n] += xoverCoef[1] * (d - echoMidState[n]);
        const T low = echoLowState[n], mid = echoMidState[n];
        return echoGain[0] * low + echoGain[1] * (mid - low) + echoGain[2] * (d - mid);
    }

    /** One frame's move of a delay read from d toward `goal` samples, by delayGlidePerFrame at most. */
    static T glideToward (T d, int goal)
    {
        const T g = static_cast<T> (goal);
        return std::abs (g - d) <= T (delayGlidePerFrame) ? g : d + std::copysign (T (delayGlidePerFrame), g - d);
    }

    /** The echo over m frames of sig, in place, frame by frame: while it is on or fades; once
        silent, its lines take zeros until they hold nothing. */
    void echoBlock (T* const (&sig)[2], int m)
    {
        if (echoOn || echoLevels.moving())
        {
            echoFlushLeft = echoLine[0].mask + 1;
            if (! echoLevels.moving())
            {
                for (int t = 0; t < m; ++t)
                    echoStage (sig[0][t], sig[1][t]);
                return;
            }
            for (int t = 0; t < m; ++t)
            {
                if (echoLevels.moving())
                    echoLevels.advance();
                echoStage<true> (sig[0][t], sig[1][t]);
            }
            return;
        }
        if (echoFlushLeft == 0)
            return;
        const int n = std::min (m, echoFlushLeft);
        for (int t = 0; t < n; ++t)
            for (auto& line : echoLine)
                line.push (T (0));
        echoFlushLeft -= n;
        if (echoFlushLeft == 0)
            echoLowState[0] = echoLowState[1] = echoMidState[0] = echoMidState[1] = T (0);
    }

    /** Ping-pong echo: each line fed by the other's filtered output; adds the line outputs. While
        the echo fades, its lines take its input at the gliding share. */
    template <bool Fading = false> void echoStage (T& oL, T& oR)
    {
        const T echoFeedback = echoLevels.now[0], echoMix = echoLevels.now[1];
        T dL, dR;
        if (echoNow == static_cast<T> (echoDelay))
        {
            dL = echoLine[0].read (echoDelay);
            dR = echoLine[1].read (echoDelay);
        }
        else
        {
            echoNow = glideToward (echoNow, echoDelay);
            dL = echoLine[0].readFrac (echoNow - T (1));
            dR = echoLine[1].readFrac (echoNow - T (1));
        }
        const T fL = echoFilter (0, dL);
        const T fR = echoFilter (1, dR);
        if constexpr (Fading)
        {
            echoLine[0].push ((oL + echoFeedback * fR) * echoLevels.now[2]);
            echoLine[1].push ((oR + echoFeedback * fL) * echoLevels.now[2]);
        }
        else
        {
            echoLine[0].push (oL + echoFeedback * fR);
            echoLine[1].push (oR + echoFeedback * fL);
        }
        oL += echoMix * dL;
        oR += echoMix * dR;
    }

    /** First-order tilt of both channels side by side over m frames in place. */
    void tiltBlock (Pair<T>* z, int m)
    {
        Pair<T> x1, y1;
        __builtin_memcpy (&x1, tiltX1, sizeof (Pair<T>));
        __builtin_memcpy (&y1, tiltY1, sizeof (Pair<T>));
        const T c0 = tiltCoef[0], c1 = tiltCoef[1], c2 = tiltCoef[2];
        for (int t = 0; t < m; ++t)
        {
            const Pair<T> x = z[t];
            y1 = c0 * x + c1 * x1 + c2 * y1;
            x1 = x;
            z[t] = y1;
        }
        __builtin_memcpy (tiltX1, &x1, sizeof (Pair<T>));
        __builtin_memcpy (tiltY1, &y1, sizeof (Pair<T>));
    }
};

} // namespace tesk::detail
