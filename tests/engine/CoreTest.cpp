/*
 * Checks the reverb core from the outside through its outputs and from the inside through
 * EngineInternals, which exposes delay lines, filter states and LFO phases. A core is allocated,
 * reset and given a NetworkSettings, then driven either one frame at a time with tick or in
 * blocks, by filling input, calling processBlock and reading output. Small settings builders
 * isolate one part of the network, so that an impulse gives outputs that can be worked out by
 * hand. The later tests compare the two ways of driving the core bit for bit, and check that
 * settings changed while sound is playing make no steps.
 */
#include "engine/Core.h"
#include "support/EachPrecision.h"
#include "support/EngineInternals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using tesk::NetworkSettings;
using tesk::detail::Core;
using tesk::detail::DelayLine;

namespace
{
// Allocation comes first because it sizes the lines for the rate; reset and the default settings
// then give a known start. Tests that need their own settings in force without a glide or fade
// apply them and call reset again.
template <typename T> std::unique_ptr<Core<T>> sizedCore (double rate = 44100)
{
    auto core = std::make_unique<Core<T>>();
    core->allocate (rate);
    core->reset();
    core->apply (NetworkSettings {}, false);
    return core;
}

/** Every stage of the network switched on with plausible coefficients. */
NetworkSettings fullNetwork()
{
    NetworkSettings c;
    c.predelaySamples = 37;
    c.numDiffusers = 4;
    // Delays differ by stage and by channel, from 31 (stage 0, left) to 104 (stage 4, right), so
    // reading the wrong line shows up in the output. Five entries are filled although four
    // diffusers run.
    for (int k = 0; k < 5; ++k)
        for (int ch = 0; ch < 2; ++ch)
            c.diffuserDelay[k][ch] = 31 + 17 * k + 5 * ch;
    c.numTaps = 12;
    for (int k = 0; k < c.numTaps; ++k)
    {
        auto& t = c.taps[k];
        t.mono = k == 0;
        // Taps cycle through all five stages and alternate channels. With four diffusers, stage 4
        // is the output of the last one, so each stage read here is being written. The longest
        // delay is 100 + 211 * 11 = 2421 samples.
        t.stage = k % 5;
        t.channel = k & 1;
        t.delay = 100 + 211 * k;
        t.gain[0] = 0.3;
        t.gain[1] = -0.2;
    }
    c.modCentre = 300;
    c.modCoef = 0.5;
    c.modDepth = 20;
    // LFO rates are in cycles per tick, so 0.7 / 44100 is 0.7 Hz at the default rate.
    c.modRate = 0.7 / 44100;
    c.echoOn = true;
    c.echoDelay = 9000;
    c.echoFeedback = 0.4;
    c.echoMix = 0.3;
    c.echoGain[0] = 0.9;
    c.echoGain[1] = 0.8;
    c.echoGain[2] = 0.5;
    c.xoverCoef[0] = 0.1;
    c.xoverCoef[1] = 0.4;
    c.numCombsA = 8;
    c.numCombsB = 6;
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < 22; ++j)
        {
            // All 22 slots per channel are filled, including those that numCombsA and numCombsB
            // leave inactive, so that a change of either count finds usable combs. Delays end at
            // 1500 + 137 * 21 + 11 = 4388 and tank taps at 200 + 301 * 21 = 6521 samples.
            auto& comb = c.combs[ch][j];
            comb.delay = 1500 + 137 * j + 11 * ch;
            comb.tap = 200 + 301 * j;
            comb.inGain = 0.15;
            comb.gain[0] = 0.93;
            comb.gain[1] = 0.9;
            comb.gain[2] = 0.7;
        }
    c.numOutDiffusers = 6;
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 8; ++k)
            c.outDelay[ch][k] = 150 - 13 * k + 3 * ch;
    c.outModDepth = 8;
    c.outModRate = 0.4 / 44100;
    c.tiltOn = true;
    c.tiltCoef[0] = 1.15;
    c.tiltCoef[1] = -0.07;
    c.tiltCoef[2] = -0.16;
    c.roomEqOn = true;
    for (auto& s : c.roomEq)
        s = { 1.01, -1.9, 0.9, -1.9, 0.91 };
    c.widthMain = 0.9;
    c.widthCross = 0.1;
    c.earlyMain = 0.95;
    c.earlyCross = 0.05;
    c.loCutLog = std::log (120.0);
    c.hiCutLog = std::log (9000.0);
    c.loCutMix = 1;
    c.hiCutMix = 1;
    return c;
}

/** Plain settings but for the cut filters' targets: their frequencies and cross-fade amounts. */
NetworkSettings cutsAt (double loCutHz, double loMix, double hiCutHz, double hiMix)
{
    NetworkSettings c;
    // Cut frequencies are given as natural logarithms because the core glides them on a log scale;
    // the frequency passed in must therefore be above zero. 1 Hz becomes 0.
    c.loCutLog = std::log (loCutHz);
    c.loCutMix = loMix;
    c.hiCutLog = std::log (hiCutHz);
    c.hiCutMix = hiMix;
    return c;
}

