/*
 * Feeds the streaming sample-rate converter stereo frames one at a time and drains whatever output
 * becomes ready. Audio passes through in one order: prepare with the two rates, push a frame, then
 * pop until it returns false, since a push may yield no frame, one or several. The results are
 * held against known levels, the position of an impulse, a direct sum over the recorded inputs,
 * and a second converter that sums in wider registers.
 */
#include "engine/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
tesk::Resampler<double> prepared (long in, long out)
{
    tesk::Resampler<double> r;
    r.prepare (in, out);
    return r;
}
} // namespace

TEST (Resampler, EqualRatesPassEveryFrameThroughUnchanged)
{
    auto r = prepared (44100, 44100);
    for (int i = 0; i < 100; ++i)
    {
        // The right channel runs down to -24.75 at i = 99, so a converter that clipped at full
        // scale would fail too.
        const double x = std::sin (i * 0.37) * 0.9, y = -0.25 * i;
        r.push (x, y);
        // Neither channel ever takes the value 7, so a pop that returned true without writing
        // would show.
        double l = 7, rr = 7;
        ASSERT_TRUE (r.pop (l, rr));
        EXPECT_EQ (l, x);
        EXPECT_EQ (rr, y);
        EXPECT_FALSE (r.pop (l, rr));
    }
}

TEST (Resampler, RingSizesFollowTheRule)
{
    // The ring has 64 frames where the input rate is at least twice the output rate (48000 / 22050
    // = 2.18, 96000 / 48000 = 2) and 32 where the ratio is lower (48000 / 44100 = 1.09).
    EXPECT_EQ (prepared (44100, 44100).ringSize, 32);
    EXPECT_EQ (prepared (48000, 44100).ringSize, 32);
    EXPECT_EQ (prepared (48000, 22050).ringSize, 64);
    EXPECT_EQ (prepared (96000, 48000).ringSize, 64);
    EXPECT_EQ (prepared (48000, 96000).ringSize, 32);
}

TEST (Resampler, FirstPopIsZeroAndEmptyPopLeavesArgumentsAlone)
{
    auto r = prepared (48000, 44100);
    double l = 5, rr = 6;
    EXPECT_FALSE (r.pop (l, rr));
    EXPECT_EQ (l, 5);
    EXPECT_EQ (rr, 6);
    r.push (1.0, 1.0);
    ASSERT_TRUE (r.pop (l, rr));
    // Output frame 0 falls at the time of input frame 0, where the filter's weight is still zero,
    // so even an input of 1.0 adds nothing yet.
    EXPECT_EQ (l, 0.0);
    EXPECT_EQ (rr, 0.0);
}

TEST (Resampler, ConstantInputKeepsItsLevel)
{
    for (auto [in, out] : { std::pair<long, long> { 48000, 44100 },
                            { 44100, 48000 },
                            { 48000, 22050 },
                            { 22050, 48000 },
                            { 48000, 96000 },
                            { 96000, 48000 },
                            { 192000, 22050 } })
    {
        auto r = prepared (in, out);
        double l = 0, rr = 0;
        // The bounds start inverted so that the first frame replaces both; were no frame ever
        // popped after the warm-up, the checks below would fail.
        double lo = 10, hi = -10;
        for (int i = 0; i < 4000; ++i)
        {
            r.push (0.5, -0.5);
            while (r.pop (l, rr))
                if (i > 200)
                {
                    lo = std::min (lo, l);
                    hi = std::max (hi, l);
                    EXPECT_NEAR (rr, -l, 1e-15);
                }
        }
        EXPECT_NEAR (lo, 0.5, 0.005) << in << " -> " << out;
        EXPECT_NEAR (hi, 0.5, 0.005) << in << " -> " << out;
    }
}

TEST (Resampler, ImpulsePeaksHalfAWidthLater)
{
    auto r = prepared (48000, 44100);
    std::vector<double> out;
    double l = 0, rr = 0;
    for (int i = 0; i < 200; ++i)
    {
        r.push (i == 0 ? 1.0 : 0.0, 0.0);
        while (r.pop (l, rr))
            out.push_back (l);
    }
    size_t best = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] > out[best])
            best = i;
    // The output frame whose time lies nearest to halfWidth after the impulse.
    const double expected = r.halfWidth * 44100.0;
    // halfWidth is in seconds, so the product is a fractional output frame; the peak index is
    // whole and can lie up to half a frame away.
    EXPECT_LE (std::abs (static_cast<double> (best) - expected), 0.5);
}

/** Checks every popped frame of a Value converter against the direct lookup summed in double. */
template <typename Value> void expectTableSumsMatchTheDirectLookup (double tolerance)
{
    for (auto [in, out] : { std::pair<long, long> { 48000, 44100 },
                            { 44100, 48000 },
                            { 48000, 96000 },
                            { 96000, 22050 },
                            { 176400, 44100 } })
    {
        tesk::Resampler<Value> r;
        r.prepare (in, out);
        std::vector<double> inputs;
        Value l = 0, rr = 0;
        for (int i = 0; i < 3000; ++i)
        {
            const double x = std::sin (i * 0.0123) + 0.3 * std::cos (i * 1.7);
            // Recorded after rounding to Value, so that the reference sums what the converter
            // really received and the float tolerance covers only its arithmetic.
            inputs.push_back (static_cast<double> (static_cast<Value> (x)));
            r.push (static_cast<Value> (x), Value (0));
            while (true)
            {
                // Must be read before the pop: it is then the index of the output frame about to
                // be delivered.
                const auto p = r.produced;
                if (! r.pop (l, rr))
                    break;
                // Integer division gives the latest input frame not after output frame p: for
                // 48000 to 44100, p = 10 gives 480000 / 44100 = 10. The sum below ends there, and
                // starts at frame 0 while fewer than 400 earlier inputs exist.
                const int64_t last = (p * r.inRate) / r.outRate;
                double acc = 0;
                for (int64_t k = std::max<int64_t> (0, last - 400); k <= last; ++k)
                    acc += inputs[static_cast<size_t> (k)] * r.weight (p, k);
                ASSERT_NEAR (l, acc * r.gain, tolerance) << in << " -> " << out << " frame " << p;
            }
        }
    }
}

TEST (Resampler, PhaseTablesGiveTheSameSumsAsTheDirectLookup)
{
    expectTableSumsMatchTheDirectLookup<double> (1e-12);
    expectTableSumsMatchTheDirectLookup<float> (1e-5);
}

TEST (Resampler, SumsInWideRegistersEqualTheBaselineSumsBitForBit)
{
    for (auto [in, out] :
         { std::pair<long, long> { 48000, 44100 }, { 44100, 48000 }, { 48000, 96000 }, { 96000, 48000 } })
    {
        auto baseline = prepared (in, out), wide = prepared (in, out);
        for (int i = 0; i < 2000; ++i)
        {
            const double x = std::sin (i * 0.0123) + 0.3 * std::cos (i * 1.7), y = std::cos (i * 0.031);
            baseline.push (x, y);
            wide.push (x, y);
            double bl = 0, br = 0, wl = 0, wr = 0;
            while (baseline.pop (bl, br))
            {
                // Adding the products in another order would round differently, so the exact
                // comparisons hold only while both register widths group their sums alike.
                ASSERT_TRUE (wide.pop<32> (wl, wr));
                ASSERT_EQ (bl, wl) << in << " -> " << out << " frame " << i;
                ASSERT_EQ (br, wr) << in << " -> " << out << " frame " << i;
            }
        }
    }
}
