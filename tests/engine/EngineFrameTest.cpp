/*
 * Checks the frame around the reverb network: rates, sample rate conversion, wet gain, choice of
 * precision and handling of odd input. Tests set parameters, call prepare and process small stereo
 * buffers, then read public getters or look inside through EngineInternals. Many depend on whether
 * a parameter is set before or after prepare, since prepare puts values in place directly while a
 * later change may fade in or re-allocate. The last test ties these together by comparing whole
 * renders for several host block sizes.
 */
#include "engine/Engine.h"
#include "support/EngineInternals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using tesk::Param;

namespace
{
// Two channels of n zeroed samples that can be handed to process as input, output or both at once.
struct Stereo
{
    explicit Stereo (int n) : left (static_cast<size_t> (n)), right (static_cast<size_t> (n)) {}
    std::vector<float> left, right;
    // The pointers are written anew on each call, so a copied Stereo points to its own samples and
    // not to those of its source. in() and out() share one array, which is harmless for in-place
    // use because both write the same addresses.
    const float* const* in()
    {
        ptrs[0] = left.data();
        ptrs[1] = right.data();
        return ptrs;
    }
    float* const* out()
    {
        ptrs[0] = left.data();
        ptrs[1] = right.data();
        return ptrs;
    }
    float* ptrs[2] {};
};
} // namespace

TEST (EngineFrame, NeverPreparedCopiesInputBitForBit)
{
    tesk::Engine engine;
    Stereo in (64), out (64);
    for (int i = 0; i < 64; ++i)
    {
        // The factor is below the smallest normal float, about 1.18e-38, so many of these samples
        // are denormal; a copy that flushed them to zero would not compare equal.
        in.left[static_cast<size_t> (i)] = std::sin (i * 1.3f) * 1e-39f * (i + 1); // denormals too
        in.right[static_cast<size_t> (i)] = -0.5f * i;
    }
    engine.process (in.in(), out.out(), 64);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);

    // The same copy in place, with input and output pointing to the same samples.
    auto same = in;
    engine.process (same.in(), same.out(), 64);
    EXPECT_EQ (same.left, in.left);
}

TEST (EngineFrame, PrepareReplacesBadRatesAndBlockSizes)
{
    tesk::Engine engine;
    // A zero rate becomes 48000 Hz and a zero block size becomes 1. The settings are already
    // mapped when prepare returns, so nothing is pending.
    engine.prepare (0, 0);
    EXPECT_EQ (engine.hostRate(), 48000);
    EXPECT_EQ (engine.hostBlockLimit(), 1);
    EXPECT_TRUE (tesk::EngineInternals::isPrepared (engine));
    EXPECT_FALSE (tesk::EngineInternals::mappingPending (engine));
}

TEST (EngineFrame, InternalRateFollowsQuality)
{
    struct Case
    {
        double quality;
        double rate;
    };
    // The fraction is dropped and low values are clamped: 0.9 counts as 0, 1.9 as 1, and -3 as 0.
    for (auto c : { Case { 0, 22050 }, Case { 0.9, 22050 }, Case { 1, 44100 }, Case { 1.9, 44100 }, Case { 2, 96000 },
                    Case { -3, 22050 } })
        EXPECT_EQ (tesk::Engine::internalRateFor (c.quality), c.rate) << c.quality;
}

TEST (EngineFrame, ResamplersPassThroughAtEqualRatesAndTickAtTheInternalRate)
{
    struct Case
    {
        double host;
        double quality;
        double ticksPerSample;
    };
    // The expected ratio is the network rate over the host rate. At 48000 Hz and quality 1 it is
    // 0.91875, so 20 blocks of 512 frames give about 9408 ticks.
    for (auto c : { Case { 44100, 1, 1.0 }, Case { 48000, 1, 44100.0 / 48000.0 }, Case { 48000, 2, 2.0 },
                    Case { 48000, 0, 22050.0 / 48000.0 } })
    {
        tesk::Engine engine;
        engine.setParameter (Param::quality, c.quality);
        engine.prepare (c.host, 512);
        EXPECT_EQ (tesk::EngineInternals::inputConverter (engine).passThrough, c.host == engine.networkRate());
        Stereo buffer (512);
        for (int block = 0; block < 20; ++block)
            engine.process (buffer.in(), buffer.out(), 512);
        // At equal rates the input converter is bypassed, so its write count stays 0. Otherwise
        // the tolerance of 0.01 allows about 102 ticks in 10240 frames, which leaves room for the
        // converter's start.
        if (tesk::EngineInternals::inputConverter (engine).passThrough)
            EXPECT_EQ (tesk::EngineInternals::inputConverter (engine).written, 0);
        else
            EXPECT_NEAR (static_cast<double> (tesk::EngineInternals::inputConverter (engine).produced) / (20 * 512),
                         c.ticksPerSample, 0.01);
    }
}

