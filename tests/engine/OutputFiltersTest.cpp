/*
 * Holds the output cut filters to their design values: CutFilterMap turns a cut frequency into the
 * corners of two sections, and CutFilters::design turns those into coefficients for both channels.
 * The map is tested alone, on and beyond its knots, and the design through cutsAt or the
 * single-section functions. Corners are limited in the design, not in the map.
 */
#include "engine/CutFilters.h"
#include "engine/OutputFilters.h"

#include <gtest/gtest.h>

#include <cmath>

using tesk::detail::CutFilterMap;
using tesk::detail::CutFilters;

namespace
{
template <typename T> CutFilters<T> cutsAt (double rate, double loCutHz, double hiCutHz)
{
    // Both log targets must be set before design, which reads them.
    CutFilters<T> cuts;
    cuts.loCutLog = std::log (loCutHz);
    cuts.hiCutLog = std::log (hiCutHz);
    cuts.design (rate);
    return cuts;
}
} // namespace

TEST (OutputFilters, HiCutAt12kDesignsBothLowPassSections)
{
    const auto cuts = cutsAt<double> (44100, 20, 12000);
    for (int ch = 0; ch < 2; ++ch)
    {
        // 12000 Hz maps to corners of 7051.2 and 17652 Hz. In each section a1 = 2 * b0 - 1, so it
        // turns positive once the corner passes a quarter of the rate, as the second does.
        EXPECT_NEAR (cuts.hiCutLp1[ch].b0, 0.354551151, 1e-9);
        EXPECT_NEAR (cuts.hiCutLp1[ch].b1, 0.354551151, 1e-9);
        EXPECT_NEAR (cuts.hiCutLp1[ch].a1, -0.290897698, 1e-9);
        EXPECT_NEAR (cuts.hiCutLp2[ch].b0, 0.755301354, 1e-9);
        EXPECT_NEAR (cuts.hiCutLp2[ch].b1, 0.755301354, 1e-9);
        EXPECT_NEAR (cuts.hiCutLp2[ch].a1, 0.510602708, 1e-9);
    }
}

TEST (OutputFilters, LoCutOffTargetDesignsBothHighPassSections)
{
    const auto cuts = cutsAt<double> (44100, 20, 20000);
    for (int ch = 0; ch < 2; ++ch)
    {
        // 20 Hz is where the mapping sets the cut's mix to 0, yet real sections are designed:
        // corners at 54.3 and 35.5 Hz, the second with a Q of 1.065.
        EXPECT_NEAR (cuts.loCutHp1[ch].b0, 0.996146667, 1e-9);
        EXPECT_NEAR (cuts.loCutHp1[ch].b1, -0.996146667, 1e-9);
        EXPECT_NEAR (cuts.loCutHp1[ch].a1, -0.992293334, 1e-9);
        const auto& s = cuts.loCutHp2[ch];
        EXPECT_NEAR (s.b0, 0.997624657, 1e-9);
        EXPECT_NEAR (s.b1, -1.995249315, 1e-9);
        EXPECT_NEAR (s.b2, 0.997624657, 1e-9);
        EXPECT_NEAR (s.a1, -1.995236554, 1e-9);
        EXPECT_NEAR (s.a2, 0.995262076, 1e-9);
    }
}

TEST (OutputFilters, FloatCoreStoresTheDoubleDesignRounded)
{
    const auto d = cutsAt<double> (44100, 150, 9000);
    const auto f = cutsAt<float> (44100, 150, 9000);
    // Exact equality holds only if the design runs in double and is rounded once, when stored.
    EXPECT_EQ (f.hiCutLp1[1].a1, static_cast<float> (d.hiCutLp1[1].a1));
    EXPECT_EQ (f.hiCutLp2[0].b0, static_cast<float> (d.hiCutLp2[0].b0));
    EXPECT_EQ (f.loCutHp1[0].b1, static_cast<float> (d.loCutHp1[0].b1));
    EXPECT_EQ (f.loCutHp2[1].a2, static_cast<float> (d.loCutHp2[1].a2));
}

