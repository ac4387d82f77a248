#include "engine/CombBank.h"
#include "support/EachPrecision.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using tesk::detail::CombBank;
using tesk::detail::CombLanes;
using tesk::detail::DelayLine;
using tesk::detail::maxCombsPerChannel;

namespace
{
constexpr int groupB = 16;

/** A comb as the tick of the network defines it: its own loop, lengths, gains and band states. */
template <typename T> struct Comb
{
    DelayLine<T> line;
    int delay = 2;
    int tap = 0;
    T inGain = T (0);
    T gain[3] = { T (0), T (0), T (0) };
    T lowState = T (0);
    T midState = T (0);
};

/** One channel's tank line and combs, with small rings so that reads and writes cross the
    rings' ends often; some loops are shorter than four samples. */
template <typename T> struct Channel
{
    DelayLine<T> tank;
    Comb<T> combs[maxCombsPerChannel];
    std::vector<T> loops[maxCombsPerChannel]; // the bank's copies of the combs' loops

    /** Gives the bank's lanes the combs as they stand, the first numA and numB of each group active. */
    void load (CombLanes<T>& lanes, int numA, int numB)
    {
        for (int j = 0; j < maxCombsPerChannel; ++j)
            loops[j].assign (combs[j].line.buf.begin(), combs[j].line.buf.end());
        lanes.allocate (loops);
        lanes.arrange (numA, groupB, numB);
        for (int n = 0; n < maxCombsPerChannel; ++n)
        {
            const auto& c = combs[lanes.index[n]];
            lanes.pos[n] = c.line.pos;
            lanes.low[n] = c.lowState;
            lanes.mid[n] = c.midState;
            if (n < lanes.count)
                lanes.set (n, c.delay, c.tap, c.inGain, c.gain);
        }
        lanes.markLongQuads();
    }

    void make (std::mt19937& gen)
    {
        std::uniform_real_distribution<float> noise (-1, 1);
        tank.allocate (100.0, 2.5); // 256 samples
        for (auto& c : combs)
        {
            c.line.allocate (100.0, 0.3); // 64
            for (int k = 0; k < 3 + static_cast<int> (gen() % 50); ++k)
                c.line.push (T (noise (gen)));
            c.delay = 2 + static_cast<int> (gen() % 60);
            c.tap = static_cast<int> (gen() % 200);
            c.inGain = T (0.5 * noise (gen));
            for (auto& g : c.gain)
                g = T (0.9 * noise (gen));
            c.lowState = T (0.1 * noise (gen));
            c.midState = T (0.1 * noise (gen));
        }
    }
};

/** The active combs of one channel frame by frame in index order, as the tick of the network
    defines them; the tank already holds the m frames. */
template <typename T>
void runCombsFrameByFrame (Channel<T>& ch, int numA, int numB, const T (&xover)[2], int tankPosBefore, T* sum, int m)
{
    for (int t = 0; t < m; ++t)
    {
        T s = 0;
        for (int j = 0; j < maxCombsPerChannel; ++j)
        {
            if ((j < groupB && j >= numA) || (j >= groupB && j >= groupB + numB))
                continue;
            auto& c = ch.combs[j];
            const T d = c.line.read (c.delay);
            const T f = ch.tank.buf[static_cast<size_t> ((tankPosBefore + 1 + t - c.tap) & ch.tank.mask)];
            c.lowState += xover[0] * (d - c.lowState);
            c.midState += xover[1] * (d - c.midState);
            const T w = c.inGain * f + c.gain[0] * c.lowState + c.gain[1] * (c.midState - c.lowState)
                        + c.gain[2] * (d - c.midState);
            c.line.push (w);
            s += ((j & 1) ? T (-1) : T (1)) * w;
        }
        sum[t] = s;
    }
}

template <typename T> bool sameBits (T a, T b) { return std::memcmp (&a, &b, sizeof (T)) == 0; }
} // namespace

template <typename T> using CombBankTyped = EachPrecision<T>;
TYPED_TEST_SUITE (CombBankTyped, Precisions);