/** The late path reduced to the comb bank: no early sum, no modulation, plain 2-sample all-pass delay. */
NetworkSettings bareCombBank()
{
    NetworkSettings c;
    c.numTaps = 0;
    // This two-sample delay is why the impulse tests below expect the tank to hear an input two
    // ticks late. With depth and coefficient at zero, nothing moves or smears that arrival.
    c.modCentre = 2;
    c.modCoef = 0;
    c.modDepth = 0;
    c.xoverCoef[0] = c.xoverCoef[1] = 0;
    for (auto& chan : c.combs)
        for (auto& comb : chan)
        {
            comb.delay = 1000;
            comb.tap = 0;
            // With input gain and loop gains at zero each comb is silent, even an active one. A
            // test then raises inGain on the one comb it wants to hear.
            comb.inGain = 0;
            comb.gain[0] = comb.gain[1] = comb.gain[2] = 0;
        }
    return c;
}
} // namespace

// Typed tests run once for each sample type in Precisions. Tests written with plain TEST fix the
// type themselves, mostly double where exact values are compared.
template <typename T> using CoreTyped = EachPrecision<T>;
TYPED_TEST_SUITE (CoreTyped, Precisions);

TEST (Core, LinesAreSizedByTheRuleAtEachInternalRate)
{
    struct Case
    {
        double rate;
        int predelay, stage, diffuser, mod, echo, tank, comb, out;
    };
    // Sizes are powers of two, so they do not simply follow the rate. Echo and tank both have
    // 65536 slots at 44100, but at 96000 the tank needs 262144 and the echo 131072. That happens
    // to a length between about 1.37 seconds (131072 / 96000) and 1.49 seconds (65536 / 44100).
    for (const Case c : { Case { 22050, 32768, 16384, 512, 1024, 32768, 32768, 8192, 2048 },
                          Case { 44100, 65536, 32768, 1024, 2048, 65536, 65536, 16384, 4096 },
                          Case { 96000, 131072, 65536, 2048, 4096, 131072, 262144, 32768, 8192 } })
    {
        const auto core = sizedCore<float> (c.rate);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto lines = tesk::EngineInternals::lines (*core, ch);
            EXPECT_EQ (lines.predelay.buf.size(), static_cast<size_t> (c.predelay)) << c.rate;
            // The mask is one less than the slot count, which lets an index wrap with a bitwise
            // and. This holds only while the size is a power of two.
            EXPECT_EQ (lines.predelay.mask, c.predelay - 1);
            for (int k = 0; k < 5; ++k)
            {
                EXPECT_EQ (lines.stage[k][ch].buf.size(), static_cast<size_t> (c.stage)) << c.rate;
                EXPECT_EQ (lines.diffuser[k][ch].buf.size(), static_cast<size_t> (c.diffuser)) << c.rate;
            }
            EXPECT_EQ (lines.mod.buf.size(), static_cast<size_t> (c.mod)) << c.rate;
            EXPECT_EQ (lines.echo.buf.size(), static_cast<size_t> (c.echo)) << c.rate;
            EXPECT_EQ (lines.tank.buf.size(), static_cast<size_t> (c.tank)) << c.rate;
            for (const auto& line : lines.comb)
                EXPECT_EQ (line.size(), static_cast<size_t> (c.comb)) << c.rate;
            for (const auto& l : lines.out)
                EXPECT_EQ (l.buf.size(), static_cast<size_t> (c.out)) << c.rate;
        }
    }
}

TEST (Core, DelayLineReadTapAndReadFracAgreeOnAges)
{
    DelayLine<double> line;
    // 10 ms at 1000 Hz is 10 samples, rounded up to a ring of 16.
    line.allocate (1000, 0.01); // 16 slots
    ASSERT_EQ (line.mask, 15);
    // Each value is its own push number, so a result tells when it was written. Twenty pushes into
    // 16 slots overwrite 1 to 4 and leave 5 to 20.
    for (int i = 1; i <= 20; ++i)
        line.push (i); // wraps the ring

    EXPECT_EQ (line.tap (0), 20);
    EXPECT_EQ (line.tap (3), 17);
    // read(d) before a push is what tap(d) gives after it.
    EXPECT_EQ (line.read (1), 20);
    EXPECT_EQ (line.read (4), 17);
    // readFrac at an integer D is the sample D + 1 old after the push; a ramp interpolates exactly.
    EXPECT_DOUBLE_EQ (line.readFrac (1.0), 19);
    // The samples at D = 2 and D = 3 are 18 and 17, so a quarter of the way between them gives
    // 17.75.
    EXPECT_DOUBLE_EQ (line.readFrac (2.25), 17.75);
    // Reads 16 here, the fifth newest value. One more push makes it the sixth newest, which tap,
    // counting from zero, calls 5.
    const double before = line.read (5);
    line.push (21);
    EXPECT_EQ (line.tap (5), before);
}

