/*
 * Drives a real processor the way a host does: parameters are moved through their host objects,
 * blocks go through processBlock, and the results are read from the buffer, the peak meters and
 * the engine inside. Most tests set parameters, prepare, process and then compare, and the order
 * matters: a value set before prepareToPlay is in force from the first sample, while one set later
 * arrives with the next block and may ramp or switch engines. ProcessorInternals and
 * EngineInternals open the state that the public interface does not show. Each test builds its own
 * processor, so nothing carries over between them.
 */
#include "plugin/HostValue.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ParameterText.h"
#include "support/AddressSpaceLimit.h"
#include "support/ProcessorInternals.h"
#include "support/EngineInternals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tesk::Param;

namespace
{
juce::RangedAudioParameter& parameter (TeskReverbProcessor& p, Param id) { return p.hostParameters.parameter (id); }

// Takes the value in the parameter's own unit, such as dB or metres. It is converted first because
// setValueNotifyingHost expects the normalised 0 to 1 form.
void setPlain (TeskReverbProcessor& p, Param id, float plain)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (plain));
}

// Dispatches messages for 50 ms, so that work posted to the message thread can run before the test
// looks at its effect.
void runMessageLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

// Processing overwrites the buffer in place, so a test that needs steady input builds a new block
// for each call.
juce::AudioBuffer<float> constantBlock (int samples, float left, float right)
{
    juce::AudioBuffer<float> buffer (2, samples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, samples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, samples);
    return buffer;
}

void process (TeskReverbProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

TEST (ProcessorParameters, HostSeesTheTableInOrder)
{
    TeskReverbProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), tesk::numParams);
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto& info = tesk::paramInfo (static_cast<Param> (i));
        // The assertion after the cast ends the test on a parameter of another class, before the
        // pointer is used.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (info.id));
        EXPECT_EQ (ranged->getName (100), juce::String (info.name));
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (ranged->isAutomatable());
    }
}

TEST (ProcessorParameters, DefaultsAndTextsAreTheHostOnes)
{
    TeskReverbProcessor p;
    struct Case
    {
        Param id;
        float plainDefault;
        const char* text;
    };
    // Expected default in plain units, and the text shown for it. The switches and choices are
    // given by index, so quality 1 is the second entry of its list.
    const Case cases[] = {
        { Param::type, 0, "Velvet" },         { Param::decay, 1.8f, "1.80 s" }, { Param::size, 40, "40.0 m" },
        { Param::predelay, 0, "0 ms" },       { Param::ratioMid, 1, "1.00x" },  { Param::xoverHi, 4000, "4.00 kHz" },
        { Param::width, 160, "160\xc2\xb0" }, { Param::loCut, 20, "Off" },      { Param::hiCut, 12000, "12.00 kHz" },
        { Param::quality, 1, "Studio 44k" },  { Param::precision, 0, "Off" },   { Param::dryDb, 0, "0.0 dB" },
        { Param::wetDb, 0, "0.0 dB" },        { Param::dryOn, 1, "On" },        { Param::wetOn, 1, "On" },
        { Param::diffusion, 70, "70 %" },
    };
    for (const auto& c : cases)
    {
        auto& param = parameter (p, c.id);
        const float def = param.getDefaultValue();
        // The tolerance has a fixed and a relative part, because the default passes through a
        // normalised float: it is 0.0001 for a default of 0 and about 0.012 for 12000.
        EXPECT_NEAR (param.convertFrom0to1 (def), c.plainDefault, 1e-4 + 1e-6 * c.plainDefault)
            << tesk::paramInfo (c.id).id;
        // The degree sign is two bytes in UTF-8, so the text has to be decoded explicitly; a plain
        // juce::String constructor expects ASCII.
        EXPECT_EQ (param.getText (def, 100), juce::String (juce::CharPointer_UTF8 (c.text)))
            << tesk::paramInfo (c.id).id;
    }
    EXPECT_EQ (parameter (p, Param::type).getAllValueStrings().size(), 13);
    EXPECT_EQ (parameter (p, Param::quality).getAllValueStrings()[2], "Ultra 96k");
}