// The bank's grouping (groups of four, the two channels' leftovers sharing groups, short calls
// taking the groups in turn) against each comb run frame by frame, with equal and unequal active
// counts in the two channels, in calls of 1 to 40 frames. Sums, band states, write positions and
// the loop samples still to be read must match bit for bit.
TYPED_TEST (CombBankTyped, GroupedBanksEqualEachCombRunFrameByFrame)
{
    using T = TypeParam;
    // numA and numB of the left channel, then of the right
    const int counts[][4] = {
        { 12, 0, 12, 0 }, { 12, 1, 12, 1 }, { 13, 1, 13, 1 }, { 14, 1, 14, 1 }, { 14, 3, 14, 3 }, { 16, 6, 16, 6 },
        { 3, 0, 3, 0 },   { 15, 0, 12, 0 }, { 10, 3, 14, 0 }, { 1, 0, 2, 0 },   { 0, 0, 3, 0 },   { 5, 2, 0, 0 },
    };
    const int calls[] = { 1, 5, 16, 23, 24, 4, 40, 3, 17, 30, 2, 15 };
    const T xover[2] = { T (0.21), T (0.63) };
    std::uniform_real_distribution<float> noise (-1, 1);

    for (const auto& c : counts)
    {
        std::mt19937 gen (static_cast<unsigned> (c[0] * 131 + c[1] * 17 + c[2] * 5 + c[3]));
        Channel<T> bank[2], reference[2];
        for (auto& ch : bank)
            ch.make (gen);
        reference[0] = bank[0];
        reference[1] = bank[1];

        CombLanes<T> lanes[2];
        bank[0].load (lanes[0], c[0], c[1]);
        bank[1].load (lanes[1], c[2], c[3]);
        for (const int m : calls)
        {
            const int tankPos[2] = { bank[0].tank.pos, bank[1].tank.pos };
            for (int ch = 0; ch < 2; ++ch)
                for (int t = 0; t < m; ++t)
                {
                    const T x = T (noise (gen));
                    bank[ch].tank.push (x);
                    reference[ch].tank.push (x);
                }
            std::vector<T> sums[2], expected[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                sums[ch].assign (static_cast<size_t> (m + CombLanes<T>::sumSlack), T (0));
                expected[ch].assign (static_cast<size_t> (m), T (0));
            }
            T* const out[2] = { sums[0].data(), sums[1].data() };
            const DelayLine<T> tanks[2] = { bank[0].tank, bank[1].tank };
            CombBank<T>::process (lanes, tanks, tankPos, xover, out, m);
            runCombsFrameByFrame (reference[0], c[0], c[1], xover, tankPos[0], expected[0].data(), m);
            runCombsFrameByFrame (reference[1], c[2], c[3], xover, tankPos[1], expected[1].data(), m);
            for (int ch = 0; ch < 2; ++ch)
                for (int t = 0; t < m; ++t)
                    ASSERT_TRUE (sameBits (sums[ch][static_cast<size_t> (t)], expected[ch][static_cast<size_t> (t)]))
                        << "counts " << c[0] << "+" << c[1] << " / " << c[2] << "+" << c[3] << ", call of " << m
                        << ", channel " << ch << ", frame " << t;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < maxCombsPerChannel; ++n)
            {
                const auto& got = lanes[ch];
                const int j = got.index[n];
                const auto& want = reference[ch].combs[j];
                EXPECT_EQ (got.pos[n], want.line.pos) << "channel " << ch << ", comb " << j;
                EXPECT_TRUE (sameBits (got.low[n], want.lowState)) << "channel " << ch << ", comb " << j;
                EXPECT_TRUE (sameBits (got.mid[n], want.midState)) << "channel " << ch << ", comb " << j;
                for (int age = 0; age < want.delay; ++age)
                    EXPECT_TRUE (sameBits (got.buf[n][(got.pos[n] - age) & got.mask[n]], want.line.tap (age)))
                        << "channel " << ch << ", comb " << j << ", age " << age;
            }
    }
}

// A loop length that moves while the comb rings must not step its read (a step is a tick at
// every move of the room's size or density): the comb reads the old and the new length
// cross-faded over the fade, then the new one alone. One comb that only recirculates its loop
// (no tank input, no band split), so that what it writes is exactly what it reads.
TYPED_TEST (CombBankTyped, MovedLoopLengthCrossFadesItsReadsInsteadOfStepping)
{
    using T = TypeParam;
    constexpr int from = 10, to = 20, fade = 24, after = 30;
    const T xover[2] = { T (0), T (0) };
    Channel<T> bank[2];
    std::mt19937 gen (7);
    for (auto& ch : bank)
        ch.make (gen);
    auto& comb = bank[0].combs[0];
    comb.delay = from;
    comb.inGain = T (0);
    comb.gain[0] = comb.gain[1] = T (0);
    comb.gain[2] = T (1);
    comb.lowState = comb.midState = T (0);
    std::vector<T> written; // everything the loop holds, oldest first
    for (int age = 63; age >= 0; --age)
        written.push_back (comb.line.tap (age));

    CombLanes<T> lanes[2];
    bank[0].load (lanes[0], 1, 0);
    bank[1].load (lanes[1], 0, 0);
    lanes[0].set (0, to, comb.tap, T (0), { T (0), T (0), T (1) }, false);
    lanes[0].fadeTaps (fade);
    ASSERT_EQ (lanes[0].movingLeft(), fade);

    T share = T (1);
    const T step = T (-1) / static_cast<T> (fade);
    for (int t = 0; t < fade + after; ++t)
    {
        const int tankPos[2] = { bank[0].tank.pos, bank[1].tank.pos };
        T sums[2][1 + CombLanes<T>::sumSlack] = {};
        T* const out[2] = { sums[0], sums[1] };
        const DelayLine<T> tanks[2] = { bank[0].tank, bank[1].tank };
        const bool moving = lanes[0].movingLeft() > 0;
        if (moving)
            CombBank<T>::template process<true> (lanes, tanks, tankPos, xover, out, 1);
        else
            CombBank<T>::process (lanes, tanks, tankPos, xover, out, 1);
        lanes[0].fadeOn (1, fade);

        const size_t now = written.size();
        T want = written[now - to];
        if (moving)
        {
            want += share * (written[now - from] - want);
            share += step;
        }
        ASSERT_TRUE (sameBits (sums[0][0], want)) << "frame " << t << ": " << sums[0][0] << ", not " << want;
        written.push_back (want);
    }
    EXPECT_EQ (lanes[0].movingLeft(), 0);
}