TEST (Core, DelayLineReadFracIsCatmullRom)
{
    DelayLine<double> line;
    line.allocate (1000, 0.01);
    const double y[4] = { 0.5, -1.0, 2.0, 0.25 }; // y3 oldest .. y0 newest
    for (double v : { y[3], y[2], y[1], y[0] })
        line.push (v);
    // D = 1.3 reads between y1 (age 2) and y2 (age 3); the cubic through the four points.
    const double f = 0.3, y0 = 0.5, y1 = -1.0, y2 = 2.0, y3 = 0.25;
    // With these numbers the cubic gives -0.281125, while a straight line from y1 to y2 would give
    // -0.1, so linear interpolation fails the check. At f = 0 the formula returns y1 and at f = 1
    // it returns y2.
    const double expected =
        y1 + 0.5 * f * (y2 - y0 + f * (2 * y0 - 5 * y1 + 4 * y2 - y3 + f * (3 * (y1 - y2) + y3 - y0)));
    EXPECT_NEAR (line.readFrac (1.3), expected, 1e-12);
}

// An all-pass changes the phase but not the energy, so a unit impulse must leave the stage with
// squares that sum to 1. The stage 1 lines hold what the first diffuser puts out. Their 32768
// slots keep the whole response of 4001 ticks, so the sum over the ring misses nothing and counts
// nothing twice.
TYPED_TEST (CoreTyped, InputDiffuserStagePreservesEnergy)
{
    auto core = sizedCore<TypeParam>();
    NetworkSettings s;
    s.numDiffusers = 1;
    s.diffuserDelay[0][0] = 23;
    s.diffuserDelay[0][1] = 29;
    core->apply (s, false);
    TypeParam l, r;
    core->tick (TypeParam (1), TypeParam (1), l, r);
    for (int i = 0; i < 4000; ++i)
        core->tick (TypeParam (0), TypeParam (0), l, r);
    for (int ch = 0; ch < 2; ++ch)
    {
        double energy = 0;
        for (auto v : tesk::EngineInternals::lines (*core, ch).stage[1][ch].buf)
            energy += double (v) * double (v);
        EXPECT_NEAR (energy, 1.0, 1e-5) << ch;
    }
}

// Compares with exact zero, so a single value left in any line or filter that reaches the output
// fails the test. The 20000 silent ticks outlast the longest delays in the settings, the
// 9000-sample echo and the 6521-sample tank tap, which gives old contents time to come out.
TYPED_TEST (CoreTyped, SilenceAfterResetGivesExactSilence)
{
    auto core = sizedCore<TypeParam>();
    core->apply (fullNetwork(), false);
    tesk::EngineInternals::designCutFilters (*core);
    std::mt19937 gen (3);
    std::uniform_real_distribution<float> noise (-1, 1);
    TypeParam l, r;
    double loud = 0;
    for (int i = 0; i < 20000; ++i)
    {
        core->tick (TypeParam (noise (gen)), TypeParam (noise (gen)), l, r);
        loud += std::abs (double (l)) + std::abs (double (r));
    }
    // Without this check a network that made no sound at all would pass.
    ASSERT_GT (loud, 1.0);
    core->reset();
    for (int i = 0; i < 20000; ++i)
    {
        core->tick (TypeParam (0), TypeParam (0), l, r);
        ASSERT_EQ (l, TypeParam (0)) << i;
        ASSERT_EQ (r, TypeParam (0)) << i;
    }
}

TYPED_TEST (CoreTyped, ZeroPredelayFeedsThisTicksInputToTheEarlyBranch)
{
    auto core = sizedCore<TypeParam>();
    TypeParam l, r;
    // The two inputs differ so that swapped channels are noticed, and both are exact in float,
    // which allows comparison without a tolerance. Tap 0 is the sample written on this very tick.
    core->tick (TypeParam (0.25), TypeParam (-0.5), l, r);
    EXPECT_EQ (tesk::EngineInternals::lines (*core, 0).stage[0][0].tap (0), TypeParam (0.25));
    EXPECT_EQ (tesk::EngineInternals::lines (*core, 1).stage[0][1].tap (0), TypeParam (-0.5));
}

TEST (Core, MonoTapReadsThePredelayedInputOfBothChannels)
{
    auto core = sizedCore<double>();
    auto s = bareCombBank();
    s.numCombsA = 1;
    s.numTaps = 1;
    // The fields are stage, channel, delay, mono and the left and right gains. A mono tap ignores
    // stage 3 and channel 1 and takes the mean of both inputs: (0.8 + 0.2) / 2 = 0.5, times the
    // gains 1.0 and 0.5, gives 0.5 and 0.25.
    s.taps[0] = { 3, 1, 5, true, { 1.0, 0.5 } };
    core->apply (s, false);
    double l, r;
    core->tick (0.8, 0.2, l, r);
    for (int i = 0; i < 4; ++i)
        core->tick (0, 0, l, r);
    EXPECT_EQ (l, 0);
    core->tick (0, 0, l, r); // five ticks after the input
    EXPECT_DOUBLE_EQ (l, 0.5);
    EXPECT_DOUBLE_EQ (r, 0.25);
}

