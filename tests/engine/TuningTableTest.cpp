/*
 * Checks the table that tesk::tune() returns against exact values, structural rules and numeric
 * bounds, without playing any audio. The first test walks each room's taps next to the extents
 * written out here; the next two hold the global and the per-room values to limits from literals,
 * tesk::paramInfo and the constants of Core<double>. The last makes the first call to tune() from
 * two threads in a child process. The tests only read the table, so their order doesn't matter.
 */
#include "engine/Engine.h"
#include "engine/TuningTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>

namespace
{
// One row per room type, indexed as the table's rooms are. The values are compared without
// tolerance, so retuning a room's pair or last tap means changing its row too.
struct Extent
{
    // Time of tap 41, the last and latest one.
    double lastTime;
    // A magnitude: tap 0 carries it as it stands, tap 1 negated. It may exceed 1, as 1.06095 does
    // in row 7, so the pair is left out of the gain bounds below.
    double pairGain;
};

// The listed extent and zero-time pair of every room type.
constexpr Extent extents[13] = {
    { 4.72059, 0.605162 }, { 2.50382, 0.698134 }, { 4.29171, 0.799696 }, { 3.6079, 0.983453 },  { 3.42216, 0.608651 },
    { 1.53229, 0.344432 }, { 4.82708, 0.806952 }, { 3.12278, 1.06095 },  { 3.08836, 0.570367 }, { 4.68567, 0.702186 },
    { 3.89955, 0.914267 }, { 3.83585, 0.529367 }, { 1.91074, 0.627601 },
};
} // namespace

TEST (TuningTable, EveryRoomsTapPatternFollowsThePatternRules)
{
    const auto& t = tesk::tune();
    for (int r = 0; r < 13; ++r)
    {
        SCOPED_TRACE (r);
        const auto& room = t.rooms[r];
        // An ASSERT, because the checks below index up to tap 41: another count ends the whole
        // test here.
        ASSERT_EQ (room.tapCount, 42);
        EXPECT_EQ (room.tapTime[0], 0.0);
        EXPECT_EQ (room.tapTime[1], 0.0);
        EXPECT_EQ (room.tapGain[0], extents[r].pairGain);
        EXPECT_EQ (room.tapGain[1], -extents[r].pairGain);
        EXPECT_EQ (room.tapSide[0], -1.0);
        EXPECT_EQ (room.tapSide[1], 1.0);
        EXPECT_EQ (room.tapTime[41], extents[r].lastTime);

        // The sides are counted over all 42 taps, strong and weak only over the 40 after the pair.
        int left = 0, right = 0, strong = 0, weak = 0;
        for (int k = 0; k < 42; ++k)
        {
            if (k >= 2)
            {
                // Taps 0 and 1 share time 0, so the strict rise starts at tap 2, which must
                // therefore lie above 0.
                EXPECT_GT (room.tapTime[k], room.tapTime[k - 1]) << "tap " << k;
                const double g = std::abs (room.tapGain[k]);
                EXPECT_GT (g, 0.0) << "tap " << k;
                EXPECT_LT (g, 1.0) << "tap " << k;
                (g > 0.25 ? strong : weak) += 1;
            }
            EXPECT_TRUE (room.tapSide[k] == -1.0 || room.tapSide[k] == 1.0) << "tap " << k;
            (room.tapSide[k] < 0 ? left : right) += 1;
        }
        EXPECT_EQ (left, 21);
        EXPECT_EQ (right, 21);
        EXPECT_LT (room.tapTime[41], 5.0);
        EXPECT_GE (strong, 2);
        // With 40 taps to share out, this allows at most 13 strong ones: 27 weak against 26
        // passes, 26 against 28 fails.
        EXPECT_GT (weak, 2 * strong) << "a few strong reflections among many weak ones";
    }
}

// The shipped values are what the golden and fidelity tests hear; here they
// are held to what the mapping needs of them: each sits where no clamp or
// floor of the mapping changes it, loops stay stable, and every room deals
// its own network.

TEST (TuningTable, GlobalsSitInsideTheRangesTheMappingAssumes)
{
    const auto& g = tesk::tune().globals;
    const auto& decay = tesk::paramInfo (tesk::Param::decay);
    EXPECT_EQ (g.levelDecayKnots[0], decay.min) << "the level knots span the decay control";
    EXPECT_EQ (g.levelDecayKnots[7], decay.max);
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE (k);
        if (k > 0)
        {
            // Strict, so that no two neighbouring knots coincide and leave a segment of zero
            // width.
            EXPECT_GT (g.levelDecayKnots[k], g.levelDecayKnots[k - 1]);
        }
        EXPECT_GT (g.levelDecayMap[k], 0.0) << "the map serves as knots of the second lookup, in ln x";
        EXPECT_TRUE (std::isfinite (g.levelDecayDb[k]));
        EXPECT_TRUE (std::isfinite (g.decayTrimBase[k]));
        EXPECT_TRUE (std::isfinite (g.decayTrimSize[k]));
    }
    // A NaN fails these bounds as well, since every ordered comparison with it is false.
    EXPECT_GE (g.spreadExponent, 0.1);
    EXPECT_GE (g.widthExponent, 0.1);
    EXPECT_GE (g.echoCurve, 0.001);
    EXPECT_GE (g.tiltNormExponent, 0.0);
    EXPECT_LE (g.tiltNormExponent, 1.0);
    EXPECT_LE (std::abs (g.tiltZero), 0.9);
    EXPECT_LE (std::abs (g.tiltPole), 0.9) << "the tilt's pole inside the unit circle, unclamped";
    EXPECT_LT (std::abs (g.modAllpassCoef), 1.0) << "a stable modulated all-pass";
    EXPECT_GE (g.echoFeedbackScale, 0.0);
    EXPECT_LT (g.echoFeedbackScale, 1.0) << "the echo loop decays at full intensity";
    EXPECT_GE (g.echoDecayCut, 0.0);
    EXPECT_LT (g.echoDecayCut, 1.0) << "full echo shortens the decay, never reverses it";
    EXPECT_GT (g.modCentreMs, 0.0);
    EXPECT_GT (g.zeroTapRightMs, 0.0) << "the zero-time pair's right tap lies after its left";
}

