// The comb bank the mapping deals out: its golden values at the defaults,
// and the rules that hold in every room (see GoldenValues.h for regenerating).

#include "GoldenValues.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
/** An engine at its defaults, prepared for 44100 Hz (Studio 44k: the core runs at 44100). */
struct DefaultEngine : ::testing::Test
{
    tesk::Engine engine;
    void SetUp() override { engine.prepare (44100, 512); }
    const tesk::NetworkSettings& settings() const { return engine.settings(); }
};

using golden::exact;

// The reference bank at the defaults (room 0, size 40 m, density 80 %,
// diffusion 70 %, decay 1.8 s, 32-bit core) at 44100 Hz. Source: the design's
// reference values, rounded as it gives them; this test has held the engine
// to them since commit eae0a3b (the first complete mapping pass), and a
// regeneration at commits 934ac10 and ff8b45f (Release, GCC 12.2, x86-64)
// gave the same counts, delays and taps and input gains of 0.1799609 and
// 0.04128506. Delays and taps are exact; the float input gains are held to
// their printed digits.
const golden::Row defaultBank[] = {
    TESK_GOLDEN (engine.settings().numCombsA, 8, exact),
    TESK_GOLDEN (engine.settings().numCombsB, 6, exact),
    TESK_GOLDEN (engine.settings().combs[0][0].delay, 1919, exact),
    TESK_GOLDEN (engine.settings().combs[0][0].tap, 1440, exact),
    TESK_GOLDEN (engine.settings().combs[0][0].inGain, 0.179961, 1e-6),
    TESK_GOLDEN (engine.settings().combs[1][0].delay, 2466, exact),
    TESK_GOLDEN (engine.settings().combs[1][0].tap, 2472, exact),
    TESK_GOLDEN (engine.settings().combs[0][16].delay, 2344, exact),
    TESK_GOLDEN (engine.settings().combs[0][16].tap, 11043, exact),
    TESK_GOLDEN (engine.settings().combs[0][16].inGain, 0.0412851, 1e-7),
};
} // namespace

TEST_F (DefaultEngine, DefaultCombBankHasTheReferenceLengthsTapsAndGains)
{
    golden::expectGolden (engine, defaultBank);
}

TEST_F (DefaultEngine, DoubleCoreGetsTheSameBankAsTheFloatCore)
{
    tesk::Engine wide;
    wide.setParameter (tesk::Param::precision, 64);
    wide.prepare (44100, 512);
    EXPECT_EQ (wide.settings(), settings()); // the mapping runs in double for both, each network rounds
}

TEST (CombBank, GroupALengthsAreDistinctPerChannelInEveryRoomAndRate)
{
    for (int quality = 0; quality <= 2; ++quality)
        for (int type = 0; type < 13; ++type)
            for (double density : { 0.0, 80.0, 100.0 })
            {
                tesk::Engine e;
                e.setParameter (tesk::Param::type, type);
                e.setParameter (tesk::Param::quality, quality);
                e.setParameter (tesk::Param::density, density);
                e.setParameter (tesk::Param::size, 2); // short loops: jitter and rounding collide most here
                e.prepare (48000, 64);
                const auto& c = e.settings();
                for (int ch = 0; ch < 2; ++ch)
                {
                    std::set<int> seen;
                    for (int j = 0; j < c.numCombsA; ++j)
                        EXPECT_TRUE (seen.insert (c.combs[ch][j].delay).second)
                            << "type " << type << " quality " << quality << " ch " << ch << " comb " << j;
                }
            }
}

TEST (CombBank, SpreadBelowTenPercentPullsTapsEarlierButNeverBelowZero)
{
    const auto mapped = [] (double spread, double size) {
        auto e = std::make_unique<tesk::Engine>();
        e->setParameter (tesk::Param::spread, spread);
        e->setParameter (tesk::Param::size, size);
        e->prepare (44100, 64);
        return e;
    };
    const auto normal = mapped (10, 2), tight = mapped (0, 2);
    int earlier = 0, atZero = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < tight->settings().numCombsA; ++j)
        {
            EXPECT_GE (tight->settings().combs[ch][j].tap, 0);
            EXPECT_LE (tight->settings().combs[ch][j].tap, normal->settings().combs[ch][j].tap);
            earlier += tight->settings().combs[ch][j].tap < normal->settings().combs[ch][j].tap;
            atZero += tight->settings().combs[ch][j].tap == 0;
        }
    EXPECT_GT (earlier, 0);
    EXPECT_GT (atZero, 0); // at 2 m the pull exceeds the near base of the later-dealt taps
}
