#include "engine/Engine.h"
#include "engine/MappingMath.h"
#include "support/EngineInternals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tesk::Param;

/** A 64-bit engine prepared at 44100 Hz (the core runs at 44100), after optional parameter edits. */
struct Mapped
{
    tesk::Engine engine;

    template <typename Edit>
    explicit Mapped (Edit edit)
    {
        engine.setParameter (Param::precision, 64);
        edit (engine);
        engine.prepare (44100, 512);
    }
    Mapped() : Mapped ([] (tesk::Engine&) {}) {}

    const tesk::detail::Core<double>& core() const { return *engine.coreD; }
};

const double pi = 3.14159265358979323846;
} // namespace

TEST (MappingDecay, DefaultsGiveTheCorrectedDecayInAllThreeBands)
{
    Mapped m;
    EXPECT_NEAR (m.engine.effectiveDecay, 1.8367, 5e-5);
    EXPECT_EQ (m.engine.decayLow, m.engine.effectiveDecay);
    EXPECT_EQ (m.engine.decayMid, m.engine.effectiveDecay);
    EXPECT_EQ (m.engine.decayHigh, m.engine.effectiveDecay);
}

TEST (MappingDecay, LongDecayIsUncorrectedAndFullEchoShortensItByNearlyEightPercent)
{
    Mapped m ([] (tesk::Engine& e) { e.setParameter (Param::decay, 6); e.setParameter (Param::echoInt, 100); });
    EXPECT_NEAR (m.engine.effectiveDecay, 6 * (1 - 0.08 * (1 - std::exp (-10.0))), 1e-12);
    EXPECT_TRUE (m.core().echoOn);

    Mapped off ([] (tesk::Engine& e) { e.setParameter (Param::echoSize, 100); });
    EXPECT_FALSE (off.core().echoOn);
    EXPECT_EQ (off.core().echoDelay, 4410);
    EXPECT_NEAR (off.core().echoGain[1], std::pow (10.0, -3 * 0.1 / off.engine.decayMid), 1e-12);
}

TEST (MappingDecay, LowAndHighRatiosActRelativeToTheMidRatio)
{
    Mapped m ([] (tesk::Engine& e) { e.setParameter (Param::ratioLo, 2); e.setParameter (Param::ratioMid, 0.5); e.setParameter (Param::ratioHi, 0.25); });
    const double mid = m.engine.effectiveDecay * std::pow (0.5, 1.32675);
    EXPECT_NEAR (m.engine.decayMid, mid, 1e-12);
    EXPECT_NEAR (m.engine.decayLow, 4 * mid, 1e-12);
    EXPECT_NEAR (m.engine.decayHigh, 0.5 * mid, 1e-12);
}

TEST (MappingHelpers, LookupAndSizeCurveFollowTheirKnots)
{
    const double knots[8] = { 0.2, 0.3, 0.8, 1.8, 2, 4, 10, 40 };
    const double values[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_EQ (tesk::lookupDecay (0.1, knots, values), 0);
    EXPECT_EQ (tesk::lookupDecay (50, knots, values), 7);
    EXPECT_NEAR (tesk::lookupDecay (std::sqrt (2 * 4.0), knots, values), 4.5, 1e-12); // half way in ln x
    // Non-increasing knots: the first segment whose upper knot is not below x.
    const double bent[8] = { 0.486, 0.365332, 0.75449, 1.82, 2, 4.2312, 10.578, 40 };
    EXPECT_EQ (tesk::lookupDecay (0.4, bent, values), 0); // below the first knot
    EXPECT_NEAR (tesk::lookupDecay (0.6, bent, values), 1 + std::log (0.6 / 0.365332) / std::log (0.75449 / 0.365332), 1e-12);

    EXPECT_EQ (tesk::sizeCurve (30, 1, 2, 4), 2);
    EXPECT_EQ (tesk::sizeCurve (20, 1, 2, 4), 1.5);
    EXPECT_EQ (tesk::sizeCurve (0, 1, 2, 4), 0.75);    // half the end slope below 10 m
    EXPECT_EQ (tesk::sizeCurve (60, 1, 2, 4), 4.2);    // and beyond 55 m
}

TEST (MappingTilt, ShippedConstantsGiveTheReferenceCoefficients)
{
    Mapped m;
    EXPECT_TRUE (m.core().tiltOn);
    EXPECT_NEAR (m.core().tiltCoef[0], 1.15296, 5e-6);
    EXPECT_NEAR (m.core().tiltCoef[1], -0.0691776, 5e-8);
    EXPECT_EQ (m.core().tiltCoef[2], -0.16);
}

TEST (MappingWidth, OneHundredSixtyDegreesKeepsTheChannelsApartAndZeroMergesThem)
{
    Mapped wide;
    const double angle = std::pow (1.0 / 9, 6.5725) * pi / 4;
    EXPECT_NEAR (wide.core().widthMain, 1.0, 1e-12);
    EXPECT_NEAR (wide.core().widthCross, angle, 1e-12);
    EXPECT_NEAR (wide.core().earlyCross, angle, 1e-12);

    Mapped mono ([] (tesk::Engine& e) { e.setParameter (Param::width, 0); });
    const double merged = std::pow (10.0, -0.15 / 20) * std::cos (pi / 4);
    EXPECT_NEAR (mono.core().widthMain, merged, 1e-12);
    EXPECT_NEAR (mono.core().widthCross, merged, 1e-12);
    EXPECT_NEAR (mono.core().earlyMain, std::cos (pi / 4), 1e-12);
}

TEST (MappingEarlyTaps, ZeroTimePairReadsTheMonoInputAtZeroAndTheRightOffset)
{
    for (int type = 0; type < 13; ++type)
    {
        Mapped m ([type] (tesk::Engine& e) { e.setParameter (Param::type, type); });
        const auto& c = m.core();
        ASSERT_EQ (c.numTaps, 42);
        EXPECT_EQ (c.taps[0].delay, 0);
        EXPECT_EQ (c.taps[1].delay, 56); // 1.275 ms at 44100 Hz
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ (c.taps[k].stage, 0);
            EXPECT_TRUE (c.taps[k].mono);
        }
        for (int k = 2; k < 42; ++k)
        {
            EXPECT_FALSE (c.taps[k].mono);
            EXPECT_LE (c.taps[k].stage, c.numDiffusers);
            EXPECT_GE (c.taps[k].delay, c.taps[k - 1].delay);
        }
    }
}