TEST (Core, CombSignsFollowTheCombIndexNotItsPlaceInTheActiveList)
{
    // numCombsA 3 and numCombsB 6: active 0, 1, 2, 16..21 with signs + - + + - + - + -.
    struct Case
    {
        int index;
        double sign;
    };
    // Comb 16 tells the two rules apart: it is fourth in the active list, where alternating by
    // place would give minus, but its even index gives plus. Combs 3 and 15 lie outside both
    // active ranges and must stay silent although they have input gain.
    for (const Case c : { Case { 0, 1 }, Case { 1, -1 }, Case { 2, 1 }, Case { 3, 0 }, Case { 15, 0 }, Case { 16, 1 },
                          Case { 17, -1 }, Case { 20, 1 }, Case { 21, -1 } })
    {
        auto core = sizedCore<double>();
        auto s = bareCombBank();
        s.numCombsA = 3;
        s.numCombsB = 6;
        s.combs[0][c.index].inGain = 1;
        core->apply (s, false);
        double l, r, first = 0;
        core->tick (1, 0, l, r);
        // Stops at the first sound, which carries the sign of the only comb that is fed. Ten ticks
        // are enough for the two-tick arrival, and an inactive comb leaves first at 0.
        for (int i = 0; i < 10 && first == 0; ++i)
        {
            core->tick (0, 0, l, r);
            first = l;
        }
        EXPECT_EQ (first, c.sign) << c.index;
    }
}

// The comb's output is taken where the input enters its loop, not after its delay. The impulse is
// therefore heard at full level after two ticks; taken after the 4-sample delay it would first
// appear at six, already reduced to 0.5.
TEST (Core, CombSumTakesTheValueWrittenIntoTheLoop)
{
    auto core = sizedCore<double>();
    auto s = bareCombBank();
    s.numCombsA = 1;
    auto& comb = s.combs[0][0];
    comb.inGain = 1;
    comb.delay = 4;
    comb.gain[0] = comb.gain[1] = comb.gain[2] = 0.5; // flat loop gain 0.5
    core->apply (s, false);
    std::vector<double> out;
    double l, r;
    core->tick (1, 0, l, r);
    for (int i = 0; i < 12; ++i)
    {
        core->tick (0, 0, l, r);
        out.push_back (l);
    }
    // The impulse reaches the tank two ticks late and recirculates every 4 ticks at 0.5.
    EXPECT_EQ (out[1], 1.0);
    EXPECT_EQ (out[5], 0.5);
    EXPECT_EQ (out[9], 0.25);
    EXPECT_EQ (out[4], 0.0);
}

TEST (Core, CutFrequencyGlidesEvery32TicksAndSnapsWithin0001)
{
    auto core = sizedCore<double>();
    core->apply (cutsAt (100, 1, 20000, 0), false);
    // Reset jumps to the applied targets, so the glide below starts from exactly 100 Hz and its
    // tick counter from zero.
    core->reset();
    const double b0AtStart = tesk::EngineInternals::cut (*core).loCutHp1[0].b0;
    core->apply (cutsAt (1000, 1, 20000, 0), false);

    double l, r;
    // The 32nd tick makes the first update, so after 31 the frequency must not have moved.
    for (int i = 0; i < 31; ++i)
        core->tick (0, 0, l, r);
    EXPECT_EQ (tesk::EngineInternals::cut (*core).loCutLog, std::log (100.0));
    core->tick (0, 0, l, r);
    // Each update covers a quarter of the remaining gap in log frequency. The first goes from 100
    // Hz to 100 * 10^0.25, about 178 Hz.
    const double expected = std::log (100.0) + 0.25 * (std::log (1000.0) - std::log (100.0));
    EXPECT_DOUBLE_EQ (tesk::EngineInternals::cut (*core).loCutLog, expected);
    EXPECT_NE (tesk::EngineInternals::cut (*core).loCutHp1[0].b0, b0AtStart);
    EXPECT_EQ (tesk::EngineInternals::cut (*core).loCutHp1[0].b0, tesk::EngineInternals::cut (*core).loCutHp1[1].b0);

    double previous = tesk::EngineInternals::cut (*core).loCutLog;
    // The first update has already been made above. The limit of 100 ends the loop if the
    // frequency does not settle on its target.
    int updates = 1;
    while (tesk::EngineInternals::cut (*core).loCutLog != tesk::EngineInternals::cut (*core).loCutLogTarget
           && updates < 100)
    {
        for (int i = 0; i < 32; ++i)
            core->tick (0, 0, l, r);
        const double gapBefore = std::abs (tesk::EngineInternals::cut (*core).loCutLogTarget - previous);
        // A normal update leaves three quarters of the gap; landing on the target is allowed only
        // if the gap was already within 0.0001. From ln(10) = 2.3026 the gap drops below that
        // after 35 updates, so the snap comes with the 36th, inside the bounds checked at the end.
        if (tesk::EngineInternals::cut (*core).loCutLog != tesk::EngineInternals::cut (*core).loCutLogTarget)
            EXPECT_NEAR (tesk::EngineInternals::cut (*core).loCutLogTarget
                             - tesk::EngineInternals::cut (*core).loCutLog,
                         0.75 * (tesk::EngineInternals::cut (*core).loCutLogTarget - previous), 1e-12);
        else
            EXPECT_LE (gapBefore, 0.0001);
        previous = tesk::EngineInternals::cut (*core).loCutLog;
        ++updates;
    }
    EXPECT_EQ (tesk::EngineInternals::cut (*core).loCutLog, tesk::EngineInternals::cut (*core).loCutLogTarget);
    EXPECT_GT (updates, 20);
    EXPECT_LT (updates, 40);
}