TEST (ProcessorParameters, EngineNeverSeesTheDryLevelAndGetsBitDepths)
{
    TeskReverbProcessor p;
    p.prepareToPlay (48000, 64);
    setPlain (p, Param::dryDb, 3.0f);
    setPlain (p, Param::dryOn, 1.0f);
    setPlain (p, Param::precision, 1.0f);
    auto buffer = constantBlock (64, 0.5f, 0.5f);
    process (p, buffer);
    runMessageLoop();
    // The dry level was moved to 3 dB, yet the engine still holds the table's default, because the
    // dry gain is applied outside it. Precision arrives as a bit depth: the host's 1 becomes 64.
    EXPECT_EQ (tesk::ProcessorInternals::engine (p).parameter (Param::dryDb), tesk::paramInfo (Param::dryDb).def);
    EXPECT_EQ (tesk::ProcessorInternals::engine (p).parameter (Param::precision), 64.0);
    setPlain (p, Param::precision, 0.0f);
    process (p, buffer);
    EXPECT_EQ (tesk::ProcessorInternals::engine (p).parameter (Param::precision), 32.0);
}

// The host's switch and the plain bit depth, both ways; every other value passes unchanged.
TEST (ProcessorParameters, HostAndPlainValuesDifferOnlyForPrecision)
{
    struct Case
    {
        Param p;
        double host;
        double plain;
    };
    for (const auto& c : { Case { Param::precision, 1, 64 }, Case { Param::precision, 0, 32 },
                           Case { Param::type, 2, 2 }, Case { Param::decay, 7.5, 7.5 }, Case { Param::dryOn, 1, 1 } })
    {
        EXPECT_EQ (tesk::plainFromHost (c.p, c.host), c.plain) << tesk::paramInfo (c.p).id;
        EXPECT_EQ (tesk::hostFromPlain (c.p, c.plain), c.host) << tesk::paramInfo (c.p).id;
    }
    // A host value of exactly 0.5 already counts as on. In the other direction the threshold
    // itself gives 1, and 47.9 gives 0.
    EXPECT_EQ (tesk::plainFromHost (Param::precision, 0.5), 64.0);
    EXPECT_EQ (tesk::plainFromHost (Param::precision, 0.49), 32.0);
    EXPECT_EQ (tesk::hostFromPlain (Param::precision, tesk::precisionThreshold), 1.0);
    EXPECT_EQ (tesk::hostFromPlain (Param::precision, 47.9), 0.0);
}

TEST (ProcessorParameters, NonFiniteHostValueNeverReachesTheEngine)
{
    TeskReverbProcessor p;
    p.prepareToPlay (48000, 64);
    // The NaN goes in as the normalised value, without setPlain, so no range conversion in this
    // test touches it first.
    parameter (p, Param::wetDb).setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    auto buffer = constantBlock (64, 0.5f, 0.5f);
    process (p, buffer);
    // Both the stored parameter and the audio are checked, since a NaN that got into a feedback
    // path would stay in the output even after the parameter had recovered.
    EXPECT_TRUE (std::isfinite (tesk::ProcessorInternals::engine (p).parameter (Param::wetDb)));
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}

// The audio thread scans the parameters only after a change was flagged: a move through the
// host's parameter must never be missed, whichever parameter and however many blocks later.
TEST (ProcessorParameters, EveryMoveBetweenBlocksReachesTheEngineInTheNextBlock)
{
    TeskReverbProcessor p;
    p.prepareToPlay (48000, 16);
    auto buffer = constantBlock (16, 0.1f, 0.1f);
    for (int b = 0; b < 4; ++b)
        process (p, buffer); // nothing moved: these blocks skip the scan
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto id = static_cast<Param> (i);
        if (id == Param::quality || id == Param::precision || id == Param::dryDb || id == Param::dryOn)
            continue; // the message thread's, or never the engine's
        auto& param = parameter (p, id);
        // Jumps to the other half of the range, so each move is at least 0.3 wide: 0.3 goes to
        // 0.8, and 0.9 goes to 0.2. A choice or switch therefore changes its value too.
        const float moved = param.getValue() < 0.5f ? 0.8f : 0.2f;
        param.setValueNotifyingHost (moved);
        process (p, buffer);
        // The expected value takes the same path as the real one, through the parameter's range
        // and then engineValue, so rounding and snapping to steps agree and an exact comparison is
        // possible.
        EXPECT_EQ (tesk::ProcessorInternals::engine (p).parameter (id),
                   tesk::engineValue (id, param.convertFrom0to1 (moved)))
            << tesk::paramInfo (id).id;
        // A block without a move lets the flag settle, so the next parameter has to raise it again
        // by itself and can't profit from the one before.
        process (p, buffer);
    }

    // A wrapper's move from the audio thread, which tells no listener.
    auto& decay = parameter (p, Param::decay);
    // The expected 7.0 below goes to the normalised form and back, because the parameter keeps a
    // float in 0 to 1 and the engine gets what that float gives.
    p.hostParameters.moveFromAudioThread (Param::decay, 7.0);
    process (p, buffer);
    EXPECT_EQ (tesk::ProcessorInternals::engine (p).parameter (Param::decay),
               tesk::engineValue (Param::decay, decay.convertFrom0to1 (decay.convertTo0to1 (7.0f))));
}

