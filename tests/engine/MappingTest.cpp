/*
 * Checks what the engine's mapping derives from its parameters: decay times, tilt, width, early
 * taps, cut targets and the random dealing of combs. The mapping cases build on Mapped, which
 * applies edits before prepare, and compare the resulting settings with golden rows or with a
 * formula worked out in the test. Where a parameter changes after prepare, EngineInternals::mapNow
 * runs another pass by hand, and its flag decides whether the core's cut filters snap to the new
 * targets. The last tests drive RoomRandom directly by writing its state.
 */
#include "GoldenValues.h"
#include "engine/Engine.h"
#include "engine/MappingMath.h"
#include "support/EngineInternals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace
{
using tesk::Param;

/** A 64-bit engine prepared at 44100 Hz (the core runs at 44100), after optional parameter edits. */
struct Mapped
{
    tesk::Engine engine;

    // The edit runs before prepare, so the first mapping already sees it. It also runs after the
    // precision is set: an edit that changed the precision would break core(), which asks for the
    // double network.
    template <typename Edit> explicit Mapped (Edit edit)
    {
        engine.setParameter (Param::precision, 64);
        edit (engine);
        engine.prepare (44100, 512);
    }
    Mapped() : Mapped ([] (tesk::Engine&) {}) {}

    const tesk::NetworkSettings& settings() const { return engine.settings(); }
    const tesk::detail::Core<double>& core() const { return tesk::EngineInternals::network<double> (engine); }
};

const double pi = 3.14159265358979323846;

using golden::exact;

// Golden values of a 64-bit engine at the defaults (room 0, size 40 m, decay
// 1.8 s, all ratios 1, the shipped tilt constants) at 44100 Hz. Source: the
// design's reference values, rounded as it gives them (hence the
// tolerances); these tests have held the engine to them since commit 6b04f4a
// (the first mapping tests), and a regeneration at commits 934ac10 and
// ff8b45f (Release, GCC 12.2, x86-64) printed 1.83665, 1.152959, -0.06917757
// and -0.16.
const golden::Row defaultDecay[] = {
    TESK_GOLDEN (engine.settings().decay.effective, 1.8367, 5e-5),
};

const golden::Row defaultTilt[] = {
    TESK_GOLDEN (engine.settings().tiltCoef[0], 1.15296, 5e-6),
    TESK_GOLDEN (engine.settings().tiltCoef[1], -0.0691776, 5e-8),
    TESK_GOLDEN (engine.settings().tiltCoef[2], -0.16, exact),
};
} // namespace

TEST (MappingDecay, DefaultsGiveTheCorrectedDecayInAllThreeBands)
{
    Mapped m;
    golden::expectGolden (m.engine, defaultDecay);
    // With all ratios at 1 each band's factor is 1, so the bands equal the effective decay bit for
    // bit and need no tolerance.
    EXPECT_EQ (m.engine.settings().decay.low, m.engine.settings().decay.effective);
    EXPECT_EQ (m.engine.settings().decay.mid, m.engine.settings().decay.effective);
    EXPECT_EQ (m.engine.settings().decay.high, m.engine.settings().decay.effective);
}

TEST (MappingDecay, LongDecayIsUncorrectedAndFullEchoShortensItByNearlyEightPercent)
{
    Mapped m ([] (tesk::Engine& e) {
        e.setParameter (Param::decay, 6);
        e.setParameter (Param::echoInt, 100);
    });
    // The factor is 1 - 0.08 * (1 - e^-10) = 0.9200036, which takes 6 s to about 5.52002 s. The
    // tight tolerance leaves no room for any further correction at this length.
    EXPECT_NEAR (m.engine.settings().decay.effective, 6 * (1 - 0.08 * (1 - std::exp (-10.0))), 1e-12);
    EXPECT_TRUE (m.settings().echoOn);

    // Echo intensity keeps its default, so the echo is off, yet its delay and gain are still
    // mapped: 0.1 s at 44100 Hz is 4410 frames. The gain makes the repeats fall 60 dB in the mid
    // decay time; for a mid decay of 1.84 s that is 10^(-0.3 / 1.84), about 0.69.
    Mapped off ([] (tesk::Engine& e) { e.setParameter (Param::echoSize, 100); });
    EXPECT_FALSE (off.settings().echoOn);
    EXPECT_EQ (off.settings().echoDelay, 4410);
    EXPECT_NEAR (off.settings().echoGain[1], std::pow (10.0, -3 * 0.1 / off.engine.settings().decay.mid), 1e-12);
}

