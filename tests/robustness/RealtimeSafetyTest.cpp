// The audio path allocates nothing and takes no lock: every processBlock call
// below runs with the allocation and lock counters armed, while the message
// thread (this thread, between blocks and outside the counted region) loads
// presets and moves parameters, quality and precision among them, whose
// switch then runs on the audio path, counted with the rest.

#include "AudioPathGuard.h"
#include "support/ProcessorInternals.h"
#include "ProcessorRig.h"
#include "engine/NetworkSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <string>

namespace robustness
{
namespace
{
using tesk::Param;

constexpr int preparedBlock = 512;

class RealtimeSafety : public ::testing::Test
{
protected:
    void SetUp() override { rig.prepare (48000.0, preparedBlock, 4 * preparedBlock); }

    // A guard around blocks that never reached the audio path (an unprepared
    // processor, a path that returns early) would count nothing and pass.
    void TearDown() override { EXPECT_GT (audioBlocks, 0) << "no block reached the audio path under the guard"; }

    /** Runs `blocks` noise blocks of n samples, each processBlock counted; records offenders. */
    void processCounted (const std::string& what, int n = preparedBlock, int blocks = 3)
    {
        for (int b = 0; b < blocks; ++b)
        {
            rig.fillNoise (n, 0.5f);
            rig.processor.inputPeaks()[0] = 0.0f; // the input meter: raised only on the way into the engine
            AudioPathCounts counts;
            {
                AudioPathGuard guard;
                rig.process();
                counts = guard.counts();
            }
            const std::string block = what + ", block " + std::to_string (b) + " of " + std::to_string (n) + " samples";
            if (! counts.clean())
                ADD_FAILURE() << block << ": " << counts.allocations << " allocations, " << counts.frees << " frees, "
                              << counts.locks << " locks";
            if (n == 0)
                continue;
            if (rig.processor.inputPeaks()[0].load() > 0.0f)
                ++audioBlocks;
            else
                ADD_FAILURE() << block << ": never reached the audio path, so the guard saw nothing of it";
        }
    }

