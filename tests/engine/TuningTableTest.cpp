#include "engine/TuningTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
struct Extent
{
    double lastTime;
    double pairGain;
};

// The listed extent and zero-time pair of every room type.
constexpr Extent extents[13] = {
    { 4.72059, 0.605162 }, { 2.50382, 0.698134 }, { 4.29171, 0.799696 }, { 3.6079, 0.983453 },
    { 3.42216, 0.608651 }, { 1.53229, 0.344432 }, { 4.82708, 0.806952 }, { 3.12278, 1.06095 },
    { 3.08836, 0.570367 }, { 4.68567, 0.702186 }, { 3.89955, 0.914267 }, { 3.83585, 0.529367 },
    { 1.91074, 0.627601 },
};
} // namespace

TEST (TuningTable, EveryRoomsTapPatternFollowsThePatternRules)
{
    const auto& t = tesk::tune();
    for (int r = 0; r < 13; ++r)
    {
        SCOPED_TRACE (r);
        const auto& room = t.rooms[r];
        ASSERT_EQ (room.tapCount, 42);
        EXPECT_EQ (room.tapTime[0], 0.0);
        EXPECT_EQ (room.tapTime[1], 0.0);
        EXPECT_EQ (room.tapGain[0], extents[r].pairGain);
        EXPECT_EQ (room.tapGain[1], -extents[r].pairGain);
        EXPECT_EQ (room.tapSide[0], -1.0);
        EXPECT_EQ (room.tapSide[1], 1.0);
        EXPECT_EQ (room.tapTime[41], extents[r].lastTime);

        int left = 0, right = 0, strong = 0, weak = 0;
        for (int k = 0; k < 42; ++k)
        {
            if (k >= 2)
            {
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
        EXPECT_GT (weak, 2 * strong) << "a few strong reflections among many weak ones";
    }
}

TEST (TuningTable, RoomZeroAndGlobalsHoldTheShippedValues)
{
    const auto& t = tesk::tune();
    const auto& g = t.globals;
    EXPECT_EQ (g.levelDecayKnots[0], 0.2);
    EXPECT_EQ (g.levelDecayKnots[7], 40.0);
    EXPECT_EQ (g.levelDecayDb[6], 5.145);
    EXPECT_EQ (g.narrowTrimDb, -0.15);
    EXPECT_EQ (g.echoFeedbackScale, 0.32775);
    EXPECT_EQ (g.wetTrimEco, 1.80075);
    EXPECT_EQ (g.wetTrimUltra, 0.7735);
    EXPECT_EQ (g.midRatioExponent, 1.32675);
    EXPECT_EQ (g.diffusionLevel, 0.43);
    EXPECT_EQ (g.wetTrim, 0.0);
    EXPECT_EQ (g.decayTrimSize[6], 0.0151957);
    EXPECT_EQ (g.tiltNormExponent, 0.4);

    const auto& v = t.rooms[0];
    EXPECT_EQ (v.erBaseMs, 12.4631);
    EXPECT_EQ (v.combsHi, 8.3);
    EXPECT_EQ (v.seed, 1.0);
    EXPECT_EQ (v.eqDb55_8000, 0.356026);
    EXPECT_EQ (v.tapTime[27], 3.2984);
    EXPECT_EQ (v.tapGain[27], -0.437057);
    EXPECT_EQ (v.tapSide[27], 1.0);
    for (int r = 0; r < 13; ++r)
        EXPECT_EQ (t.rooms[r].seed, r + 1.0);
    EXPECT_EQ (t.rooms[12].eqDb55_250, -2.16714);
    EXPECT_EQ (t.rooms[7].farShare, 0.00898315);
}

/** Calls tune() on two threads released together; exit code 0 when both saw one complete table. */
[[noreturn]] static void firstUseFromTwoThreads()
{
    std::atomic<bool> go { false };
    const tesk::TuningTable* seen[2] = {};
    double pairGain[2] = {};
    const auto use = [&] (int i)
    {
        while (! go.load())
        {
        }
        seen[i] = &tesk::tune();
        pairGain[i] = seen[i]->rooms[12].tapGain[1];
    };
    std::thread a (use, 0), b (use, 1);
    go = true;
    a.join();
    b.join();
    const bool ok = seen[0] == seen[1] && seen[0] == &tesk::tune() && pairGain[0] == -0.627601 && pairGain[1] == -0.627601;
    std::exit (ok ? 0 : 1);
}

TEST (TuningTable, FirstUseFromTwoThreadsAtOnceGivesOneCompleteTable)
{
    // The "threadsafe" style re-runs the test program for the statement, so the table is
    // still unbuilt there and the two threads really make the first call.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (firstUseFromTwoThreads(), ::testing::ExitedWithCode (0), "");
}