TEST (MappingDecay, LowAndHighRatiosActRelativeToTheMidRatio)
{
    Mapped m ([] (tesk::Engine& e) {
        e.setParameter (Param::ratioLo, 2);
        e.setParameter (Param::ratioMid, 0.5);
        e.setParameter (Param::ratioHi, 0.25);
    });
    // The mid ratio acts through a power, 0.5^1.32675 = about 0.399. The outer bands then scale
    // mid linearly by their ratio over the mid ratio: 2 / 0.5 = 4 for low and 0.25 / 0.5 = 0.5 for
    // high.
    const double mid = m.engine.settings().decay.effective * std::pow (0.5, 1.32675);
    EXPECT_NEAR (m.engine.settings().decay.mid, mid, 1e-12);
    EXPECT_NEAR (m.engine.settings().decay.low, 4 * mid, 1e-12);
    EXPECT_NEAR (m.engine.settings().decay.high, 0.5 * mid, 1e-12);
}

TEST (MappingHelpers, LookupAndSizeCurveFollowTheirKnots)
{
    const double knots[8] = { 0.2, 0.3, 0.8, 1.8, 2, 4, 10, 40 };
    const double values[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    // Outside the knots the lookup holds the end values instead of extrapolating.
    EXPECT_EQ (tesk::lookupDecay (0.1, knots, values), 0);
    EXPECT_EQ (tesk::lookupDecay (50, knots, values), 7);
    EXPECT_NEAR (tesk::lookupDecay (std::sqrt (2 * 4.0), knots, values), 4.5, 1e-12); // half way in ln x
    // Non-increasing knots: the first segment whose upper knot is not below x.
    const double bent[8] = { 0.486, 0.365332, 0.75449, 1.82, 2, 4.2312, 10.578, 40 };
    // 0.4 lies above the second knot, 0.365332, but the comparison with the first knot, 0.486,
    // comes first and decides.
    EXPECT_EQ (tesk::lookupDecay (0.4, bent, values), 0); // below the first knot
    // The first upper knot not below 0.6 is 0.75449, so the segment starts at 0.365332 with value
    // 1 and the result is about 1.684.
    EXPECT_NEAR (tesk::lookupDecay (0.6, bent, values), 1 + std::log (0.6 / 0.365332) / std::log (0.75449 / 0.365332),
                 1e-12);

    // The three values sit at 10, 30 and 55 m, so 20 m is half way between 1 and 2.
    EXPECT_EQ (tesk::sizeCurve (30, 1, 2, 4), 2);
    EXPECT_EQ (tesk::sizeCurve (20, 1, 2, 4), 1.5);
    // The slope from 10 to 30 m is 0.05 per metre; half of it over 10 m gives 1 - 0.25 = 0.75.
    // Above 55 m the slope of 0.08 is halved to 0.04, and 5 m more give 4 + 0.2.
    EXPECT_EQ (tesk::sizeCurve (0, 1, 2, 4), 0.75); // half the end slope below 10 m
    EXPECT_EQ (tesk::sizeCurve (60, 1, 2, 4), 4.2); // and beyond 55 m
}

TEST (MappingTilt, ShippedConstantsGiveTheReferenceCoefficients)
{
    Mapped m;
    EXPECT_TRUE (m.settings().tiltOn);
    golden::expectGolden (m.engine, defaultTilt);
}

TEST (MappingWidth, OneHundredSixtyDegreesKeepsTheChannelsApartAndZeroMergesThem)
{
    Mapped wide;
    // 1/9 is the share of 180 degrees left at 160. The power shrinks the angle to about 4.2e-7
    // rad, so its cosine is 1 and its sine is the angle itself, both well within 1e-12.
    const double angle = std::pow (1.0 / 9, 6.5725) * pi / 4;
    EXPECT_NEAR (wide.settings().widthMain, 1.0, 1e-12);
    EXPECT_NEAR (wide.settings().widthCross, angle, 1e-12);
    EXPECT_NEAR (wide.settings().earlyCross, angle, 1e-12);

    Mapped mono ([] (tesk::Engine& e) { e.setParameter (Param::width, 0); });
    // At zero width main and cross are equal, which makes both channels the same. The late pair
    // carries an extra -0.15 dB (about 0.695), while the early gain is the plain cos 45 degrees
    // (about 0.707).
    const double merged = std::pow (10.0, -0.15 / 20) * std::cos (pi / 4);
    EXPECT_NEAR (mono.settings().widthMain, merged, 1e-12);
    EXPECT_NEAR (mono.settings().widthCross, merged, 1e-12);
    EXPECT_NEAR (mono.settings().earlyMain, std::cos (pi / 4), 1e-12);
}

TEST (MappingEarlyTaps, ZeroTimePairReadsTheMonoInputAtZeroAndTheRightOffset)
{
    for (int type = 0; type < 13; ++type)
    {
        Mapped m ([type] (tesk::Engine& e) { e.setParameter (Param::type, type); });
        const auto& c = m.settings();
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
            // Starting at tap 2, this also compares with tap 1, so no later tap may come before
            // frame 56.
            EXPECT_GE (c.taps[k].delay, c.taps[k - 1].delay);
        }
    }
}