TEST (Core, CutFilterCrossFadesInOverAFewMillisecondsAndSnaps)
{
    auto core = sizedCore<double>();
    core->apply (cutsAt (1, 0, 5000, 0), false);
    core->reset();
    EXPECT_EQ (tesk::EngineInternals::cut (*core).hiCutMix, 0);

    core->apply (cutsAt (1, 0, 5000, 1), false);
    double l, r;
    core->tick (0, 0, l, r);
    // A one-pole fade from 0 towards 1 moves by exactly its coefficient on the first tick, which
    // also shows that the mix moves on every tick and does not wait for the 32-tick update.
    EXPECT_DOUBLE_EQ (tesk::EngineInternals::cut (*core).hiCutMix, tesk::EngineInternals::cut (*core).mixSmoothCoef);
    int ticks = 1;
    while (tesk::EngineInternals::cut (*core).hiCutMix != 1 && ticks < 10000)
    {
        core->tick (0, 0, l, r);
        ++ticks;
    }
    EXPECT_EQ (tesk::EngineInternals::cut (*core).hiCutMix, 1);
    // 3 ms time constant at 44100 Hz: ln(1e5) of them until within 1e-5.
    EXPECT_NEAR (ticks, std::log (1e5) * 0.003 * 44100, 5);
}

// Once its mix reaches 0 a cut filter is no longer run, and its states stay frozen until the glide
// counter comes round to 0 and clears them. Without the clearing, a filter switched on again would
// start from old samples.
TEST (Core, IdleCutFilterHoldsItsStatesUntilTheNextUpdateZeroesThem)
{
    auto core = sizedCore<double>();
    auto s = cutsAt (1, 0, 3000, 1);
    s.numTaps = 1; // the input reaches the output through one early tap
    s.taps[0] = { 0, 0, 0, false, { 1.0, 1.0 } };
    core->apply (s, false);
    core->reset();
    EXPECT_EQ (tesk::EngineInternals::cut (*core).hiCutMix, 1); // fully in from the first tick after a reset
    double l, r;
    core->tick (1, 1, l, r);
    const double held = tesk::EngineInternals::cut (*core).hiCutLp1[0].y1;
    // A zero state would make the later checks for held and cleared values meaningless.
    ASSERT_NE (held, 0);

    s.hiCutMix = 0;
    core->apply (s, false);
    // Ends only because the fade snaps to exactly 0; a fade that merely approached 0 would keep
    // this loop running for a very long time.
    while (tesk::EngineInternals::cut (*core).hiCutMix != 0)
        core->tick (1, 1, l, r);
    const double stateWhenOut = tesk::EngineInternals::cut (*core).hiCutLp1[0].y1;
    core->tick (1, 1, l, r);
    // If this tick happened to be an update, the states have just been cleared and there is
    // nothing held to compare.
    if (tesk::EngineInternals::cut (*core).glideTick != 0)
    {
        EXPECT_EQ (tesk::EngineInternals::cut (*core).hiCutLp1[0].y1, stateWhenOut);
    }
    while (tesk::EngineInternals::cut (*core).glideTick != 0)
        core->tick (1, 1, l, r);
    EXPECT_EQ (tesk::EngineInternals::cut (*core).hiCutLp1[0].y1, 0);
    EXPECT_EQ (tesk::EngineInternals::cut (*core).hiCutLp2[1].x1, 0);
}

TEST (Core, ResetSnapsFadesAndStartsTheLfoAtTheTop)
{
    auto core = sizedCore<float>();
    auto s = cutsAt (60, 1, 20000, 0);
    s.modRate = s.outModRate = 0.01;
    core->apply (s, false);
    float l, r;
    // 17 ticks bring neither counter back to its start: the glide updates every 32 ticks, and an
    // LFO at 0.01 cycles per tick needs 100 for a full turn. The asserts below confirm that all of
    // them have moved before reset is tested.
    for (int i = 0; i < 17; ++i) // the glide, the cross-fades and both LFOs move on
        core->tick (0, 0, l, r);
    ASSERT_NE (tesk::EngineInternals::cut (*core).glideTick, 0);
    ASSERT_NE (tesk::EngineInternals::lfoPhase (*core), 0.25);
    ASSERT_NE (tesk::EngineInternals::cut (*core).loCutMix, 1);
    core->reset();
    EXPECT_EQ (tesk::EngineInternals::cut (*core).loCutMix, 1);
    EXPECT_EQ (tesk::EngineInternals::cut (*core).loCutLog, std::log (60.0));
    // A quarter cycle is the peak of the sine, so this LFO starts at its largest swing, while the
    // output diffusers' LFO starts at a zero crossing.
    EXPECT_EQ (tesk::EngineInternals::lfoPhase (*core), 0.25);
    EXPECT_EQ (tesk::EngineInternals::outLfoPhase (*core), 0);
    EXPECT_EQ (tesk::EngineInternals::cut (*core).glideTick, 0);
}