// The dry level follows its parameters only through the same scan.
TEST (ProcessorParameters, DryLevelMoveIsHeardAfterTheFlag)
{
    TeskReverbProcessor p;
    p.prepareToPlay (48000, 16);
    // With the reverb off, the output is the dry path alone and its gain can be read straight from
    // a sample.
    setPlain (p, Param::wetOn, 0.0f);
    auto buffer = constantBlock (16, 0.5f, 0.5f);
    // 200 blocks of 16 are 3200 samples, about 67 ms, well past the 20 ms dry ramp. The block is
    // refilled each time because the previous output would otherwise become the next input.
    for (int b = 0; b < 200; ++b)
        buffer = constantBlock (16, 0.5f, 0.5f), process (p, buffer);
    EXPECT_NEAR (buffer.getSample (0, 15), 0.5f, 2e-3f);
    setPlain (p, Param::dryDb, -6.0f);
    for (int b = 0; b < 200; ++b)
        buffer = constantBlock (16, 0.5f, 0.5f), process (p, buffer);
    // -6 dB is a gain of about 0.501, so the input of 0.5 should come out near 0.2506.
    EXPECT_NEAR (buffer.getSample (0, 15), 0.5f * std::pow (10.0f, -6.0f / 20.0f), 2e-3f);
}

TEST (ProcessorBlocks, SilentAndUnmeteredBeforePrepare)
{
    TeskReverbProcessor p;
    auto buffer = constantBlock (128, 0.5f, -0.5f);
    process (p, buffer);
    // An unprepared processor clears the block; it does not pass the input through. The peaks stay
    // at zero although the input was not silent.
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
    EXPECT_EQ (p.inputPeaks()[0].load(), 0.0f);
    EXPECT_EQ (p.outputPeaks()[1].load(), 0.0f);
}

// Run by ProcessorBlocks.APrepareWithoutTheMemoryItNeedsStaysSilentAndSaysWhy in a child process.
TEST (ProcessorMemory, DISABLED_PreparedUnderAnAddressSpaceLimit)
{
    TeskReverbProcessor p;
    ASSERT_TRUE (testing_support::limitAddressSpace());
    // A host (the VST3 wrapper, the app) calls this with no handler around it.
    p.prepareToPlay (48000, 512);
    // Lifted before any check, as the messages, the buffer and the test framework need memory of
    // their own.
    testing_support::liftAddressSpaceLimit();
    EXPECT_TRUE (p.memoryFailure().startsWith ("not enough memory for ")) << p.memoryFailure();
    auto buffer = constantBlock (512, 0.5f, -0.5f);
    process (p, buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f) << "silent, not half prepared";

    // Once the memory is there, the next prepare plays.
    p.prepareToPlay (48000, 512);
    EXPECT_EQ (p.memoryFailure(), "");
    // 20 blocks of 512 are about 213 ms. Only the last one is measured, and it must carry sound.
    for (int i = 0; i < 20; ++i)
    {
        buffer = constantBlock (512, 0.5f, -0.5f);
        process (p, buffer);
    }
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);
}

TEST (ProcessorBlocks, APrepareWithoutTheMemoryItNeedsStaysSilentAndSaysWhy)
{
    // std::bad_alloc once escaped prepareToPlay into the host, which aborted.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps far more than the limit leaves";
#endif
    // The limit holds for a whole process, so the test runs in a child and leaves this one
    // untouched. Its DISABLED_ prefix keeps it out of ordinary runs, and an exit code of 0 means
    // that it passed.
    EXPECT_EQ (testing_support::runTestInChild ("ProcessorMemory.DISABLED_PreparedUnderAnAddressSpaceLimit", 48), 0);
}