TEST (MappingCutTargets, RangeEndsSwitchTheCutsOffAndOn)
{
    Mapped off ([] (tesk::Engine& e) {
        e.setParameter (Param::loCut, 20);
        e.setParameter (Param::hiCut, 20000);
    });
    // A mix of 0 switches a cut off, but its log frequency is still mapped, so the target stays
    // valid while the cut is off.
    EXPECT_EQ (off.settings().loCutMix, 0);
    EXPECT_EQ (off.settings().hiCutMix, 0);
    EXPECT_EQ (off.settings().loCutLog, std::log (20.0));
    EXPECT_EQ (off.settings().hiCutLog, std::log (20000.0));

    Mapped on ([] (tesk::Engine& e) {
        e.setParameter (Param::loCut, 10000);
        e.setParameter (Param::hiCut, 200);
    });
    EXPECT_EQ (on.settings().loCutMix, 1);
    EXPECT_EQ (on.settings().hiCutMix, 1);
    EXPECT_EQ (on.settings().loCutLog, std::log (10000.0));
    EXPECT_EQ (on.settings().hiCutLog, std::log (200.0));
    EXPECT_EQ (tesk::EngineInternals::cut (on.core()).loCutLog, on.settings().loCutLog); // snapped by the re-allocation
    EXPECT_EQ (tesk::EngineInternals::cut (on.core()).hiCutMix, 1);
}

TEST (MappingCutTargets, UnsnappedPassOnlyMovesTheTargets)
{
    Mapped m;
    m.engine.setParameter (Param::loCut, 500);
    // Passing false leaves the core's filters where prepare snapped them, at 20 Hz and mix 0; only
    // the settings, the targets, move.
    tesk::EngineInternals::mapNow (m.engine, false);
    EXPECT_EQ (m.settings().loCutLog, std::log (500.0));
    EXPECT_EQ (m.settings().loCutMix, 1);
    EXPECT_EQ (tesk::EngineInternals::cut (m.core()).loCutLog, std::log (20.0));
    EXPECT_EQ (tesk::EngineInternals::cut (m.core()).loCutMix, 0);
}

TEST (MappingRandom, TwoPassesGiveTheSameNetworkAndOnlyTheTypeMovesTheSeed)
{
    Mapped m;
    const tesk::NetworkSettings before = m.settings();
    m.engine.setParameter (Param::diffusion, 30); // touches levels, not the random sequence
    tesk::EngineInternals::mapNow (m.engine, false);
    const tesk::NetworkSettings lessDiffuse = m.settings();
    EXPECT_NE (lessDiffuse, before);
    // 22 slots reach past group A to the end of group B, whose six combs start at slot 16.
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < 22; ++j)
        {
            EXPECT_EQ (lessDiffuse.combs[ch][j].delay, before.combs[ch][j].delay);
            EXPECT_EQ (lessDiffuse.combs[ch][j].tap, before.combs[ch][j].tap);
        }
    m.engine.setParameter (Param::diffusion, 70);
    tesk::EngineInternals::mapNow (m.engine, false);
    // Comparing the whole settings shows that a pass depends on the parameters alone: neither the
    // generator's position nor a value from the pass before may carry over.
    EXPECT_EQ (m.settings(), before);

    // A "type" beyond the last room selects room 12 but seeds differently.
    Mapped last ([] (tesk::Engine& e) { e.setParameter (Param::type, 12); });
    tesk::Engine beyond;
    beyond.setParameter (Param::precision, 64);
    beyond.prepare (44100, 512);
    tesk::EngineInternals::storeUnconverted (beyond, Param::type, 13); // setParameter clamps: no owner reaches it
    tesk::EngineInternals::mapNow (beyond, true);
    EXPECT_EQ (beyond.settings().type, 13);
    int sameLengths = 0;
    for (int j = 0; j < last.settings().numCombsA; ++j)
        sameLengths += beyond.settings().combs[0][j].delay == last.settings().combs[0][j].delay;
    // Single lengths may coincide under two seeds, so one difference is enough. The comb count and
    // the tap delays come from the shared room and must match.
    EXPECT_LT (sameLengths, last.settings().numCombsA);
    EXPECT_EQ (beyond.settings().numCombsA, last.settings().numCombsA);
    for (int k = 0; k < 42; ++k)
        EXPECT_EQ (beyond.settings().taps[k].delay, last.settings().taps[k].delay);
}

// The generator's exact output is pinned by the golden comb bank (its lengths
// and taps are drawn from it); these tests hold the properties the dealing
// needs: a state reproduces its sequence, uniform draws cover [0, 1) evenly
// and independently, and the shuffles' draws reach every slot.

