#include "engine/EarlyTaps.h"
#include "support/EachPrecision.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using tesk::detail::EarlyTap;
using tesk::detail::EarlyTapPlan;

namespace
{
constexpr int numDiffusers = 2; // stages 0 to 2 are written, 3 and 4 hold still
constexpr int capacity = 64;

/** Taps of every kind: runs of four plain taps back to back (0 to 7) and on their own (9 to 12, 15 to 18),
    a mono tap, taps on lines nobody writes, reads that cross the end of their ring. */
template <typename T> std::vector<EarlyTap<T>> mixedTaps()
{
    std::vector<EarlyTap<T>> taps (19);
    std::mt19937 gen (11);
    std::uniform_real_distribution<float> gain (-1, 1);
    for (int k = 0; k < 19; ++k)
    {
        auto& tp = taps[static_cast<size_t> (k)];
        tp.mono = k == 8;
        tp.stage = (k == 13 || k == 14) ? 4 : k % 3;
        tp.channel = k & 1;
        tp.delay = 3 + 13 * k;
        tp.gain[0] = T (gain (gen));
        tp.gain[1] = T (gain (gen));
    }
    return taps;
}

/** The sample tap tp adds on frame t of a sub-block, read straight from its line. */
template <typename T, typename Lines, typename Positions>
T tapValue (const EarlyTap<T>& tp, const Lines& lines, const Positions& pos, int t)
{
    const auto at = [&] (int stage, int ch, int offset) {
        const auto& line = lines[stage][ch];
        return line.buf[static_cast<size_t> ((pos[stage][ch] + offset - tp.delay) & line.mask)];
    };
    if (tp.mono)
        return T (0.5) * (at (0, 0, 1 + t) + at (0, 1, 1 + t));
    if (tp.stage > numDiffusers)
        return at (tp.stage, tp.channel, 0);
    return at (tp.stage, tp.channel, 1 + t);
}
} // namespace

template <typename T> using EarlyTapsTyped = EachPrecision<T>;
TYPED_TEST_SUITE (EarlyTapsTyped, Precisions);

TYPED_TEST (EarlyTapsTyped, SumsAddEveryTapInOrderOnEveryFrame)
{
    using T = TypeParam;
    using Plan = EarlyTapPlan<T, 42, 5>;
    typename Plan::HistoryLines lines;
    typename Plan::LinePositions pos;
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> noise (-1, 1);
    for (int k = 0; k < 5; ++k)
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& line = lines[k][ch];
            line.allocate (1000, 0.2);
            for (auto& x : line.buf)
                x = T (noise (gen));
            line.pos = pos[k][ch] = line.mask - 20 - 3 * k - ch; // sub-blocks run past the end of the ring
        }
    const auto taps = mixedTaps<T>();
    const int numTaps = static_cast<int> (taps.size());
    Plan plan;
    plan.plan (taps.data(), numTaps, numDiffusers, lines);
    ASSERT_EQ (plan.numGroups, 4);

    for (int m : { 1, 3, 4, 15, 64 })
    {
        std::vector<T> erL (capacity, T (7)), erR (capacity, T (7)); // whatever the last sub-block left
        plan.sum (taps.data(), numTaps, numDiffusers, lines, pos, erL.data(), erR.data(), m, capacity);
        for (int t = 0; t < m; ++t)
        {
            T l = 0, r = 0;
            for (const auto& tp : taps)
            {
                const T v = tapValue (tp, lines, pos, t);
                l += v * tp.gain[0];
                r += v * tp.gain[1];
            }
            ASSERT_EQ (erL[static_cast<size_t> (t)], l) << "m " << m << ", frame " << t;
            ASSERT_EQ (erR[static_cast<size_t> (t)], r) << "m " << m << ", frame " << t;
        }
    }
}
