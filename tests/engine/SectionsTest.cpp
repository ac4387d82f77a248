/*
 * Runs two block forms of a seven-section stereo filter cascade against plain sections processed
 * one sample at a time, and demands equal results. Both sides start from the same coefficients and
 * memories and receive the same noise. The block form works in place on left and right pairs and
 * carries its state from call to call, so outputs are compared after each call and memories at the
 * end. Every check runs for each sample type in the shared precision list.
 */
#include "engine/Sections.h"
#include "support/EachPrecision.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using tesk::detail::Biquad;
using tesk::detail::Pair;
using tesk::detail::PairSection;

namespace
{
constexpr int sections = 7;

/** Left and right chains of stable, distinct sections, with memories that are not zero. */
template <typename T> void makeChains (Biquad<T> (&chains)[2][sections])
{
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < sections; ++k)
        {
            auto& s = chains[ch][k];
            // Stability needs a2 < 1 and |a1| < 1 + a2. The first left section has r = 0.9 and c =
            // -1, so |a1| = 1.8 against 1.81; the last right one has r = 0.6 and c = 1.1, so 1.32
            // against 1.36. Changing either formula can break this.
            const T r = T (0.9) - T (0.05) * T (k), c = T (0.3) * T (k + ch) - T (1);
            s.b0 = T (1.02) + T (0.01) * T (k);
            s.b1 = T (-1.7) + T (0.1) * T (ch);
            s.b2 = T (0.8);
            s.a1 = T (2) * r * c;
            s.a2 = r * r;
            s.s1 = T (0.01) * T (k + 1);
            s.s2 = T (-0.003) * T (k);
        }
}

/** The block forms of the cascade against the sections run sample by sample, call after call of
    m frames, every value compared bit for bit. */
template <typename T, typename Cascade> void expectCascadeMatchesSampleBySample (Cascade cascade)
{
    // Fewer frames than sections (no step with every section busy), exactly as many as the
    // wavefront's ramps, and longer calls.
    for (int m : { 1, 2, 5, 6, 7, 15, 64 })
    {
        Biquad<T> chains[2][sections];
        makeChains (chains);
        PairSection<T> pairs[sections];
        // Loading comes before the reference sections run, because processing changes their
        // memories.
        for (int k = 0; k < sections; ++k)
            pairs[k].load (chains[0][k], chains[1][k]);
        std::mt19937 gen (3);
        std::uniform_real_distribution<float> noise (-1, 1);
        std::vector<Pair<T>> z (static_cast<size_t> (m));
        for (int call = 0; call < 5; ++call)
        {
            // Separate copies of the input are kept since the cascade overwrites z with its
            // output.
            std::vector<T> left (static_cast<size_t> (m)), right (static_cast<size_t> (m));
            for (int t = 0; t < m; ++t)
            {
                left[static_cast<size_t> (t)] = T (noise (gen));
                right[static_cast<size_t> (t)] = T (noise (gen));
                z[static_cast<size_t> (t)] = Pair<T> { left[static_cast<size_t> (t)], right[static_cast<size_t> (t)] };
            }
            cascade (pairs, z.data(), m);
            for (int t = 0; t < m; ++t)
            {
                T l = left[static_cast<size_t> (t)], r = right[static_cast<size_t> (t)];
                for (int k = 0; k < sections; ++k)
                {
                    l = chains[0][k].process (l);
                    r = chains[1][k].process (r);
                }
                ASSERT_EQ (z[static_cast<size_t> (t)][0], l) << "m " << m << ", call " << call << ", frame " << t;
                ASSERT_EQ (z[static_cast<size_t> (t)][1], r) << "m " << m << ", call " << call << ", frame " << t;
            }
        }
        // Stored into fresh sections, so the reference memories stay intact for the comparison.
        // Checking them catches a wrong final state that no later call would reveal.
        Biquad<T> kept[2][sections];
        for (int k = 0; k < sections; ++k)
        {
            pairs[k].store (kept[0][k], kept[1][k]);
            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_EQ (kept[ch][k].s1, chains[ch][k].s1) << "m " << m << ", section " << k;
                EXPECT_EQ (kept[ch][k].s2, chains[ch][k].s2) << "m " << m << ", section " << k;
            }
        }
    }
}
} // namespace

// The alias gives this suite its own name in GoogleTest while it shares the fixture template.
template <typename T> using SectionsTyped = EachPrecision<T>;
TYPED_TEST_SUITE (SectionsTyped, Precisions);

TYPED_TEST (SectionsTyped, CascadeWavefrontEqualsSectionsRunSampleBySample)
{
    // Only the sample type is given explicitly; the cascade's type is deduced from the function
    // passed, so one helper serves both block forms.
    expectCascadeMatchesSampleBySample<TypeParam> (tesk::detail::cascadeBlock<TypeParam, sections>);
}

TYPED_TEST (SectionsTyped, CascadeTwoSectionsPerVectorEqualsSectionsRunSampleBySample)
{
    expectCascadeMatchesSampleBySample<TypeParam> (tesk::detail::cascadeInQuads<TypeParam, sections>);
}