TEST (ProcessorBlocks, BlockSizeOfZeroOrOneGivesChunksOfOne)
{
    for (int size : { 0, 1 })
    {
        TeskReverbProcessor p;
        p.prepareToPlay (44100, size);
        // A length of 0 is raised to 1, and the engine is prepared for the same limit as the
        // processor's chunk.
        EXPECT_EQ (tesk::ProcessorInternals::chunkLength (p), 1);
        EXPECT_EQ (tesk::ProcessorInternals::engine (p).active().hostBlockLimit(), 1);
    }
}

// One call of prepareToPlay and its expected outcome: rate and block are passed in, preparedRate
// and preparedChunk are what the engine and the processor must settle on. The damage text is
// printed when a check fails.
struct HostileSetup
{
    const char* damage;
    double rate;
    int block;
    double preparedRate;
    int preparedChunk;
};

// What VST3 and standalone hosts may pass to prepareToPlay: the engine takes
// the nearest supported rate and the processor a bounded chunk, and a block plays.
TEST (ProcessorBlocks, HostileRatesAndBlockLengthsAreBoundedAtPrepare)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Rates are clamped to 8000 and 768000, so 0.4 gives the lower end and both 2e9 and infinity
    // the upper. NaN has no nearest rate and becomes 48000.
    for (const auto& c : { HostileSetup { "infinity aborted with a length error", inf, 512, 768000, 512 },
                           HostileSetup { "1e19 aborted with a length error", 1e19, 512, 768000, 512 },
                           HostileSetup { "0.4 rounded to zero and hung the block", 0.4, 512, 8000, 512 },
                           HostileSetup { "2e9 took 13 s and 10 GB", 2e9, 512, 768000, 512 },
                           HostileSetup { "NaN", std::nan (""), 512, 48000, 512 },
                           HostileSetup { "INT_MAX reserved 16 GB", 48000, std::numeric_limits<int>::max(), 48000,
                                          TeskReverbProcessor::longestPreparedBlock } })
    {
        TeskReverbProcessor p;
        p.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (tesk::ProcessorInternals::engine (p).active().hostRate(), c.preparedRate) << c.damage;
        EXPECT_EQ (tesk::ProcessorInternals::chunkLength (p), c.preparedChunk) << c.damage;
        // 100 samples longer than the largest chunk, so the block has to be split in every case,
        // including the one with the longest prepared length.
        auto buffer = constantBlock (TeskReverbProcessor::longestPreparedBlock + 100, 0.5f, 0.5f);
        process (p, buffer);
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, buffer.getNumSamples()))) << c.damage;
    }
}

TEST (ProcessorBlocks, DryRampIsLinearAndContinuesAcrossChunks)
{
    TeskReverbProcessor p;
    setPlain (p, Param::wetOn, 0);
    // Switched off before the preparation, so the dry gain starts at 0 and the later switch has
    // the full way to climb.
    setPlain (p, Param::dryOn, 0);
    p.prepareToPlay (48000, 256);
    EXPECT_EQ (tesk::ProcessorInternals::chunkLength (p), 256);

    setPlain (p, Param::dryOn, 1);
    // The ramp ends at index 959, inside the fourth call, after crossing three chunk borders. A
    // gain that restarted or jumped at 256, 512 or 768 would miss the line there, and the last 40
    // samples must hold unity.
    auto buffer = constantBlock (1000, 1.0f, 1.0f); // four engine calls: 256, 256, 256, 232
    process (p, buffer);

    // 20 ms at 48 kHz: 960 samples from 0 to unity.
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), std::min (1.0f, (i + 1) / 960.0f), 1e-5) << i;
}

TEST (ProcessorBlocks, DefaultMixesTheInputAtUnityOnTopOfTheReverb)
{
    TeskReverbProcessor p;
    setPlain (p, Param::wetOn, 0);
    p.prepareToPlay (44100, 512);
    auto buffer = constantBlock (512, 0.25f, -0.5f);
    process (p, buffer);
    // A 20 ms ramp would take 882 samples at 44.1 kHz and still be running at index 511. Exact
    // unity here shows that the preparation starts the dry gain at its target.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 511), 0.25f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 511), -0.5f);
}

