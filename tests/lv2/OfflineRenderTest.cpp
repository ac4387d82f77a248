// Renders through the built LV2 bundle, as lv2file or a host's export does, at every quality and
// precision and with a switch of both while the input plays: a render as fast as the machine
// goes equals one paced like a real-time host, sample for sample, and no stretch of it is
// exact silence while the input plays.

#include "LilvHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace lv2host
{
namespace
{
constexpr double rate = 48000;
constexpr unsigned block = 512;
constexpr int blocks = 60; // 0.64 s
constexpr int switchBlock = 20;
constexpr int switchBackBlock = 40;

World& world()
{
    static World w;
    return w;
}

struct Settings
{
    float quality;
    float precision; // bits
};

/** Noise at -20 dBFS shaped by a slow swell, so that the input plays throughout. */
std::vector<float> input (int channel)
{
    std::mt19937 gen (static_cast<unsigned> (7 + channel));
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
    std::vector<float> x (static_cast<size_t> (blocks) * block);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = noise (gen) * static_cast<float> (0.6 + 0.4 * std::sin (static_cast<double> (i) * 1e-4));
    return x;
}

struct Render
{
    std::vector<float> out[2];
};

/** Renders the input at `start`, switching to `other` and back; paced, it sleeps a block's time after each. */
Render render (Settings start, Settings other, bool paced)
{
    const auto left = input (0), right = input (1);
    Instance instance (world(), rate, block, { { "quality", start.quality }, { "precision", start.precision } });
    Render r;
    for (int b = 0; b < blocks; ++b)
    {
        const Settings s = b >= switchBlock && b < switchBackBlock ? other : start;
        instance.set ("quality", s.quality);
        instance.set ("precision", s.precision);
        const size_t at = static_cast<size_t> (b) * block;
        instance.run (left.data() + at, right.data() + at, block);
        for (int c = 0; c < 2; ++c)
            r.out[c].insert (r.out[c].end(), instance.out[c].begin(), instance.out[c].begin() + block);
        if (paced)
            std::this_thread::sleep_for (std::chrono::microseconds (static_cast<long> (1e6 * block / rate)));
    }
    return r;
}

/** Longest run of frames that are exact silence on both channels. */
size_t longestSilence (const Render& r)
{
    size_t run = 0, longest = 0;
    for (size_t i = 0; i < r.out[0].size(); ++i)
    {
        run = r.out[0][i] == 0.0f && r.out[1][i] == 0.0f ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

std::string named (Settings s)
{
    static const char* qualities[] = { "Eco 22k", "Studio 44k", "Ultra 96k" };
    return std::string (qualities[static_cast<int> (s.quality)]) + " " + std::to_string (static_cast<int> (s.precision))
           + "-bit";
}

class OfflineRender : public ::testing::TestWithParam<int>
{
};

TEST_P (OfflineRender, AsFastAsPossibleEqualsRealTimeAndIsWhole)
{
    const Settings start { static_cast<float> (GetParam() % 3), GetParam() < 3 ? 32.0f : 64.0f };
    const Settings other { static_cast<float> ((GetParam() + 1) % 3), 96.0f - start.precision };
    const auto fast = render (start, other, false);
    const auto paced = render (start, other, true);
    const auto what = named (start) + ", switched to " + named (other) + " and back";
    EXPECT_EQ (longestSilence (fast), 0u) << what;
    ASSERT_EQ (fast.out[0].size(), paced.out[0].size());
    for (int c = 0; c < 2; ++c)
    {
        const auto mismatch = std::mismatch (fast.out[c].begin(), fast.out[c].end(), paced.out[c].begin());
        EXPECT_EQ (mismatch.first, fast.out[c].end())
            << what << ": channel " << c << " differs first at frame " << (mismatch.first - fast.out[c].begin());
    }
}

INSTANTIATE_TEST_SUITE_P (EveryQualityAndPrecision, OfflineRender, ::testing::Range (0, 6));

} // namespace
} // namespace lv2host