TEST (OutputFilters, MapInterpolatesInLogFrequencyBetweenKnots)
{
    double f1 = 0, f2 = 0;
    CutFilterMap::hiCut (1500, f1, f2);
    EXPECT_NEAR (f1, 745.713, 1e-3);
    EXPECT_NEAR (f2, 2853.229, 1e-3);
    CutFilterMap::hiCut (12000, f1, f2);
    EXPECT_NEAR (f1, 7051.2, 1e-6);
    EXPECT_NEAR (f2, 17652, 1e-6);
}

TEST (OutputFilters, MapKeepsEndRatiosBeyondTheKnots)
{
    struct Case
    {
        double f, f1, f2, q;
    };
    // Past the ends f1 keeps its ratio to the cut (54.3 Hz at 20, 32.58 Hz at 12), while f2 and q
    // stay fixed.
    for (const Case c : { Case { 20, 2.715 * 20, 35.5, 1.065 }, Case { 12, 2.715 * 12, 35.5, 1.065 },
                          Case { 15000, 1.588 * 15000, 91, 0.8 } })
    {
        double f1 = 0, f2 = 0, q = 0;
        CutFilterMap::loCut (c.f, f1, f2, q);
        EXPECT_DOUBLE_EQ (f1, c.f1) << c.f;
        EXPECT_DOUBLE_EQ (f2, c.f2) << c.f;
        EXPECT_DOUBLE_EQ (q, c.q) << c.f;
    }
    double f1 = 0, f2 = 0;
    CutFilterMap::hiCut (500, f1, f2);
    EXPECT_DOUBLE_EQ (f1, 0.491 * 500);
    EXPECT_DOUBLE_EQ (f2, 1.982 * 500);
    CutFilterMap::hiCut (20000, f1, f2);
    EXPECT_DOUBLE_EQ (f1, 0.8595 * 20000);
    EXPECT_DOUBLE_EQ (f2, 1.108 * 20000);
}

TEST (OutputFilters, CornersAreLimitedBelowNyquistAtTheEcoRate)
{
    const auto cuts = cutsAt<double> (22050, 20, 12000);
    // The second corner, 17652 Hz, lies above Nyquist here and is held at 0.49 * 22050 = 10804.5
    // Hz.
    const auto limited = tesk::detail::designLowPass1 (0.49 * 22050, 22050);
    EXPECT_DOUBLE_EQ (cuts.hiCutLp2[0].b0, limited.b0);
    EXPECT_DOUBLE_EQ (cuts.hiCutLp2[0].a1, limited.a1);
    // The lower limits differ: 2 Hz for first-order sections, 5 Hz for second-order ones.
    EXPECT_DOUBLE_EQ (tesk::detail::limitFirstOrderCorner (1.0, 44100), 2.0);
    EXPECT_DOUBLE_EQ (tesk::detail::limitSecondOrderCorner (3.0, 44100), 5.0);
}

TEST (OutputFilters, LowPassPassesDcAndHighPassBlocksIt)
{
    const auto lp = tesk::detail::designLowPass1 (1000, 44100);
    // At DC z is 1, so the gain is the sum of the b coefficients over 1 + a1; for a high-pass a
    // zero numerator is enough.
    EXPECT_NEAR ((lp.b0 + lp.b1) / (1 + lp.a1), 1.0, 1e-12);
    const auto hp1 = tesk::detail::designHighPass1 (100, 44100);
    EXPECT_NEAR (hp1.b0 + hp1.b1, 0.0, 1e-15);
    const auto hp2 = tesk::detail::designHighPass2 (90, 0.8, 44100);
    EXPECT_NEAR (hp2.b0 + hp2.b1 + hp2.b2, 0.0, 1e-15);
}
