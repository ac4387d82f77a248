#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tesk::Param;

namespace
{
struct Stereo
{
    explicit Stereo (int n) : left (static_cast<size_t> (n)), right (static_cast<size_t> (n)) {}
    std::vector<float> left, right;
    const float* const* in() { ptrs[0] = left.data(); ptrs[1] = right.data(); return ptrs; }
    float* const* out() { ptrs[0] = left.data(); ptrs[1] = right.data(); return ptrs; }
    float* ptrs[2] {};
};
} // namespace

TEST (EngineFrame, NeverPreparedCopiesInputBitForBit)
{
    tesk::Engine engine;
    Stereo in (64), out (64);
    for (int i = 0; i < 64; ++i)
    {
        in.left[static_cast<size_t> (i)] = std::sin (i * 1.3f) * 1e-39f * (i + 1); // denormals too
        in.right[static_cast<size_t> (i)] = -0.5f * i;
    }
    engine.process (in.in(), out.out(), 64);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);

    auto same = in;
    engine.process (same.in(), same.out(), 64);
    EXPECT_EQ (same.left, in.left);
}

TEST (EngineFrame, PrepareReplacesBadRatesAndBlockSizes)
{
    tesk::Engine engine;
    engine.prepare (0, 0);
    EXPECT_EQ (engine.sampleRate, 48000);
    EXPECT_EQ (engine.maxBlockSize, 1);
    EXPECT_TRUE (engine.prepared);
    EXPECT_FALSE (engine.paramsDirty);
}

TEST (EngineFrame, InternalRateFollowsQuality)
{
    struct Case { double quality; double rate; };
    for (auto c : { Case { 0, 22050 }, Case { 0.9, 22050 }, Case { 1, 44100 }, Case { 1.9, 44100 }, Case { 2, 96000 }, Case { -3, 22050 } })
        EXPECT_EQ (tesk::Engine::internalRateFor (c.quality), c.rate) << c.quality;
}

TEST (EngineFrame, ResamplersPassThroughAtEqualRatesAndTickAtTheInternalRate)
{
    struct Case { double host; double quality; double ticksPerSample; };
    for (auto c : { Case { 44100, 1, 1.0 }, Case { 48000, 1, 44100.0 / 48000.0 }, Case { 48000, 2, 2.0 }, Case { 48000, 0, 22050.0 / 48000.0 } })
    {
        tesk::Engine engine;
        engine.params[Param::quality] = c.quality;
        engine.prepare (c.host, 512);
        EXPECT_EQ (engine.inResampler.passThrough, c.host == engine.internalRate);
        Stereo buffer (512);
        for (int block = 0; block < 20; ++block)
            engine.process (buffer.in(), buffer.out(), 512);
        if (engine.inResampler.passThrough)
            EXPECT_EQ (engine.inResampler.written, 0);
        else
            EXPECT_NEAR (static_cast<double> (engine.inResampler.produced) / (20 * 512), c.ticksPerSample, 0.01);
    }
}

TEST (EngineFrame, GainTargetsFollowTheMixParameters)
{
    tesk::Engine engine;
    engine.params[Param::dryDb] = -100;
    engine.params[Param::dryOn] = 1;
    EXPECT_EQ (engine.dryTarget(), 0.0);
    engine.params[Param::dryDb] = -6;
    EXPECT_NEAR (engine.dryTarget(), std::pow (10.0, -6.0 / 20.0), 1e-12);
    engine.params[Param::dryOn] = 0.4;
    EXPECT_EQ (engine.dryTarget(), 0.0);

    engine.params[Param::wetDb] = -100;
    EXPECT_EQ (engine.wetTarget(), 0.0);
    engine.params[Param::wetDb] = 0;
    engine.params[Param::quality] = 1;
    EXPECT_DOUBLE_EQ (engine.wetTarget(), 1.0);
    engine.params[Param::quality] = 0;
    EXPECT_NEAR (engine.wetTarget(), std::pow (10.0, 1.80075 / 20.0), 1e-12);
    engine.params[Param::quality] = 2;
    EXPECT_NEAR (engine.wetTarget(), std::pow (10.0, 0.7735 / 20.0), 1e-12);
}

TEST (EngineFrame, ResetSetsGainsWithoutFade)
{
    tesk::Engine engine;
    engine.params[Param::dryDb] = 0;
    engine.prepare (48000, 64);
    EXPECT_EQ (engine.dryGain, 1.0);
    EXPECT_EQ (engine.wetGain, 1.0);
}

TEST (EngineFrame, SwitchingWetOffFadesOverAboutTenMilliseconds)
{
    tesk::Engine engine;
    engine.prepare (48000, 480);
    engine.params[Param::wetOn] = 0;
    engine.paramsDirty = true;
    Stereo buffer (480);
    engine.process (buffer.in(), buffer.out(), 480); // 10 ms: one time constant
    EXPECT_NEAR (engine.wetGain, std::exp (-1.0), 0.01);
    for (int i = 0; i < 20; ++i)
        engine.process (buffer.in(), buffer.out(), 480);
    EXPECT_EQ (engine.wetGain, 0.0);
}

TEST (EngineFrame, PrecisionSelectsExactlyOneCore)
{
    tesk::Engine engine;
    engine.prepare (48000, 64);
    EXPECT_NE (engine.coreF, nullptr);
    EXPECT_EQ (engine.coreD, nullptr);
    engine.params[Param::precision] = 64;
    engine.reallocate();
    EXPECT_TRUE (engine.useDouble);
    EXPECT_EQ (engine.coreF, nullptr);
    EXPECT_NE (engine.coreD, nullptr);
}

TEST (EngineFrame, NonFiniteInputDoesNotPoisonTheReverb)
{
    tesk::Engine engine;
    engine.params[Param::dryDb] = 0;
    engine.prepare (44100, 256);
    Stereo buffer (256);
    buffer.left[0] = std::numeric_limits<float>::quiet_NaN();
    buffer.right[3] = std::numeric_limits<float>::infinity();
    engine.process (buffer.in(), buffer.out(), 256);
    EXPECT_TRUE (std::isnan (buffer.left[0])) << "the dry path passes the sample unchanged";
    for (int block = 0; block < 20; ++block)
    {
        Stereo next (256);
        next.left[0] = block == 5 ? 1.0f : 0.0f;
        engine.process (next.in(), next.out(), 256);
        for (int i = 1; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (next.left[static_cast<size_t> (i)]) && std::isfinite (next.right[static_cast<size_t> (i)]));
    }
}