TEST (Core, LfoSineMatchesTheLibrarySine)
{
    double worst = 0;
    for (int i = 0; i < 100000; ++i)
    {
        // Phases run from 0 up to but not including 1, one whole cycle.
        const double phase = i / 100000.0;
        worst = std::max (
            worst, std::abs (tesk::detail::sineOfCycles (phase) - std::sin (2.0 * 3.14159265358979323846 * phase)));
    }
    EXPECT_LT (worst, 1e-15);
    EXPECT_EQ (tesk::detail::sineOfCycles (0.0), 0.0);
    EXPECT_NEAR (tesk::detail::sineOfCycles (0.25), 1.0, 1e-16);
}

namespace
{
/** Runs the same input through one core frame by frame and through another in blocks. */
/** Moves every comb's tank tap by `by` samples. */
void moveTaps (NetworkSettings& s, int by)
{
    for (auto& channel : s.combs)
        for (auto& comb : channel)
            comb.tap = std::max (comb.tap + by, 0);
}

// Two cores get the same settings and input, one by tick and one by processBlock, and must agree
// exactly. Any change in the order of floating-point operations on one path only can break this,
// even if it sounds the same.
template <typename T> void expectBlocksMatchFrames (NetworkSettings (*configure)(), int blockSize)
{
    auto frames = sizedCore<T>();
    auto blocks = sizedCore<T>();
    auto s = configure();
    frames->apply (s, false);
    blocks->apply (s, false);
    tesk::EngineInternals::designCutFilters (*frames);
    tesk::EngineInternals::designCutFilters (*blocks);
    std::mt19937 gen (9);
    std::uniform_real_distribution<float> noise (-1, 1);
    const int total = 9000;
    std::vector<T> inL (total), inR (total);
    // Noise for 3000 frames, then silence, so both the driven network and its decaying tail are
    // compared, and the settings change while only the tail is sounding.
    for (int i = 0; i < total; ++i)
    {
        inL[static_cast<size_t> (i)] = i < 3000 ? T (noise (gen)) : T (0);
        inR[static_cast<size_t> (i)] = i < 3000 ? T (noise (gen)) : T (0);
    }
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        // The window is one block wide, so exactly one block start falls in it and the change is
        // made once. Blocks of 64 change at 4032, blocks of 1024 at 4096. Both cores take the
        // change at the same frame.
        if (start >= 4000 && start < 4000 + blockSize) // a change between blocks, as the mapping makes
        {
            s.numCombsA = 5;
            s.numDiffusers = 2;
            s.hiCutLog = std::log (2500.0);
            s.loCutMix = 0;
            moveTaps (s, -37);
            frames->apply (s, false);
            blocks->apply (s, false);
        }
        if (start >= 4100 && start < 4100 + blockSize) // taps moved again while they fade, or after
        {
            moveTaps (s, 20);
            frames->apply (s, false);
            blocks->apply (s, false);
        }
        for (int t = 0; t < n; ++t)
        {
            blocks->input (0)[static_cast<size_t> (t)] = inL[static_cast<size_t> (start + t)];
            blocks->input (1)[static_cast<size_t> (t)] = inR[static_cast<size_t> (start + t)];
        }
        blocks->processBlock (n);
        for (int t = 0; t < n; ++t)
        {
            T l, r;
            frames->tick (inL[static_cast<size_t> (start + t)], inR[static_cast<size_t> (start + t)], l, r);
            ASSERT_EQ (l, blocks->output (0)[static_cast<size_t> (t)]) << "frame " << start + t;
            ASSERT_EQ (r, blocks->output (1)[static_cast<size_t> (t)]) << "frame " << start + t;
        }
    }
    // Equal outputs could still hide states that have drifted apart, so one comb filter state and
    // one equaliser state are compared as well.
    EXPECT_EQ (tesk::EngineInternals::combLanes (*frames, 1).low[3],
               tesk::EngineInternals::combLanes (*blocks, 1).low[3]);
    EXPECT_EQ (tesk::EngineInternals::roomEqSection (*frames, 6).s2[0],
               tesk::EngineInternals::roomEqSection (*blocks, 6).s2[0]);
}

