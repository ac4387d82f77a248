// Every host rate with every block size, including host blocks larger than
// the prepared size (which the processor splits into chunks): the output stays
// finite, the tail decays to silence and no offset is left behind.

#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace robustness
{
namespace
{
using tesk::Param;

struct MatrixCase
{
    double rate;
    int block;
    int quality;
};

std::string caseName (const ::testing::TestParamInfo<MatrixCase>& info)
{
    return std::to_string (static_cast<int> (info.param.rate)) + "Hz_block" + std::to_string (info.param.block)
           + "_quality" + std::to_string (info.param.quality);
}

std::vector<MatrixCase> allCases()
{
    std::vector<MatrixCase> cases;
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (int block : { 1, 7, 64, 512, 4096 })
            cases.push_back ({ rate, block, 0 });
    // The internal rate matters most against the host rate: the other two qualities at a few pairs.
    cases.push_back ({ 44100.0, 512, 1 });
    cases.push_back ({ 48000.0, 64, 1 });
    cases.push_back ({ 22050.0, 7, 2 });
    cases.push_back ({ 192000.0, 4096, 2 });
    return cases;
}

class SampleRateMatrix : public ::testing::TestWithParam<MatrixCase>
{
};

/** Sums per channel over one processed block. */
struct BlockStats
{
    double sum[2] {};
    float peak = 0;
    bool finite = true;

    void add (const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const float x = b.getSample (c, i);
                finite = finite && std::isfinite (x);
                sum[c] += x;
                peak = std::max (peak, std::abs (x));
            }
    }
};

TEST_P (SampleRateMatrix, OutputFiniteTailDecaysNoOffset)
{
    const auto [rate, block, quality] = GetParam();
    // A host block above 512 is larger than the prepared size: the processor chunks it.
    const int prepared = std::min (block, 512);

    ProcessorRig rig;
    rig.prepare (rate, prepared, block);
    rig.set (Param::quality, quality);
    rig.set (Param::decay, 0.5);
    rig.set (Param::predelay, 20.0);
    rig.set (Param::dryOn, 0.0);

    const auto samples = [rate = rate] (double seconds) { return static_cast<long> (seconds * rate); };

    // A burst of noise, then silence for the whole tail the processor announces.
    const long burst = samples (0.05);
    const long total = burst + samples (rig.processor.getTailLengthSeconds());
    const long lastWindow = samples (0.05);

    BlockStats all, window;
    for (long done = 0; done < total; done += block)
    {
        const int n = static_cast<int> (std::min<long> (block, total - done));
        if (done < burst)
            rig.fillNoise (n, 0.5f);
        else
            rig.fillSilence (n);
        rig.process();
        all.add (rig.buffer);
        if (done + n > total - lastWindow)
            window.add (rig.buffer);
    }

    ASSERT_TRUE (all.finite);
    EXPECT_GT (all.peak, 1e-3f) << "the burst produced no reverb";
    EXPECT_LT (window.peak, 1e-4f) << "the tail has not decayed by the announced tail length";
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (std::abs (window.sum[c] / static_cast<double> (lastWindow)), 1e-6) << "offset left in channel " << c;
}

INSTANTIATE_TEST_SUITE_P (HostRatesAndBlocks, SampleRateMatrix, ::testing::ValuesIn (allCases()), caseName);

} // namespace
} // namespace robustness
