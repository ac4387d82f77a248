#include "engine/AllpassPair.h"
#include "support/EachPrecision.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using tesk::detail::DelayLine;

namespace
{
/** Two lines of different sizes, filled with noise and written up to different positions. */
template <typename T> void makeLines (DelayLine<T> (&lines)[2], std::mt19937& gen)
{
    std::uniform_real_distribution<float> noise (-1, 1);
    lines[0].allocate (1.0, 10.0); // 16 samples: reads cross the ring's end often
    lines[1].allocate (1.0, 58.0); // 64
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 7 + 20 * ch; ++k)
            lines[ch].push (T (noise (gen)));
}
} // namespace

template <typename T> using AllpassPairTyped = EachPrecision<T>;
TYPED_TEST_SUITE (AllpassPairTyped, Precisions);

// Delays from the shortest the network uses (1) to the longest the small ring holds, whole and
// fractional, in calls of 1 to 33 frames: every value compared bit for bit with each channel's
// all-pass run frame by frame on a copy of its line.
TYPED_TEST (AllpassPairTyped, PairEqualsEachChannelRunFrameByFrame)
{
    using T = TypeParam;
    std::mt19937 gen (11);
    DelayLine<T> pair[2], single[2];
    makeLines (pair, gen);
    single[0] = pair[0];
    single[1] = pair[1];
    std::uniform_real_distribution<float> noise (-1, 1), delay (1, 12);
    const T coef = T (0.6);
    for (int m : { 1, 2, 3, 5, 16, 33, 7 })
    {
        std::vector<T> z[2], delays[2];
        for (int ch = 0; ch < 2; ++ch)
            for (int t = 0; t < m; ++t)
            {
                z[ch].push_back (T (noise (gen)));
                delays[ch].push_back (t % 3 == 0 ? T (1 + t % 5) : T (delay (gen)));
            }
        std::vector<T> expected[2] = { z[0], z[1] };
        for (int ch = 0; ch < 2; ++ch)
            for (size_t t = 0; t < expected[ch].size(); ++t)
                expected[ch][t] = single[ch].modulatedAllpass (expected[ch][t], delays[ch][t], coef);

        const T* const d[2] = { delays[0].data(), delays[1].data() };
        T* const io[2] = { z[0].data(), z[1].data() };
        tesk::detail::modulatedAllpassPair (pair[0], pair[1], d, coef, io, m);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (z[ch], expected[ch]) << "channel " << ch << ", call of " << m;
            EXPECT_EQ (pair[ch].pos, single[ch].pos) << "channel " << ch << ", call of " << m;
            EXPECT_EQ (pair[ch].buf, single[ch].buf) << "channel " << ch << ", call of " << m;
        }
    }
}