    ProcessorRig rig;
    int audioBlocks = 0;
};

TEST (AudioPathGuardSelfCheck, SeesAllocationsFreesAndLocksOfTheArmedThreadOnly)
{
    std::mutex m;
    std::atomic<bool> go { false }, done { false };
    std::thread other ([&] {
        while (! go.load())
            std::this_thread::yield();
        ::operator delete (::operator new (16));
        done = true;
    });

    AudioPathCounts counts;
    {
        AudioPathGuard guard;
        void* volatile p = ::operator new (16);
        ::operator delete (p);
        {
            std::lock_guard<std::mutex> lock (m);
        }
        go = true;
        while (! done.load())
            std::this_thread::yield();
        counts = guard.counts();
    }
    other.join();
    EXPECT_EQ (counts.allocations, 1);
    EXPECT_EQ (counts.frees, 1);
    EXPECT_EQ (counts.locks, 1);
}

TEST_F (RealtimeSafety, EveryRoomTypeAtEveryQualityAndPrecision)
{
    for (int precision = 0; precision < 2; ++precision)
        for (int quality = 0; quality < 3; ++quality)
        {
            rig.set (Param::precision, precision == 0 ? 32.0 : 64.0);
            rig.set (Param::quality, quality);
            for (int type = 0; type < tesk::numRoomTypes; ++type)
            {
                rig.set (Param::type, type);
                processCounted ("type " + std::to_string (type) + ", quality " + std::to_string (quality)
                                + ", precision " + std::to_string (precision ? 64 : 32));
            }
        }
    EXPECT_TRUE (tesk::ProcessorInternals::engine (rig.processor).active().runsSixtyFourBit());
    EXPECT_DOUBLE_EQ (tesk::ProcessorInternals::engine (rig.processor).active().networkRate(), 96000.0);
}

TEST_F (RealtimeSafety, EveryPresetLoadedBetweenBlocks)
{
    auto& presets = rig.processor.presets;
    for (int precision = 0; precision < 2; ++precision)
        for (int i = 0; i < static_cast<int> (presets.entries().size()); ++i)
        {
            presets.load (i);
            // Presets carry their own precision; flip it afterwards so both cores see every preset.
            if (precision == 1)
                rig.set (Param::precision, 64.0);
            processCounted (
                "preset " + std::to_string (i) + " \"" + presets.entries()[static_cast<size_t> (i)]->name.toStdString()
                + "\", " + (tesk::ProcessorInternals::engine (rig.processor).active().runsSixtyFourBit() ? "64" : "32")
                + "-bit");
        }
    RecordProperty ("presets", static_cast<int> (presets.entries().size()));
}

TEST_F (RealtimeSafety, EveryParameterSweptAcrossItsRangeInBothPrecisions)
{
    for (int precision = 0; precision < 2; ++precision)
    {
        rig.set (Param::precision, precision == 0 ? 32.0 : 64.0);
        for (int i = 0; i < tesk::numParams; ++i)
        {
            const auto p = static_cast<Param> (i);
            for (float v : { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f })
            {
                rig.setNormalised (p, v);
                processCounted (
                    std::string (tesk::paramInfo (p).id) + " at " + std::to_string (v) + ", "
                        + (tesk::ProcessorInternals::engine (rig.processor).active().runsSixtyFourBit() ? "64" : "32")
                        + "-bit",
                    preparedBlock, 2);
            }
            rig.setNormalised (p, hostParameter (rig.processor, p).getDefaultValue());
        }
    }
}

TEST_F (RealtimeSafety, AHostsNormalisedSetReadBackOnTheAudioThread)
{
    // A VST3 host sets parameters on the audio thread as normalised floats; the plain value read back then (the
    // shortest decimal of that float, as a move from the audio thread compares it) is counted with the block.
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        auto& target = hostParameter (rig.processor, p);
        for (float v : { 0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f })
        {
            AudioPathCounts counts;
            {
                AudioPathGuard guard;
                target.setValue (v);
                rig.processor.hostParameters.moveFromAudioThread (p, rig.processor.hostParameters.plain (p));
                counts = guard.counts();
            }
            if (! counts.clean())
                ADD_FAILURE() << tesk::paramInfo (p).id << " at " << v << ": " << counts.allocations << " allocations, "
                              << counts.frees << " frees, " << counts.locks << " locks";
            processCounted (std::string (tesk::paramInfo (p).id) + " set to " + std::to_string (v) + " by a host",
                            preparedBlock, 1);
        }
        rig.setNormalised (p, target.getDefaultValue());
    }
}

TEST_F (RealtimeSafety, BlockSizesChangingWithinAndBeyondThePreparedSize)
{
    for (int quality = 0; quality < 3; ++quality)
    {
        rig.set (Param::quality, quality);
        for (int n : { 1, 7, 64, 333, 511, preparedBlock, 0, 1000, 4 * preparedBlock })
            processCounted ("host block of " + std::to_string (n) + " samples, quality " + std::to_string (quality), n);
    }
    rig.prepare (44100.0, 64, 4 * preparedBlock);
    for (int n : { 64, 1, 63, 1000 })
        processCounted ("after re-preparing for 64 samples, host block of " + std::to_string (n), n);
}

TEST_F (RealtimeSafety, ResetAndStateRestoreBetweenBlocks)
{
    juce::MemoryBlock state;
    rig.set (Param::quality, 2);
    rig.processor.getStateInformation (state);
    rig.set (Param::quality, 0);
    rig.set (Param::precision, 64.0);
    processCounted ("before restore");
    rig.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    processCounted ("after restore");
    rig.processor.reset();
    processCounted ("after reset");
    EXPECT_DOUBLE_EQ (tesk::ProcessorInternals::engine (rig.processor).active().networkRate(), 96000.0);
}

// The network's settings are a plain value of the engine: comparing two touches no heap, so it may run anywhere.
TEST (NetworkSettingsComparison, AllocatesNothing)
{
    tesk::NetworkSettings a, b;
    b.combs[1][tesk::NetworkLimits::combsPerChannel - 1].gain[2] = 0.5;
    AudioPathCounts counts;
    bool same = false, differ = true;
    {
        AudioPathGuard guard;
        same = a == tesk::NetworkSettings {};
        differ = a == b;
        counts = guard.counts();
    }
    EXPECT_TRUE (same);
    EXPECT_FALSE (differ);
    EXPECT_TRUE (counts.clean()) << counts.allocations << " allocations, " << counts.frees << " frees";
}

} // namespace
} // namespace robustness