// The dry level's bottom is "-inf dB": silence, not a gain of -100 dB.
TEST (ProcessorBlocks, DryLevelAtItsBottomOrSwitchedOffIsSilence)
{
    struct Case
    {
        float dryDb, dryOn;
        double gain;
    };
    // The -99 dB row is the neighbour of the silent bottom: its gain is about 0.0000112, small but
    // not zero, so only -100 may be treated as off.
    const Case cases[] = {
        { -100, 1, 0 }, { -99, 1, std::pow (10.0, -99.0 / 20) }, { 0, 0, 0 }, { 6, 1, std::pow (10.0, 6.0 / 20) }
    };
    for (const auto& c : cases)
    {
        TeskReverbProcessor p;
        setPlain (p, Param::wetOn, 0);
        setPlain (p, Param::dryDb, c.dryDb);
        setPlain (p, Param::dryOn, c.dryOn);
        p.prepareToPlay (48000, 512);
        auto buffer = constantBlock (512, 0.5f, 0.5f);
        process (p, buffer);
        // Silence is compared exactly. The other rows use a tolerance relative to the gain, as a
        // fixed one would let 0 pass for -99 dB.
        if (c.gain == 0)
            EXPECT_EQ (buffer.getSample (0, 511), 0.0f) << c.dryDb << " dB, on " << c.dryOn;
        else
            EXPECT_NEAR (buffer.getSample (0, 511), 0.5 * c.gain, 1e-4 * c.gain) << c.dryDb << " dB";
    }
}

TEST (ProcessorBlocks, PeaksAreRaisedAndTakenByExchange)
{
    TeskReverbProcessor p;
    p.prepareToPlay (44100, 256);
    auto buffer = constantBlock (256, 0.0f, 0.0f);
    // Negative on purpose: the meter must report the magnitude, 0.7, and not the signed maximum.
    buffer.setSample (0, 10, -0.7f);
    buffer.setSample (1, 20, 0.3f);
    process (p, buffer);
    EXPECT_FLOAT_EQ (p.inputPeaks()[0].exchange (0.0f), 0.7f);
    EXPECT_FLOAT_EQ (p.inputPeaks()[1].exchange (0.0f), 0.3f);
    // A lower bound only, since the reverb is mixed on top of the dry 0.7 and may shift the peak a
    // little.
    EXPECT_GE (p.outputPeaks()[0].load(), 0.7f * 0.99f);

    // The exchanges above set the input peaks back to 0, so this block can raise them to 0.1.
    // Without the reset the higher 0.7 would remain, because a block only raises a peak.
    auto quiet = constantBlock (256, 0.1f, 0.1f);
    process (p, quiet);
    EXPECT_FLOAT_EQ (p.inputPeaks()[0].load(), 0.1f);
}

TEST (ProcessorBlocks, MonoInputIsProcessedAsTwoEqualChannels)
{
    TeskReverbProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (p.setBusesLayout (layout));
    setPlain (p, Param::wetOn, 0); // the dry path shows the copy; the reverb itself is not symmetric
    p.prepareToPlay (48000, 512);

    // The buffer has two channels because the output is stereo. The mono input occupies the first;
    // the second starts cleared and must be filled from it.
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, std::sin (i * 0.05f) * 0.5f);
    process (p, buffer);
    EXPECT_FLOAT_EQ (p.inputPeaks()[0].load(), p.inputPeaks()[1].load());
    for (int i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
}