TEST (EngineFrame, WetGainTargetFollowsTheMixParameters)
{
    tesk::Engine engine;
    // The lowest level means silence: the target is exactly 0, not the 1e-5 that -100 dB would
    // give.
    engine.setParameter (Param::wetDb, -100);
    EXPECT_EQ (engine.wetTarget(), 0.0);
    engine.setParameter (Param::wetDb, 0);
    engine.setParameter (Param::quality, 1);
    EXPECT_DOUBLE_EQ (engine.wetTarget(), 1.0);
    // The target also holds a level correction for each quality: a factor of about 1.230 at
    // quality 0, 1 at quality 1 and about 1.093 at quality 2.
    engine.setParameter (Param::quality, 0);
    EXPECT_NEAR (engine.wetTarget(), std::pow (10.0, 1.80075 / 20.0), 1e-12);
    engine.setParameter (Param::quality, 2);
    EXPECT_NEAR (engine.wetTarget(), std::pow (10.0, 0.7735 / 20.0), 1e-12);
    // A switch value of 0.4 counts as off, which overrides level and quality.
    engine.setParameter (Param::wetOn, 0.4);
    EXPECT_EQ (engine.wetTarget(), 0.0);
}

// The owner mixes the dry signal: its level and switch never reach the engine's output.
TEST (EngineFrame, OutputIsTheWetSignalWhateverTheDrySettings)
{
    // Each call builds a new engine, so the runs differ in the dry settings alone.
    const auto impulseResponse = [] (double dryDb, double dryOn) {
        tesk::Engine engine;
        engine.setParameter (Param::dryDb, dryDb);
        engine.setParameter (Param::dryOn, dryOn);
        engine.prepare (48000, 512);
        Stereo buffer (512);
        buffer.left[0] = buffer.right[0] = 1.0f;
        engine.process (buffer.in(), buffer.out(), 512);
        // The dry level reads back as its default whatever was set.
        EXPECT_EQ (engine.parameter (Param::dryDb), tesk::paramInfo (Param::dryDb).def);
        return buffer.left;
    };
    // The impulse sits at frame 0, so any dry signal mixed in would show in this sample.
    const auto wet = impulseResponse (-100, 0);
    EXPECT_EQ (wet[0], 0.0f) << "the impulse itself is not in the output";
    EXPECT_EQ (impulseResponse (0, 1), wet);
    EXPECT_EQ (impulseResponse (6, 1), wet);
}

TEST (EngineFrame, ResetSetsGainsWithoutFade)
{
    tesk::Engine engine;
    engine.setParameter (Param::wetDb, -6);
    engine.prepare (48000, 64);
    // Prepare sets the gain straight to its target, here about 0.501, so the first block does not
    // fade in.
    EXPECT_EQ (tesk::EngineInternals::wetGain (engine), engine.wetTarget());
    EXPECT_NEAR (tesk::EngineInternals::wetGain (engine), std::pow (10.0, -6.0 / 20.0), 1e-12);
}

TEST (EngineFrame, SwitchingWetOffFadesOverAboutTenMilliseconds)
{
    tesk::Engine engine;
    engine.prepare (48000, 480);
    engine.setParameter (Param::wetOn, 0);
    Stereo buffer (480);
    engine.process (buffer.in(), buffer.out(), 480); // 10 ms: one time constant
    // The gain falls exponentially from 1, so one time constant leaves about 0.368.
    EXPECT_NEAR (tesk::EngineInternals::wetGain (engine), std::exp (-1.0), 0.01);
    for (int i = 0; i < 20; ++i)
        engine.process (buffer.in(), buffer.out(), 480);
    // After 21 time constants a pure exponential would still be near 7.6e-10; the exact comparison
    // needs the fade to end on zero.
    EXPECT_EQ (tesk::EngineInternals::wetGain (engine), 0.0);
}

