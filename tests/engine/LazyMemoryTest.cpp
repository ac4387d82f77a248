// The engine's audio memory comes as zero pages mapped on first touch, and a reset writes only
// what has run since the last one: an idle engine stays without resident memory, while a reset
// after playing still leaves every line silent.

#include "engine/Core.h"
#include "engine/Resampler.h"
#include "engine/ZeroedBuffer.h"
#include "support/EachPrecision.h"
#include "support/EngineInternals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>

using tesk::EngineInternals;
using tesk::NetworkSettings;
using tesk::detail::Core;
using tesk::detail::ZeroedBuffer;

namespace
{
template <typename T> using LazyCore = EachPrecision<T>;
// Each LazyCore test runs once for every sample type in Precisions.
TYPED_TEST_SUITE (LazyCore, Precisions);

/** Calls f on every line and comb loop buffer of both channels of the core. */
template <typename T, typename F> void forEachBuffer (const Core<T>& core, F&& f)
{
    // Both the memory count and the silence check rest on this walk, so a buffer that is not
    // visited here escapes both. Combs are plain buffers, while the other lines hold theirs in
    // buf.
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto lines = EngineInternals::lines (core, ch);
        f (lines.predelay.buf);
        f (lines.mod.buf);
        f (lines.echo.buf);
        f (lines.tank.buf);
        for (int k = 0; k < Core<T>::maxStages; ++k)
        {
            f (lines.stage[k][ch].buf);
            f (lines.diffuser[k][ch].buf);
        }
        for (const auto& comb : lines.comb)
            f (comb);
        for (const auto& out : lines.out)
            f (out.buf);
    }
}

template <typename T> std::size_t residentBytes (const Core<T>& core)
{
    std::size_t bytes = 0;
    forEachBuffer (core, [&bytes] (const ZeroedBuffer<T>& b) { bytes += EngineInternals::residentBytes (b); });
    return bytes;
}

template <typename T> bool everyLineIsZero (const Core<T>& core)
{
    bool zero = true;
    // Once a sample other than zero is found, zero stays false and later buffers are not scanned.
    forEachBuffer (core, [&zero] (const ZeroedBuffer<T>& b) {
        zero = zero && std::all_of (b.begin(), b.end(), [] (T x) { return x == T (0); });
    });
    return zero;
}

/** A network with every branch and comb in use, so that noise reaches every line. */
NetworkSettings busyNetwork()
{
    NetworkSettings s;
    for (int k = 0; k < 8; ++k)
    {
        // The taps spread over stages 0 to 4 and alternate between the channels, with delays from
        // 50 to 729 samples.
        s.taps[k].stage = k % 5;
        s.taps[k].channel = k & 1;
        s.taps[k].delay = 50 + 97 * k;
        s.taps[k].gain[0] = 0.3;
    }
    s.numTaps = 8;
    s.predelaySamples = 300;
    s.numDiffusers = 4;
    s.echoOn = true;
    s.echoDelay = 2000;
    s.echoFeedback = 0.5;
    s.echoMix = 0.3;
    s.numCombsA = 16;
    s.numCombsB = 6;
    tesk::CombSettings comb;
    comb.delay = 1000;
    comb.tap = 100;
    comb.inGain = 0.2;
    std::fill (comb.gain, comb.gain + 3, 0.9);
    // Treats the two rows of combs as one run of 2 * maxCombs entries, so both get the same
    // settings.
    std::fill (&s.combs[0][0], &s.combs[0][0] + 2 * Core<double>::maxCombs, comb);
    s.numOutDiffusers = 8;
    return s;
}

template <typename T> void playNoise (Core<T>& core, int frames, unsigned seed)
{
    // A fixed seed makes the noise repeatable. Which channel gets which number is left open,
    // because the order in which call arguments are evaluated is not specified; the tests need
    // only some noise in both.
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> noise (-1, 1);
    T l, r;
    for (int i = 0; i < frames; ++i)
        core.tick (T (noise (gen)), T (noise (gen)), l, r);
}
} // namespace

TEST (ZeroedBuffer, StartsZeroAlignedAndUnmapped)
{
    // The sizes run from a single element over whole pages (4096 doubles are 32768 bytes) to a
    // length that ends inside a page.
    for (const std::size_t n : { std::size_t (1), std::size_t (1000), std::size_t (4096), std::size_t (100003) })
    {
        const ZeroedBuffer<double> b (n);
        ASSERT_EQ (b.size(), n);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (b.data()) % 64, 0u) << n; // the vector loads need 16 at least
        // Measured before the contents are read, because the scan below touches every page.
        EXPECT_EQ (EngineInternals::residentBytes (b), 0u) << n;
        EXPECT_TRUE (std::all_of (b.begin(), b.end(), [] (double x) { return x == 0.0; })) << n;
    }
}

