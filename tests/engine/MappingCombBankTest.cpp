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
    const tesk::detail::Core<float>& core() const { return *engine.coreF; }
};
} // namespace

TEST_F (DefaultEngine, DefaultCombBankHasTheReferenceLengthsTapsAndGains)
{
    const auto& c = core();
    EXPECT_EQ (c.numCombsA, 8);
    EXPECT_EQ (c.numCombsB, 6);
    EXPECT_EQ (c.combs[0][0].delay, 1919);
    EXPECT_EQ (c.combs[0][0].tap, 1440);
    EXPECT_NEAR (c.combs[0][0].inGain, 0.179961, 1e-6);
    EXPECT_EQ (c.combs[1][0].delay, 2466);
    EXPECT_EQ (c.combs[1][0].tap, 2472);
    EXPECT_EQ (c.combs[0][16].delay, 2344);
    EXPECT_EQ (c.combs[0][16].tap, 11043);
    EXPECT_NEAR (c.combs[0][16].inGain, 0.0412851, 1e-7);
}

TEST_F (DefaultEngine, DoubleCoreGetsTheSameBankAsTheFloatCore)
{
    tesk::Engine wide;
    wide.setParameter (tesk::Param::precision, 64);
    wide.prepare (44100, 512);
    ASSERT_TRUE (wide.coreD != nullptr);
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < 22; ++j)
        {
            EXPECT_EQ (wide.coreD->combs[ch][j].delay, core().combs[ch][j].delay);
            EXPECT_EQ (wide.coreD->combs[ch][j].tap, core().combs[ch][j].tap);
            EXPECT_EQ (static_cast<float> (wide.coreD->combs[ch][j].inGain), core().combs[ch][j].inGain);
        }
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
                const auto& c = *e.coreF;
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
    const auto mapped = [] (double spread, double size)
    {
        auto e = std::make_unique<tesk::Engine>();
        e->setParameter (tesk::Param::spread, spread);
        e->setParameter (tesk::Param::size, size);
        e->prepare (44100, 64);
        return e;
    };
    const auto normal = mapped (10, 2), tight = mapped (0, 2);
    int earlier = 0, atZero = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < tight->coreF->numCombsA; ++j)
        {
            EXPECT_GE (tight->coreF->combs[ch][j].tap, 0);
            EXPECT_LE (tight->coreF->combs[ch][j].tap, normal->coreF->combs[ch][j].tap);
            earlier += tight->coreF->combs[ch][j].tap < normal->coreF->combs[ch][j].tap;
            atZero += tight->coreF->combs[ch][j].tap == 0;
        }
    EXPECT_GT (earlier, 0);
    EXPECT_GT (atZero, 0); // at 2 m the pull exceeds the near base of the later-dealt taps
}