TEST (EngineFrame, PrecisionSelectsExactlyOneCore)
{
    tesk::Engine engine;
    engine.prepare (48000, 64);
    // The core that is not in use is a null pointer, and a change of precision swaps which one
    // that is.
    EXPECT_NE (tesk::EngineInternals::singleNetwork (engine), nullptr);
    EXPECT_EQ (tesk::EngineInternals::doubleNetwork (engine), nullptr);
    engine.setParameter (Param::precision, 64); // re-allocates at once
    EXPECT_TRUE (engine.runsSixtyFourBit());
    EXPECT_EQ (tesk::EngineInternals::singleNetwork (engine), nullptr);
    EXPECT_NE (tesk::EngineInternals::doubleNetwork (engine), nullptr);
}

TEST (EngineFrame, NonFiniteInputDoesNotPoisonTheReverb)
{
    tesk::Engine engine;
    engine.prepare (44100, 256);
    Stereo buffer (256);
    // One bad sample in each channel, at different frames. In a feedback network a single NaN that
    // got in would keep going round.
    buffer.left[0] = std::numeric_limits<float>::quiet_NaN();
    buffer.right[3] = std::numeric_limits<float>::infinity();
    engine.process (buffer.in(), buffer.out(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (std::isfinite (buffer.left[static_cast<size_t> (i)])
                     && std::isfinite (buffer.right[static_cast<size_t> (i)]));
    // Another 20 blocks show that nothing bad was stored, and the impulse in block 5 sends a real
    // signal through the network again.
    for (int block = 0; block < 20; ++block)
    {
        Stereo next (256);
        next.left[0] = block == 5 ? 1.0f : 0.0f;
        engine.process (next.in(), next.out(), 256);
        for (int i = 1; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (next.left[static_cast<size_t> (i)])
                         && std::isfinite (next.right[static_cast<size_t> (i)]));
    }
}

// Whatever the host block size, a change of parameters and a reset at the same sample give the same
// output, bit for bit; after the reset the output is a fresh engine's with the new values.
TEST (EngineFrame, HostBlockSizeDoesNotChangeTheOutputAcrossChangesAndResets)
{
    // All three must be multiples of every block size used, since the change and the reset are
    // tested against block starts and each call processes a full block. With blocks of 1000
    // frames, start would never equal 4096.
    constexpr int total = 12288, changeAt = 4096, resetAt = 8192;
    const auto changeParams = [] (tesk::Engine& engine) {
        engine.setParameter (Param::type, 3);
        engine.setParameter (Param::decay, 4);
        engine.setParameter (Param::size, 60);
    };
    const auto render = [&] (int bits, int block, bool changedFromTheStart) {
        tesk::Engine engine;
        engine.setParameter (Param::precision, bits);
        if (changedFromTheStart)
            changeParams (engine);
        engine.prepare (48000, block);
        Stereo signal (total);
        uint32_t seed = 7;
        for (int i = 0; i < total; ++i)
        {
            // Unsigned arithmetic wraps, so the fixed seed gives the same noise in every render.
            // The top 24 bits fit a float exactly and, divided by 2^24, give values from -0.5 up
            // to just below 0.5.
            seed = seed * 1664525u + 1013904223u;
            signal.left[static_cast<size_t> (i)] = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
            signal.right[static_cast<size_t> (i)] = i % 300 == 0 ? 0.7f : 0.0f;
        }
        for (int start = 0; start < total; start += block)
        {
            if (start == changeAt)
                changeParams (engine);
            // The reset comes 4096 frames after the change, so the old room has been sounding
            // under the new values before it is cleared.
            if (start == resetAt)
                engine.reset();
            float* const chans[2] = { signal.left.data() + start, signal.right.data() + start };
            engine.process (chans, chans, block);
        }
        return signal;
    };
    for (const int bits : { 32, 64 })
    {
        const auto reference = render (bits, 512, false);
        const auto fresh = render (bits, 512, true);
        // Only the part after the reset can match, as the two renders start with different rooms.
        EXPECT_TRUE (std::equal (reference.left.begin() + resetAt, reference.left.end(), fresh.left.begin() + resetAt))
            << bits << "-bit: the new values did not all reach the network";
        for (const int block : { 1, 16, 64, 512 })
        {
            const auto blocks = render (bits, block, false);
            EXPECT_EQ (blocks.left, reference.left) << bits << "-bit, blocks of " << block;
            EXPECT_EQ (blocks.right, reference.right) << bits << "-bit, blocks of " << block;
        }
    }
}