/** Taps and comb feeds at the far end of their lines, taps on lines no diffuser writes. */
NetworkSettings farReaches()
{
    auto c = fullNetwork();
    const auto lastSlot = [] (double seconds) {
        // Two slots short of the whole ring: 32766 for a stage line of 32768 and 65534 for a tank
        // of 65536, so reads lie close to the oldest sample and wrap round the end.
        return static_cast<int> (tesk::detail::ringSize (44100, seconds)) - 2;
    };
    c.numDiffusers = 2; // stages 3 and 4 hold still
    c.taps[3].delay = lastSlot (tesk::detail::LineSeconds::stage);
    c.taps[4].stage = 4;
    c.combs[0][1].tap = lastSlot (tesk::detail::LineSeconds::tank);
    c.combs[1][16].delay = 3; // shorter than four frames
    return c;
}
} // namespace

TYPED_TEST (CoreTyped, BlocksGiveTheSameOutputAsFrameByFrameTicks)
{
    // 9000 frames do not divide evenly by 7, 64 or 1024, so those runs end in a short block of 5,
    // 40 or 808 frames.
    for (int blockSize : { 2, 7, 64, 1024 })
    {
        expectBlocksMatchFrames<TypeParam> (fullNetwork, blockSize);
        expectBlocksMatchFrames<TypeParam> (farReaches, blockSize);
    }
}

namespace
{
/** Blocks of `block` frames of an impulse on the left input after silentBefore silent frames, through
    the network as configured; the left output of `frames` frames. */
std::vector<double> leftImpulseResponse (Core<double>& core, int silentBefore, int frames, int block)
{
    // silentBefore must be less than frames, or the impulse is never sent. The input is filled
    // anew for every block, and the output is copied out before the next block replaces it.
    std::vector<double> out;
    for (int start = 0; start < frames; start += block)
    {
        const int n = std::min (block, frames - start);
        for (int t = 0; t < n; ++t)
        {
            core.input (0)[static_cast<size_t> (t)] = start + t == silentBefore ? 1.0 : 0.0;
            core.input (1)[static_cast<size_t> (t)] = 0.0;
        }
        core.processBlock (n);
        out.insert (out.end(), core.output (0), core.output (0) + n);
    }
    return out;
}

/** Index of the first non-zero sample. */
size_t firstSound (const std::vector<double>& out)
{
    // Gives the size of the vector if all samples are zero, which then fails the comparison with
    // the expected index.
    return static_cast<size_t> (std::find_if (out.begin(), out.end(), [] (double x) { return x != 0; }) - out.begin());
}

// The late branch, and the early taps that read far enough back, run ahead of the head only as
// far as each of their reads lets them: a delay one frame shorter than that must still hear each
// sample, whatever the block size and wherever the input falls within the late branch's steps.
constexpr int grid = Core<double>::lateGrid;
// Two delays just under one step of the late branch, one of exactly a step, and one spanning
// several steps with a remainder.
constexpr int delaysAroundTheGrid[] = { grid - 2, grid - 1, grid, 3 * grid + 5 };
// Places the impulse on the first, second, middle and last frame of a step.
constexpr int silences[] = { 0, 1, grid / 2, grid - 1 };
constexpr int blockSizes[] = { 1, 16, 200 };
} // namespace

// The echo going off fades out and then empties its lines, so that it comes back from silence,
// not with what it held when it went off; and the fade makes no step in the output. Coming back,
// its lines take the input fading in: a step into them would be heard an echo later.
TYPED_TEST (CoreTyped, EchoTurnedOffFadesOutAndEmptiesItsLines)
{
    auto core = sizedCore<TypeParam>();
    NetworkSettings c = fullNetwork();
    core->apply (c, true);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    constexpr int block = 256;
    const auto play = [&] (int frames) {
        // Starting from the last sample of the previous block lets a step at the boundary between
        // two calls count too. This relies on every block being full length: frames is rounded up
        // to whole blocks, so 44100 plays 173 blocks.
        TypeParam largestStep = 0, last = core->output (0)[block - 1];
        for (int done = 0; done < frames; done += block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    core->input (ch)[i] = static_cast<TypeParam> (noise (rng));
            core->processBlock (block);
            for (int i = 0; i < block; ++i)
            {
                largestStep = std::max (largestStep, std::abs (core->output (0)[i] - last));
                last = core->output (0)[i];
            }
        }
        return largestStep;
    };
    const TypeParam playingStep = play (44100);
    c.echoOn = false;
    core->apply (c, false);
    const auto& line = tesk::EngineInternals::echoLine (*core, 0);
    // The echo ring has 65536 slots at this rate, so this plays 65792 frames, one full pass round
    // the ring plus a block. Noise keeps playing throughout, so the emptying is tested with input
    // present, and the factor 1.5 allows for different noise in the two stretches.
    EXPECT_LE (play (line.mask + 1 + block), playingStep * TypeParam (1.5)) << "the echo went off with a step";
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& l = tesk::EngineInternals::echoLine (*core, ch);
        EXPECT_TRUE (std::all_of (l.buf.data(), l.buf.data() + l.mask + 1, [] (TypeParam x) { return x == 0; }))
            << "channel " << ch << " keeps the echo it held";
    }
    c.echoOn = true;
    core->apply (c, false);
    TypeParam outL, outR;
    core->tick (TypeParam (0.5), TypeParam (0.5), outL, outR);
    // line.pos is the slot written last. An input of 0.5 let in at full level would leave far more
    // than 0.01 there on the first tick.
    EXPECT_LT (std::abs (line.buf[static_cast<size_t> (line.pos)]), TypeParam (0.01))
        << "the echo came back with a step";
}

