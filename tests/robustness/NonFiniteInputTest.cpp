// One NaN or infinite input sample: the engine hears silence in its place, so
// the wet signal stays finite and the reverb keeps working, while the dry path
// passes the sample through unchanged.

#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace robustness
{
namespace
{
using tesk::Param;

struct BadSample
{
    const char* name;
    float value;
    int channel;
};

constexpr int block = 256;
constexpr int badIndex = 100;
constexpr int impulseBlock = 8;

class NonFiniteInput : public ::testing::TestWithParam<BadSample>
{
protected:
    /** Runs 40 blocks: the bad sample (or zero) in block 1, an impulse in block 8; returns every output sample. */
    static std::vector<float> run (ProcessorRig& rig, float bad, int channel)
    {
        std::vector<float> out;
        for (int b = 0; b < 40; ++b)
        {
            rig.fillSilence (block);
            if (b == 1)
                rig.buffer.setSample (channel, badIndex, bad);
            if (b == impulseBlock)
            {
                rig.buffer.setSample (0, 0, 0.8f);
                rig.buffer.setSample (1, 0, 0.8f);
            }
            rig.process();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    out.push_back (rig.buffer.getSample (c, i));
        }
        return out;
    }

    static size_t indexOf (int blockIndex, int channel, int i)
    {
        return static_cast<size_t> ((blockIndex * 2 + channel) * block + i);
    }

    static void prepare (ProcessorRig& rig, bool dryOn)
    {
        // Set before preparing, so the dry gain starts at its target instead of ramping there.
        rig.set (Param::dryOn, dryOn ? 1.0 : 0.0);
        rig.set (Param::dryDb, 0.0);
        rig.set (Param::decay, 1.0);
        rig.prepare (48000.0, block, block);
    }
};

// Caught a silent dry gain multiplying the bad sample (0 * NaN, 0 * inf) into a wet-only output.
TEST_P (NonFiniteInput, SilentDryGainLeaksNoBadSampleAndTheReverbKeepsWorking)
{
    const auto bad = GetParam();
    ProcessorRig poisoned, clean;
    prepare (poisoned, false);
    prepare (clean, false);

    const auto out = run (poisoned, bad.value, bad.channel);
    const auto reference = run (clean, 0.0f, bad.channel);

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << "sample " << i;

    // The engine took the bad sample as silence: the same output as with a zero there.
    EXPECT_EQ (out, reference);

    double tail = 0;
    for (int b = impulseBlock + 1; b < 40; ++b)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                tail += std::abs (out[indexOf (b, c, i)]);
    EXPECT_GT (tail, 1.0) << "the impulse after the bad sample left no tail";
}

TEST_P (NonFiniteInput, DryPathPassesTheSampleThroughUnchanged)
{
    const auto bad = GetParam();
    ProcessorRig poisoned, clean;
    prepare (poisoned, true);
    prepare (clean, true);

    auto out = run (poisoned, bad.value, bad.channel);
    const auto reference = run (clean, 0.0f, bad.channel);

    const auto at = indexOf (1, bad.channel, badIndex);
    if (std::isnan (bad.value))
        EXPECT_TRUE (std::isnan (out[at]));
    else
        EXPECT_EQ (out[at], bad.value);

    // Everywhere else the output is the clean run's.
    out[at] = reference[at];
    EXPECT_EQ (out, reference);
}

INSTANTIATE_TEST_SUITE_P (Samples, NonFiniteInput,
                          ::testing::Values (BadSample { "NaNLeft", std::numeric_limits<float>::quiet_NaN(), 0 },
                                             BadSample { "NaNRight", std::numeric_limits<float>::quiet_NaN(), 1 },
                                             BadSample { "PlusInfLeft", std::numeric_limits<float>::infinity(), 0 },
                                             BadSample { "MinusInfRight", -std::numeric_limits<float>::infinity(), 1 }),
                          [] (const auto& test) { return std::string (test.param.name); });

} // namespace
} // namespace robustness