TEST (MappingCutTargets, RangeEndsSwitchTheCutsOffAndOn)
{
    Mapped off ([] (tesk::Engine& e) { e.setParameter (Param::loCut, 20); e.setParameter (Param::hiCut, 20000); });
    EXPECT_EQ (off.core().cut.loCutMixTarget, 0);
    EXPECT_EQ (off.core().cut.hiCutMixTarget, 0);
    EXPECT_EQ (off.core().cut.loCutLogTarget, std::log (20.0));
    EXPECT_EQ (off.core().cut.hiCutLogTarget, std::log (20000.0));

    Mapped on ([] (tesk::Engine& e) { e.setParameter (Param::loCut, 10000); e.setParameter (Param::hiCut, 200); });
    EXPECT_EQ (on.core().cut.loCutMixTarget, 1);
    EXPECT_EQ (on.core().cut.hiCutMixTarget, 1);
    EXPECT_EQ (on.core().cut.loCutLogTarget, std::log (10000.0));
    EXPECT_EQ (on.core().cut.hiCutLogTarget, std::log (200.0));
    EXPECT_EQ (on.core().cut.loCutLog, on.core().cut.loCutLogTarget); // snapped by the re-allocation
    EXPECT_EQ (on.core().cut.hiCutMix, 1);
}

TEST (MappingCutTargets, UnsnappedPassOnlyMovesTheTargets)
{
    Mapped m;
    m.engine.setParameter (Param::loCut, 500);
    m.engine.applyParams (false);
    EXPECT_EQ (m.core().cut.loCutLogTarget, std::log (500.0));
    EXPECT_EQ (m.core().cut.loCutMixTarget, 1);
    EXPECT_EQ (m.core().cut.loCutLog, std::log (20.0));
    EXPECT_EQ (m.core().cut.loCutMix, 0);
}

TEST (MappingRandom, TwoPassesGiveTheSameNetworkAndOnlyTheTypeMovesTheSeed)
{
    Mapped m;
    const auto before = *m.engine.coreD;
    m.engine.setParameter (Param::diffusion, 30); // touches levels, not the random sequence
    m.engine.applyParams (false);
    m.engine.setParameter (Param::diffusion, 70);
    m.engine.applyParams (false);
    const auto& after = m.core();
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int j = 0; j < 22; ++j)
        {
            EXPECT_EQ (after.combs[ch][j].delay, before.combs[ch][j].delay);
            EXPECT_EQ (after.combs[ch][j].tap, before.combs[ch][j].tap);
            EXPECT_EQ (after.combs[ch][j].inGain, before.combs[ch][j].inGain);
        }
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (after.outDelay[ch][k], before.outDelay[ch][k]);
    }
    for (int k = 0; k < 42; ++k)
        EXPECT_EQ (after.taps[k].gain[0], before.taps[k].gain[0]);

    // A "type" beyond the last room selects room 12 but seeds differently.
    Mapped last ([] (tesk::Engine& e) { e.setParameter (Param::type, 12); });
    tesk::Engine beyond;
    beyond.setParameter (Param::precision, 64);
    beyond.prepare (44100, 512);
    tesk::EngineInternals::storeUnconverted (beyond, Param::type, 13); // setParameter clamps: no owner reaches it
    beyond.applyParams (true);
    EXPECT_EQ (beyond.mappedType, 13);
    int sameLengths = 0;
    for (int j = 0; j < last.core().numCombsA; ++j)
        sameLengths += beyond.coreD->combs[0][j].delay == last.core().combs[0][j].delay;
    EXPECT_LT (sameLengths, last.core().numCombsA);
    EXPECT_EQ (beyond.coreD->numCombsA, last.core().numCombsA);
    for (int k = 0; k < 42; ++k)
        EXPECT_EQ (beyond.coreD->taps[k].delay, last.core().taps[k].delay);
}

TEST (MappingRandom, XorshiftStarSequenceMatchesItsDefinition)
{
    tesk::RoomRandom r;
    r.x = 1;
    // x = 1: x ^= x >> 12 -> 1; x ^= x << 25 -> 0x2000001; x ^= x >> 27 -> 0x2000001.
    EXPECT_EQ (r.next(), 0x2000001ULL * 0x2545F4914F6CDD1DULL);
    const double u = r.uniform();
    EXPECT_GE (u, 0.0);
    EXPECT_LT (u, 1.0);
}