TEST (TuningTable, EveryRoomSitsInsideTheRangesTheMappingAssumes)
{
    using Core = tesk::detail::Core<double>;
    const auto& t = tesk::tune();
    std::set<double> seeds;
    for (int r = 0; r < tesk::numRoomTypes; ++r)
    {
        SCOPED_TRACE (r);
        const auto& R = t.rooms[r];
        // Whole seeds below 1000 survive the integer conversion exactly and keep the
        // rooms' seeds (type × 1000 + seed) apart: every room deals its own network.
        EXPECT_EQ (R.seed, std::floor (R.seed));
        EXPECT_GE (R.seed, 0.0);
        // For example, type 3 with seed 999 gives 3999, just short of the 4000 of type 4 with seed
        // 0; a seed of 1000 would collide.
        EXPECT_LT (R.seed, 1000.0);
        EXPECT_TRUE (seeds.insert (R.seed).second);

        for (double density : { 0.0, 0.5, 1.0 })
        {
            // Halves round away from zero: 4 to 7 at density 0.5 gives 5.5, so 6. The count runs
            // one way between its ends, so densities 0 and 1 already bound it.
            const auto count = [density] (double lo, double hi) { return std::lround (lo + (hi - lo) * density); };
            EXPECT_GE (count (R.combsLo, R.combsHi), 1) << "density " << density;
            EXPECT_LE (count (R.combsLo, R.combsHi), Core::groupBStart) << "density " << density;
            EXPECT_GE (count (R.diffusersLo, R.diffusersHi), 0) << "density " << density;
            EXPECT_LE (count (R.diffusersLo, R.diffusersHi), Core::maxDiffusers) << "density " << density;
            EXPECT_GE (count (R.outDiffusersLo, R.outDiffusersHi), 0) << "density " << density;
            EXPECT_LE (count (R.outDiffusersLo, R.outDiffusersHi), Core::maxOutDiffusers) << "density " << density;
        }

        const auto& size = tesk::paramInfo (tesk::Param::size);
        // Both lengths are linear in metres, so a gap that is positive at size.min and size.max is
        // positive throughout.
        for (double metres : { size.min, 10.0, 30.0, 55.0, size.max })
            EXPECT_GT (R.combMaxMs + R.combMaxPerMetre * metres, R.combMinMs + R.combMinPerMetre * metres)
                << "the comb lengths rise from the shortest to the longest at " << metres << " m";
        EXPECT_GE (R.combJitter, 0.0);
        EXPECT_LT (R.combJitter, 1.0) << "jitter never makes a comb length negative";
        EXPECT_GE (R.farShare, 0.0);
        EXPECT_LE (R.farShare, 1.0);
        EXPECT_GE (R.nearSpanExponent, 0.05);
        EXPECT_LT (std::abs (R.outDiffuserCoef), 1.0) << "stable output all-passes";

        const double eqDb[] = { R.eqDb10_125,  R.eqDb10_250,  R.eqDb10_500, R.eqDb10_1000, R.eqDb10_2000, R.eqDb10_4000,
                                R.eqDb10_8000, R.eqDb30_125,  R.eqDb30_250, R.eqDb30_500,  R.eqDb30_1000, R.eqDb30_2000,
                                R.eqDb30_4000, R.eqDb30_8000, R.eqDb55_125, R.eqDb55_250,  R.eqDb55_500,  R.eqDb55_1000,
                                R.eqDb55_2000, R.eqDb55_4000, R.eqDb55_8000 };
        for (double db : eqDb)
            EXPECT_LE (std::abs (db), 12.0) << "the room equaliser's gains stay inside its clamp";
    }
}

/** Calls tune() on two threads released together; exit code 0 when both saw one complete table. */
[[noreturn]] static void firstUseFromTwoThreads()
{
    // Holds both threads in their loops until each has been created, so that their calls to tune()
    // come close together.
    std::atomic<bool> go { false };
    const tesk::TuningTable* seen[2] = {};
    double pairGain[2] = {};
    const auto use = [&] (int i) {
        while (! go.load())
        {
        }
        seen[i] = &tesk::tune();
        // Read straight after the call, so a table handed out before its last room was filled
        // would show here.
        pairGain[i] = seen[i]->rooms[12].tapGain[1];
    };
    std::thread a (use, 0), b (use, 1);
    go = true;
    // Each thread writes only its own slots; joining both makes those writes visible to the check
    // below.
    a.join();
    b.join();
    const bool ok =
        seen[0] == seen[1] && seen[0] == &tesk::tune() && pairGain[0] == -0.627601 && pairGain[1] == -0.627601;
    std::exit (ok ? 0 : 1);
}

TEST (TuningTable, FirstUseFromTwoThreadsAtOnceGivesOneCompleteTable)
{
    // The "threadsafe" style re-runs the test program for the statement, so the table is
    // still unbuilt there and the two threads really make the first call.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (firstUseFromTwoThreads(), ::testing::ExitedWithCode (0), "");
}