TEST (ProcessorBlocks, LayoutsNeedStereoOutAndStereoOrMonoIn)
{
    TeskReverbProcessor p;
    // Builds a layout with one input and one output bus and asks the processor whether it would
    // accept it, without applying it.
    const auto supported = [&p] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return p.checkBusesLayoutSupported (layout);
    };
    EXPECT_TRUE (supported (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    EXPECT_TRUE (supported (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    EXPECT_FALSE (supported (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono()));
    EXPECT_FALSE (supported (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo()));
}

TEST (ProcessorEngineChanges, QualityAndPrecisionSwitchOnTheAudioThreadWithTheDryKept)
{
    TeskReverbProcessor p;
    p.prepareToPlay (48000, 128);
    EXPECT_EQ (tesk::ProcessorInternals::engine (p).active().networkRate(), 44100);
    auto playing = constantBlock (128, 0.1f, 0.1f);
    process (p, playing);

    // No message loop runs after these two changes, so the blocks themselves have to bring the new
    // engine in.
    setPlain (p, Param::quality, 2);
    setPlain (p, Param::precision, 1);
    // Long enough for the input to move over to the new engine; the dry path plays on throughout.
    for (int b = 0; b < 20; ++b)
    {
        auto buffer = constantBlock (128, 0.1f, 0.1f);
        process (p, buffer);
        // The dry input is 0.1, so a block that lost it during the switch would fall below half of
        // that.
        ASSERT_GT (buffer.getMagnitude (0, 0, 128), 0.05f) << "block " << b;
    }
    EXPECT_EQ (tesk::ProcessorInternals::engine (p).active().networkRate(), 96000);
    EXPECT_TRUE (tesk::ProcessorInternals::engine (p).active().runsSixtyFourBit());
    EXPECT_NE (tesk::EngineInternals::doubleNetwork (tesk::ProcessorInternals::engine (p).active()), nullptr);
    // 20 blocks of 128 are only about 53 ms, so the old engine's tail is still sounding while the
    // new one is already the active one.
    EXPECT_TRUE (tesk::ProcessorInternals::engine (p).switching()) << "the engine of before rings out";
    EXPECT_FALSE (p.isSuspended());
}

TEST (ProcessorEngineChanges, BeforePrepareTheyAreTakenByThePreparation)
{
    TeskReverbProcessor p;
    setPlain (p, Param::quality, 0);
    // Gives the message thread its chance, to show that a change made this early does not prepare
    // an engine by itself.
    runMessageLoop();
    EXPECT_FALSE (tesk::EngineInternals::isPrepared (tesk::ProcessorInternals::engine (p).active()));
    p.prepareToPlay (48000, 64);
    EXPECT_EQ (tesk::ProcessorInternals::engine (p).parameter (Param::quality), 0.0);
    EXPECT_EQ (tesk::ProcessorInternals::engine (p).active().networkRate(), 22050);
    // The chosen quality is in place from the start, so there is no earlier engine to fade out.
    EXPECT_FALSE (tesk::ProcessorInternals::engine (p).switching());
}

TEST (ProcessorState, TailCoversTheLongestBandAndTheEcho)
{
    TeskReverbProcessor p;
    // Ratios of 0.5, 1 and 0.25 make the middle band the longest, which the assertion on longest()
    // confirms before the tail is computed from it.
    setPlain (p, Param::ratioLo, 0.5f);
    setPlain (p, Param::ratioMid, 1.0f);
    setPlain (p, Param::ratioHi, 0.25f);
    setPlain (p, Param::predelay, 500);
    setPlain (p, Param::echoInt, 0);
    p.prepareToPlay (48000, 64);
    const double mid = tesk::ProcessorInternals::engine (p).active().settings().decay.mid;
    const double predelay = tesk::ProcessorInternals::engine (p).parameter (Param::predelay)
                            * 0.001; // 500 ms, as near as the host's float gets
    ASSERT_NEAR (predelay, 0.5, 1e-6);
    ASSERT_EQ (tesk::ProcessorInternals::engine (p).active().settings().decay.longest(), mid);
    // The tail is the longest decay with a fifth added, plus the predelay and a fixed 1.5 s. A
    // decay of 2 s with 0.5 s of predelay would give 2.4 + 0.5 + 1.5 = 4.4 s.
    EXPECT_NEAR (p.getTailLengthSeconds(), mid * 1.2 + predelay + 1.5, 1e-9);

    // A change heard in the next block counts at once, as the host asks between blocks.
    setPlain (p, Param::echoInt, 10);
    setPlain (p, Param::echoSize, 400);
    // The block carries the echo settings into the engine. They add 8 s to the tail, and the decay
    // is read again for the comparison.
    auto buffer = constantBlock (64, 0.1f, 0.1f);
    process (p, buffer);
    EXPECT_NEAR (p.getTailLengthSeconds(),
                 tesk::ProcessorInternals::engine (p).active().settings().decay.longest() * 1.2 + predelay + 1.5 + 8.0,
                 1e-9);
}

TEST (ProcessorState, RenamedProgramIsTheShownPresetName)
{
    TeskReverbProcessor p;
    p.changeProgramName (3, "My Room");
    EXPECT_EQ (p.presets.currentName(), "My Room");
    EXPECT_EQ (p.getProgramName (5), p.presets.entries()[5]->name); // the factory list stays
}

namespace
{
/** Blocks of 512 of silence until the engine has fallen asleep (at most a minute of audio). */
bool silenceUntilAsleep (TeskReverbProcessor& p)
{
    // The bound is 5625 blocks. An engine that never falls asleep therefore ends the loop, and the
    // false result stops the calling test at its assertion.
    for (int i = 0; i < 48000 * 60 / 512 && ! tesk::ProcessorInternals::engine (p).active().asleep(); ++i)
    {
        auto silence = constantBlock (512, 0.0f, 0.0f);
        process (p, silence);
    }
    return tesk::ProcessorInternals::engine (p).active().asleep();
}
} // namespace

TEST (ProcessorSleep, AsleepTheDryPathMetersAndTailStayAsTheyAre)
{
    TeskReverbProcessor p;
    setPlain (p, Param::dryDb, 0);
    // A short decay without echo lets the reverb die away well before the limit of
    // silenceUntilAsleep.
    setPlain (p, Param::decay, 0.5f);
    setPlain (p, Param::echoInt, 0);
    p.prepareToPlay (48000, 512);
    auto burst = constantBlock (512, 0.5f, -0.5f);
    process (p, burst);
    // Taken while the reverb is sounding, to be compared with the value asleep: the host must not
    // see the tail shrink because the engine rests.
    const double tail = p.getTailLengthSeconds();
    ASSERT_TRUE (silenceUntilAsleep (p));
    EXPECT_EQ (p.getTailLengthSeconds(), tail);

    // Input below the floor: the reverb sleeps on, the dry path still carries it and the meters show it.
    auto faint = constantBlock (512, 5e-7f, -5e-7f);
    // The burst left its peaks in the meters, and they would hide the far smaller ones of the
    // faint block.
    p.inputPeaks()[0] = p.outputPeaks()[0] = 0.0f;
    process (p, faint);
    EXPECT_TRUE (tesk::ProcessorInternals::engine (p).active().asleep());
    // The dry level is 0 dB and the sleeping reverb adds nothing, so the sample leaves as it came
    // in, at about -126 dB.
    EXPECT_FLOAT_EQ (faint.getSample (0, 300), 5e-7f);
    EXPECT_FLOAT_EQ (faint.getSample (1, 300), -5e-7f);
    EXPECT_FLOAT_EQ (p.inputPeaks()[0].load(), 5e-7f);
    EXPECT_FLOAT_EQ (p.outputPeaks()[0].load(), 5e-7f);
}

TEST (ProcessorSleep, QualityChangeWhileAsleepIsHeardOnWaking)
{
    TeskReverbProcessor p;
    setPlain (p, Param::decay, 0.5f);
    setPlain (p, Param::echoInt, 0);
    p.prepareToPlay (48000, 512);
    auto burst = constantBlock (512, 0.5f, -0.5f);
    process (p, burst);
    ASSERT_TRUE (silenceUntilAsleep (p));

    setPlain (p, Param::quality, 2);
    setPlain (p, Param::precision, 1);
    auto quiet = constantBlock (512, 0.0f, 0.0f);
    // One silent block is enough for the new engine to take over, and it must not wake the reverb.
    process (p, quiet);
    EXPECT_EQ (tesk::ProcessorInternals::engine (p).active().networkRate(), 96000)
        << "nothing is heard, so the switch needs no fade";
    EXPECT_TRUE (tesk::ProcessorInternals::engine (p).active().runsSixtyFourBit());
    EXPECT_TRUE (tesk::ProcessorInternals::engine (p).active().asleep());

    auto onset = constantBlock (512, 0.0f, 0.0f);
    // A single impulse in an otherwise silent block, so the engine has to wake for one frame in
    // the middle of it.
    onset.setSample (0, 200, 1.0f);
    onset.setSample (1, 200, 1.0f);
    process (p, onset);
    EXPECT_FALSE (tesk::ProcessorInternals::engine (p).active().asleep());
    EXPECT_GT (std::abs (onset.getSample (0, 200)), 0.5f); // the dry path, at the onset's own frame
    // The input is silent again, so whatever is measured here is the tail of the impulse from the
    // newly chosen engine.
    auto after = constantBlock (512, 0.0f, 0.0f);
    process (p, after);
    EXPECT_GT (after.getMagnitude (0, 0, 512), 1e-4f); // and the reverb of it
}