TEST (Core, CombTapsHearTheTankAtTheirDelayWhileTheLateBranchRunsAhead)
{
    for (const int tap : delaysAroundTheGrid)
        for (const int silentBefore : silences)
            for (const int block : blockSizes)
            {
                auto core = sizedCore<double>();
                auto s = bareCombBank();
                s.numCombsA = 1;
                s.combs[0][0].inGain = 1;
                // The right comb is active as well, though silent. Left at a tap of 0 it would
                // keep the late branch from running ahead, and the case under test would not
                // arise.
                for (auto& chan : s.combs)
                    chan[0].tap = tap;
                core->apply (s, false);
                const auto out = leftImpulseResponse (*core, silentBefore, silentBefore + tap + 8, block);
                // The impulse reaches the tank two frames late, then the comb tap's delay.
                const auto heard = static_cast<size_t> (silentBefore + 2 + tap);
                EXPECT_EQ (firstSound (out), heard)
                    << "tap " << tap << ", after " << silentBefore << ", blocks of " << block;
                EXPECT_EQ (out[heard], 1.0);
            }
}

TEST (Core, EarlyTapsHearTheirLineAtTheirDelayWhileTheLateBranchRunsAhead)
{
    for (const int delay : delaysAroundTheGrid)
        for (const int silentBefore : silences)
            for (const int block : blockSizes)
            {
                auto core = sizedCore<double>();
                auto s = bareCombBank(); // silent combs, with taps that let the late branch run ahead
                for (auto& chan : s.combs)
                    for (auto& comb : chan)
                        comb.tap = 3 * grid;
                // The zero-time tap needs the current input and cannot run ahead, while the other
                // may if its delay allows. Having both checks that taps handled at different times
                // still land on the right frames. The combs have no input gain, so the left output
                // is the second tap alone.
                s.numTaps = 2;
                s.taps[0] = { 0, 1, 0, false, { 0.0, 1.0 } }; // a zero-time tap on the silent right input
                s.taps[1] = { 0, 0, delay, false, { 0.5, 0.0 } };
                core->apply (s, false);
                const auto out = leftImpulseResponse (*core, silentBefore, silentBefore + delay + 8, block);
                // Early taps bypass the modulated delay, so the two extra frames of the comb test
                // do not appear here.
                const auto heard = static_cast<size_t> (silentBefore + delay);
                EXPECT_EQ (firstSound (out), heard)
                    << "delay " << delay << ", after " << silentBefore << ", blocks of " << block;
                EXPECT_EQ (out[heard], 0.5);
            }
}

// An output diffuser's length that moves while a low note rings must glide, not step: a stepped
// read in the series all-passes is a click right in the output. The same network with every
// output diffuser's length moved (the first one, swept by its LFO, and the later ones) against
// the same network standing at the new lengths: the largest change from one frame to the next
// after the move stays that of the still network.
TYPED_TEST (CoreTyped, MovedOutputDiffuserLengthsGlideInsteadOfClicking)
{
    using T = TypeParam;
    const auto moved = [] (int firstShift, int laterShift) {
        NetworkSettings s = fullNetwork();
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 8; ++k)
                s.outDelay[ch][k] += k == 0 ? firstShift : laterShift;
        return s;
    };
    const auto largestStep = [] (const NetworkSettings& before, const NetworkSettings& after) {
        auto core = sizedCore<T>();
        core->apply (before, false);
        tesk::EngineInternals::designCutFilters (*core);
        T l = 0, r = 0, last = 0;
        double largest = 0;
        for (int i = 0; i < 12000; ++i)
        {
            // The first 8000 frames let the network settle into the tone. The change lands before
            // frame 8000 is computed, and last still holds frame 7999, so a jump at the very
            // moment of the move is measured.
            if (i == 8000)
                core->apply (after, false);
            // At 220 Hz and a level of 0.25 the input moves by at most about 0.008 per frame, so a
            // click stands out clearly against it.
            const T x = static_cast<T> (0.25 * std::sin (2 * 3.14159265358979 * 220 * i / 44100.0));
            core->tick (x, x, l, r);
            if (i >= 8000)
                largest = std::max (largest, std::abs (double (l) - double (last)));
            last = l;
        }
        return largest;
    };
    const int shifts[][2] = { { 9, 0 }, { 0, 9 }, { -9, -9 } };
    for (const auto& shift : shifts)
    {
        const auto to = moved (shift[0], shift[1]);
        const double moving = largestStep (moved (0, 0), to);
        // Reapplies unchanged settings at the same frame, which gives the step size of the tone
        // itself at the new lengths as the measure for the moving case.
        const double standing = largestStep (to, to);
        EXPECT_LE (moving, 1.5 * standing) << "first moved by " << shift[0] << ", later ones by " << shift[1];
    }
}