namespace
{
/** n uniform draws from a generator started at state. */
std::vector<double> uniformDraws (std::uint64_t state, int n)
{
    tesk::RoomRandom r;
    // Writing x directly bypasses the seeding, so the caller must pass a nonzero state.
    r.x = state;
    std::vector<double> u ((size_t) n);
    for (auto& v : u)
        v = r.uniform();
    return u;
}
} // namespace

TEST (MappingRandom, AStateReproducesItsSequenceAndNeighbouringStatesDiverge)
{
    const std::uint64_t states[] = { 1, 2, 3, 0x8000000000000000ULL, 0x1234567ULL };
    std::set<std::uint64_t> firstOutputs;
    for (const auto state : states)
    {
        tesk::RoomRandom a, b;
        a.x = b.x = state;
        std::vector<std::uint64_t> sequence;
        for (int i = 0; i < 1000; ++i)
        {
            sequence.push_back (a.next());
            ASSERT_EQ (b.next(), sequence.back()) << "state " << state << ", draw " << i;
        }
        EXPECT_TRUE (firstOutputs.insert (sequence[0]).second) << "state " << state;
        // A set drops duplicates, so the sizes match only if all 1000 outputs differ.
        EXPECT_EQ (std::set<std::uint64_t> (sequence.begin(), sequence.end()).size(), sequence.size())
            << "a repeated output within 1000 draws from state " << state;
    }

    const auto one = uniformDraws (1, 1000), two = uniformDraws (2, 1000);
    int same = 0;
    for (size_t i = 0; i < one.size(); ++i)
        same += one[i] == two[i];
    EXPECT_EQ (same, 0);
}

TEST (MappingRandom, TheStateNeverReachesZeroWhichWouldHoldItForever)
{
    tesk::RoomRandom stuck;
    stuck.x = 0; // why seeding replaces a zero state
    EXPECT_EQ (stuck.next(), 0u);
    EXPECT_EQ (stuck.x, 0u);

    tesk::RoomRandom r;
    r.x = 1;
    for (int i = 0; i < 1000000; ++i)
    {
        r.next();
        // ASSERT ends the test at the first bad draw instead of reporting up to a million
        // failures.
        ASSERT_NE (r.x, 0u) << "draw " << i;
        ASSERT_NE (r.x, 1u) << "the sequence came back to its start after " << i + 1 << " draws";
    }
}

TEST (MappingRandom, UniformDrawsCoverTheUnitIntervalEvenlyAndIndependently)
{
    constexpr int n = 100000, bins = 10;
    for (const std::uint64_t state : { 1ULL, 0x9E3779B97F4A7C15ULL })
    {
        SCOPED_TRACE (state);
        const auto u = uniformDraws (state, n);
        int count[bins] = {};
        double sum = 0, lagProduct = 0, sumSquares = 0;
        for (size_t i = 0; i < u.size(); ++i)
        {
            ASSERT_GE (u[i], 0.0);
            // Also guards the index below: a draw of exactly 1.0 would count in bin 10, past the
            // end of the array.
            ASSERT_LT (u[i], 1.0);
            ++count[(int) (u[i] * bins)];
            sum += u[i];
            sumSquares += u[i] * u[i];
            if (i > 0)
                lagProduct += (u[i] - 0.5) * (u[i - 1] - 0.5);
        }
        for (int b = 0; b < bins; ++b)
            EXPECT_NEAR (count[b], n / bins, 0.05 * n / bins) << "bin " << b; // 5 standard deviations
        // A uniform draw has mean 1/2 and mean square 1/3; 0.005 is a little over 5 standard
        // errors for both at 100000 draws.
        EXPECT_NEAR (sum / n, 0.5, 0.005);
        EXPECT_NEAR (sumSquares / n, 1.0 / 3, 0.005);
        // The variance of a uniform draw is 1/12, so multiplying by 12 turns the mean product into
        // a correlation.
        EXPECT_NEAR (lagProduct / (n - 1) * 12, 0.0, 0.02); // correlation of neighbouring draws
    }
}

TEST (MappingRandom, ShuffleDrawsReachEverySlotOfEveryBankSize)
{
    // The comb shuffles swap slot i with next() % (i + 1), for banks of up to 16 combs.
    tesk::RoomRandom r;
    r.x = 12345;
    for (std::uint64_t span = 2; span <= 16; ++span)
    {
        std::vector<int> hits ((size_t) span);
        // Draws grow with the span so that each slot expects 2000 hits. The standard deviation
        // stays below 45, which puts the tolerance of 250 beyond 5 of them.
        const int draws = 2000 * (int) span;
        for (int i = 0; i < draws; ++i)
            ++hits[(size_t) (r.next() % span)];
        for (std::uint64_t slot = 0; slot < span; ++slot)
            EXPECT_NEAR (hits[(size_t) slot], 2000, 250) << "slot " << slot << " of " << span;
    }
}