TEST (ZeroedBuffer, WritingOneElementMapsOnePageAndCopiesKeepTheContents)
{
    ZeroedBuffer<float> b (1 << 20);
    b[500000] = 0.5f;
    // The buffer spans 4 MiB, and element 500000 lies at byte 2000000, inside one page. The
    // expected count assumes pages of 4096 bytes.
    EXPECT_EQ (EngineInternals::residentBytes (b), 4096u);
    const ZeroedBuffer<float> copy = b;
    EXPECT_EQ (copy, b);
    // Called without a value, fill writes zeros. The copy has memory of its own and keeps the 0.5.
    b.fill();
    EXPECT_EQ (b[500000], 0.0f);
    EXPECT_EQ (copy[500000], 0.5f);
}

TYPED_TEST (LazyCore, ResetOfACoreThatNeverRanTouchesNoLine)
{
    auto core = std::make_unique<Core<TypeParam>>();
    core->allocate (96000);
    // Neither this reset nor the one after apply may write to a line, since no tick has run;
    // writing zeros would already map the pages.
    core->reset();
    core->apply (busyNetwork(), true);
    core->reset();
    EXPECT_TRUE (tesk::EngineInternals::isClean (*core));
    EXPECT_EQ (residentBytes (*core), 0u);
    // The counterpart: 100 ticks are enough to drop the clean mark and map memory, so the zero
    // above is not just a count that never moves.
    playNoise (*core, 100, 1);
    EXPECT_FALSE (tesk::EngineInternals::isClean (*core));
    EXPECT_GT (residentBytes (*core), 0u);
}

TYPED_TEST (LazyCore, EveryResetAfterPlayingZeroesEveryLine)
{
    auto core = std::make_unique<Core<TypeParam>>();
    core->allocate (44100);
    core->reset();
    core->apply (busyNetwork(), true);
    for (unsigned round = 0; round < 3; ++round) // the second round catches a clean mark left standing
    {
        // 6000 frames outlast the predelay of 300, the echo of 2000 and the comb delay of 1000 put
        // together, and each round uses another seed.
        playNoise (*core, 6000, round);
        // Without sound in the lines, the check after the reset would prove nothing.
        ASSERT_FALSE (everyLineIsZero (*core)) << round;
        core->reset();
        EXPECT_TRUE (everyLineIsZero (*core)) << round;
        for (int ch = 0; ch < 2; ++ch)
        {
            // The low and mid values of the combs are not among the buffers walked above, so they
            // are checked here over their whole capacity.
            const auto& lanes = EngineInternals::combLanes (*core, ch);
            EXPECT_TRUE (
                std::all_of (lanes.low, lanes.low + lanes.capacity, [] (TypeParam x) { return x == TypeParam (0); }));
            EXPECT_TRUE (
                std::all_of (lanes.mid, lanes.mid + lanes.capacity, [] (TypeParam x) { return x == TypeParam (0); }));
        }
    }
}

TEST (LazyResampler, ClearAfterPushingSilencesTheHistoryAndAFreshOneHoldsNone)
{
    tesk::Resampler<double> r;
    r.prepare (48000, 96000);
    r.clear();
    // Preparing and clearing an unused converter must not touch its history.
    EXPECT_EQ (EngineInternals::residentBytes (r.pairs), 0u);
    std::mt19937 gen (5);
    std::uniform_real_distribution<double> noise (-1, 1);
    // The second round clears a converter that has been cleared and used before.
    for (int round = 0; round < 2; ++round)
    {
        double l = 0, rr = 0;
        for (int i = 0; i < 2000; ++i)
        {
            r.push (noise (gen), noise (gen));
            // Takes out all finished frames, about two per push at this ratio; the values do not
            // matter here.
            while (r.pop (l, rr))
            {
            }
        }
        r.clear();
        for (int i = 0; i < 2000; ++i)
        {
            // With only zeros going in, any other value coming out must be noise left from before
            // the clear.
            r.push (0, 0);
            while (r.pop (l, rr))
            {
                ASSERT_EQ (l, 0.0) << round << " " << i;
                ASSERT_EQ (rr, 0.0) << round << " " << i;
            }
        }
    }
}
