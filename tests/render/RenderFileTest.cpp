// Rendering files: tail length and trimming, formats, rates, bit depths, mono input.

#include "ToolRunner.h"

#include "plugin/PluginProcessor.h"
#include "tools/render/Renderer.h"
#include "tools/render/Settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace render_test;

namespace
{
// -90 dBFS as a linear amplitude: 10^(-90 / 20) = 3.1622777e-5.
constexpr float minus90dB = 3.1622777e-5f;

/** The processor's own tail length for its start-up settings at rate. */
double startupTailSeconds (double rate)
{
    TeskReverbProcessor processor;
    // The processor is prepared at the rate of the file under test, so the tail it reports belongs
    // to that rate.
    render::prepareForRender (processor, rate, 512, 2);
    return processor.getTailLengthSeconds();
}

// Looks at the first and the last channel, which covers mono and stereo; for mono both reads hit
// the same channel. The buffer must hold at least one frame, otherwise the index would be -1.
float lastFrameLevel (const juce::AudioBuffer<float>& audio)
{
    const int last = audio.getNumSamples() - 1;
    return std::max (std::abs (audio.getSample (0, last)),
                     std::abs (audio.getSample (audio.getNumChannels() - 1, last)));
}

// Walks the channels and frames of a, so b must be at least as large. Callers compare the lengths
// first.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float d = 0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = std::max (d, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return d;
}
} // namespace

TEST (RenderFile, AppendsTheProcessorsTailAndTrimsItBelowMinus90dB)
{
    Scratch s;
    TestSignal signal;
    // With 32 bits the input is float and the output keeps that format. One step of a 16-bit file
    // is 1 / 32768, about 3.05e-5, which is nearly the trimming limit itself, so rounding would
    // blur the check on the last frame.
    signal.bits = 32;
    writeTestFile (s.dir.getChildFile ("in.wav"), signal);

    const auto run = runTool (s.dir, { "in.wav", "out.wav" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto out = readAudio (s.dir.getChildFile ("out.wav"));
    ASSERT_TRUE (out.ok);
    // The tail in seconds becomes frames rounded up, so a fraction of a frame still counts as a
    // whole one in the upper limit.
    const int maxFrames = signal.frames + static_cast<int> (std::ceil (startupTailSeconds (signal.rate) * signal.rate));
    EXPECT_GT (out.audio.getNumSamples(), signal.frames);
    EXPECT_LE (out.audio.getNumSamples(), maxFrames);
    // An output of exactly maxFrames was not shortened, and its last frame may then have any
    // level. Only a shorter one has an end chosen by trimming.
    if (out.audio.getNumSamples() < maxFrames)
    {
        EXPECT_GT (lastFrameLevel (out.audio), minus90dB) << "the trimmed tail ends on its last audible frame";
    }
}

TEST (RenderFile, TailOptionSetsTheLongestTail)
{
    Scratch s;
    TestSignal signal;
    signal.bits = 32;
    writeTestFile (s.dir.getChildFile ("in.wav"), signal);

    // With a tail of 0 the two bounds below meet, so the output must be exactly as long as the
    // input. With 0.25 trimming may still end the file earlier, hence a range and not one length.
    for (const double tail : { 0.0, 0.25 })
    {
        const auto run = runTool (s.dir, { "in.wav", "out.wav", "--tail", juce::String (tail).toStdString() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto out = readAudio (s.dir.getChildFile ("out.wav"));
        EXPECT_GE (out.audio.getNumSamples(), signal.frames);
        EXPECT_LE (out.audio.getNumSamples(), signal.frames + static_cast<int> (tail * signal.rate)) << tail;
    }
}

TEST (RenderFile, KeepsTheInputsFormatRateAndBitDepth)
{
    struct Case
    {
        const char* in;
        const char* out;
        double rate;
        int channels;
        int bits;
        const char* format;
    };
    // The cases mix rates, channel counts and depths over the three formats, so a fixed default in
    // the tool could not pass them all. A depth of 32 stands for float samples, which the isFloat
    // check below relies on.
    const Case cases[] = {
        { "a.wav", "b.wav", 44100, 1, 16, "WAV" },    { "a.aiff", "b.aiff", 48000, 2, 24, "AIFF" },
        { "a.flac", "b.flac", 96000, 1, 16, "FLAC" }, { "a.wav", "b.wav", 22050, 2, 32, "WAV" },
        { "a.flac", "b", 32000, 2, 24, "FLAC" }, // no extension: the input's format
    };

    for (const auto& c : cases)
    {
        // "a.wav" and "a.flac" occur in more than one case, so each case gets its own directory
        // and cannot read the output of another.
        Scratch s;
        TestSignal signal;
        signal.rate = c.rate;
        signal.channels = c.channels;
        signal.bits = c.bits;
        // A quarter of a second at the case's own rate, cut to whole frames: 22050 / 4 = 5512.5
        // gives 5512.
        signal.frames = static_cast<int> (c.rate / 4);
        writeTestFile (s.dir.getChildFile (c.in), signal);

        const auto run = runTool (s.dir, { c.in, c.out, "--tail", "0.1" });
        ASSERT_EQ (run.exitCode, 0) << c.in << ": " << run.err;
        const auto out = readAudio (s.dir.getChildFile (c.out));
        ASSERT_TRUE (out.ok) << c.out;
        EXPECT_TRUE (out.formatName.containsIgnoreCase (c.format)) << out.formatName;
        EXPECT_EQ (out.rate, c.rate) << c.in;
        EXPECT_EQ (out.bits, c.bits) << c.in;
        EXPECT_EQ (out.isFloat, c.bits == 32) << c.in;
        EXPECT_EQ (out.channels, 2) << "the reverb's output is stereo";
    }
}

TEST (RenderFile, BitsOptionAndOutputExtensionChooseTheOutput)
{
    Scratch s;
    writeTestFile (s.dir.getChildFile ("in.wav"), {});

    struct Case
    {
        const char* out;
        const char* bits;
        int expectedBits;
        bool isFloat;
    };
    // The input is one WAV file throughout, so the container can only follow from the output's
    // extension and the depth from --bits. "32f" must read back as 32 bits with the float flag
    // set.
    const Case cases[] = {
        { "o16.wav", "16", 16, false },
        { "o24.aif", "24", 24, false },
        { "o32.wav", "32f", 32, true },
        { "o.flac", "16", 16, false },
    };
    for (const auto& c : cases)
    {
        const auto run = runTool (s.dir, { "in.wav", c.out, "--bits", c.bits, "--tail", "0" });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto out = readAudio (s.dir.getChildFile (c.out));
        EXPECT_EQ (out.bits, c.expectedBits) << c.out;
        EXPECT_EQ (out.isFloat, c.isFloat) << c.out;
    }
    // The loop checks depth only, and a 16-bit WAV named o.flac would pass it. This reads the
    // container as well.
    EXPECT_TRUE (readAudio (s.dir.getChildFile ("o.flac")).formatName.containsIgnoreCase ("FLAC"));
}

TEST (RenderFile, MonoInputReachesBothOutputChannels)
{
    Scratch s;
    TestSignal signal;
    signal.channels = 1;
    signal.bits = 32;
    writeTestFile (s.dir.getChildFile ("mono.wav"), signal);
    // The reference is read back from the file rather than taken from the generator, so it holds
    // the samples the tool gets to see.
    const auto in = readAudio (s.dir.getChildFile ("mono.wav"));

    // Dry only: both channels carry the input at unity.
    auto run = runTool (s.dir, { "mono.wav", "dry.wav", "--set", "wet_on=off", "--tail", "0" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto dry = readAudio (s.dir.getChildFile ("dry.wav"));
    // Without a tail the lengths must match exactly. The assertion also keeps the sample loop
    // below inside the output.
    ASSERT_EQ (dry.audio.getNumSamples(), signal.frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.frames; i += 97)
            ASSERT_NEAR (dry.audio.getSample (c, i), in.audio.getSample (0, i), 1e-6f) << c << " " << i;

    // Wet only: the reverb of a mono source is heard on both sides.
    run = runTool (s.dir, { "mono.wav", "wet.wav", "--set", "dry_on=off" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto wet = readAudio (s.dir.getChildFile ("wet.wav"));
    const int n = wet.audio.getNumSamples();
    // 1e-3 is -60 dBFS. With the dry path off, this level on a side can only come from the reverb.
    EXPECT_GT (wet.audio.getRMSLevel (0, 0, n), 1e-3f);
    EXPECT_GT (wet.audio.getRMSLevel (1, 0, n), 1e-3f);
}

TEST (RenderFile, SamplesThatAreNotNumbersAreReadAsSilence)
{
    Scratch s;
    TestSignal signal;
    signal.bits = 32;
    const auto in = s.dir.getChildFile ("in.wav");
    {
        // The inner scope ends the writer's life before the tool starts. Destroying it finishes
        // the WAV header and closes the stream, which the writer owns.
        juce::AudioBuffer<float> audio (2, 4800);
        audio.clear();
        // One NaN and one infinity, on different channels, make up the count of 2 in the expected
        // warning. The finite 0.5 at frame 30 shows later that the good samples survive.
        audio.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        audio.setSample (1, 20, std::numeric_limits<float>::infinity());
        audio.setSample (0, 30, 0.5f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (in), 48000, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    const auto run = runTool (s.dir, { "in.wav", "out.wav", "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // The run uses --quiet, and the warning still has to appear: the option silences the ordinary
    // report, not this message.
    ASSERT_EQ (run.errLines().size(), 1) << run.err;
    EXPECT_TRUE (run.errLines()[0].contains ("2 samples were not numbers")) << run.err;
    const auto out = readAudio (s.dir.getChildFile ("out.wav"));
    // A single NaN fed into a recursive reverb would stay in its feedback and spoil everything
    // after it, so the whole output is checked and not just the frames around the bad samples.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.audio.getSample (c, i))) << c << " " << i;
    EXPECT_GT (out.audio.getMagnitude (0, 0, out.audio.getNumSamples()), 0.4f) << "the rest of the input is kept";
}

TEST (RenderFile, BlockSizeDoesNotChangeTheResult)
{
    Scratch s;
    TestSignal signal;
    signal.bits = 32;
    writeTestFile (s.dir.getChildFile ("in.wav"), signal);

    // 512 and 37 share no factor, so the block borders fall at different places through nearly the
    // whole file. Float output keeps rounding to integer steps out of the comparison.
    ASSERT_EQ (runTool (s.dir, { "in.wav", "a.wav", "--block", "512", "--tail", "0.5", "--bits", "32f" }).exitCode, 0);
    ASSERT_EQ (runTool (s.dir, { "in.wav", "b.wav", "--block", "37", "--tail", "0.5", "--bits", "32f" }).exitCode, 0);
    const auto a = readAudio (s.dir.getChildFile ("a.wav"));
    const auto b = readAudio (s.dir.getChildFile ("b.wav"));
    // Needed before largestDifference, which indexes both buffers by the size of the first.
    ASSERT_EQ (a.audio.getNumSamples(), b.audio.getNumSamples());
    // The limit is 1e-4, or -80 dBFS, and not bit equality: the block size may change rounding but
    // nothing audible.
    EXPECT_LT (largestDifference (a.audio, b.audio), 1e-4f);
}

TEST (RenderFile, ReportsOnStderrWithoutProgressBarWhenNotATerminal)
{
    Scratch s;
    writeTestFile (s.dir.getChildFile ("in.wav"), {});

    const auto run = runTool (s.dir, { "in.wav", "out.wav" });
    ASSERT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.out, "");
    ASSERT_EQ (run.errLines().size(), 1) << run.err;
    EXPECT_TRUE (run.errLines()[0].startsWith ("wrote out.wav")) << run.err;
    // The progress bar redraws itself with a carriage return, as the terminal test below shows, so
    // the absence of '\r' means that no bar was drawn.
    EXPECT_EQ (run.err.find ('\r'), std::string::npos);

    // This run writes to the out.wav left by the first one, so it also shows that an existing
    // output is replaced without a message.
    const auto quiet = runTool (s.dir, { "in.wav", "out.wav", "--quiet" });
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.err, "");
}

TEST (RenderFile, DrawsAProgressBarWhenStderrIsATerminal)
{
    Scratch s;
    TestSignal longInput;
    // Signal all the way through: silence costs the renderer next to nothing.
    longInput.frames = 48000 * 40;
    // The burst fills all 1920000 frames. At 16 frames a block that is 120000 blocks for the input
    // alone.
    longInput.burstFrames = longInput.frames;
    writeTestFile (s.dir.getChildFile ("in.wav"), longInput);

    // A pseudo-terminal makes the tool see a real terminal on stderr while the test reads the
    // other end. O_NOCTTY keeps it from becoming the controlling terminal of the test process.
    // grantpt and unlockpt must both succeed before the terminal side can be opened.
    const int master = ::posix_openpt (O_RDWR | O_NOCTTY);
    ASSERT_GE (master, 0);
    ASSERT_EQ (::grantpt (master), 0);
    ASSERT_EQ (::unlockpt (master), 0);
    const int terminal = ::open (::ptsname (master), O_RDWR | O_NOCTTY);
    ASSERT_GE (terminal, 0);

    // Small blocks make the render take long enough for the bar to appear.
    const pid_t pid = startTool (s.dir, { "in.wav", "out.wav", "--block", "16" }, terminal);
    ::close (terminal);
    // The test has closed its own copy of the terminal side by now. Had it stayed open, reads from
    // master would not report the end once the tool has exited.
    ASSERT_GT (pid, 0);

    std::string seen;
    // The output is drained while the tool runs, because a full terminal buffer would block its
    // writes and the render would not end. The loop stops when a read yields nothing more or when
    // 100 ms pass silently and the child has exited. In the second case the child is already
    // reaped, and the waitpid after the loop returns at once.
    for (;;)
    {
        pollfd p { master, POLLIN, 0 };
        // A hang-up also makes poll return a positive value, so the end of the terminal is noticed
        // by the read below.
        if (::poll (&p, 1, 100) > 0)
        {
            char buffer[256];
            const auto n = ::read (master, buffer, sizeof (buffer));
            if (n <= 0)
                break;
            seen.append (buffer, static_cast<size_t> (n));
        }
        else if (::waitpid (pid, nullptr, WNOHANG) == pid)
            break;
    }
    ::waitpid (pid, nullptr, 0);
    ::close (master);

    EXPECT_NE (seen.find ("\rrendering ["), std::string::npos) << seen;
    EXPECT_NE (seen.find ("%"), std::string::npos) << seen;
    EXPECT_NE (seen.find ("wrote out.wav"), std::string::npos) << seen;
    EXPECT_TRUE (readAudio (s.dir.getChildFile ("out.wav")).ok);
}

namespace
{
/** Renders a 0.1 s noise burst plus one second of tail through a processor with a short decay. */
juce::AudioBuffer<float> renderBurst (bool trimTail)
{
    TeskReverbProcessor processor;
    // The preset comes first and the short decay and small size are laid over it. Preparation
    // follows last, since some settings, such as quality, are only taken over there.
    processor.presets.load (render::findPreset (processor.presets, "Default"));
    render::setPlainValue (processor, tesk::Param::decay, 0.3);
    render::setPlainValue (processor, tesk::Param::size, 5);
    render::prepareForRender (processor, 48000, 256, 2);
    render::RenderPlan plan;
    // 4800 frames of input and 48000 of tail make 52800 in total at 48 kHz. blockSize repeats the
    // 256 given to prepareForRender.
    plan.inputFrames = 4800;
    plan.tailFrames = 48000;
    plan.trimTail = trimTail;
    plan.blockSize = 256;

    juce::AudioBuffer<float> out (2, 0);
    // The fixed seed gives both calls the same noise, which is what allows the caller to compare
    // the two renders sample by sample for equality.
    juce::Random random (9);
    render::renderThrough (
        processor, plan,
        [&] (juce::AudioBuffer<float>& block, juce::int64, int n) {
            // White noise between -0.1 and 0.1, drawn channel after channel within a block. The
            // order of the random numbers thus depends on the block size, which is the same for
            // both renders.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, 0.1f * (random.nextFloat() * 2 - 1));
            return n;
        },
        [&] (const juce::AudioBuffer<float>& block, int start, int n) {
            // Appends frames start to start + n of the block. The true passed to setSize keeps
            // what was collected so far; without it each block would lose the earlier ones.
            const int at = out.getNumSamples();
            out.setSize (2, at + n, true);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, at, block, c, start, n);
            return true;
        });
    return out;
}
} // namespace

TEST (RenderFile, TrimmingCutsOnlyTheSilentEndOfTheTail)
{
    const auto whole = renderBurst (false);
    const auto trimmed = renderBurst (true);
    ASSERT_EQ (whole.getNumSamples(), 4800 + 48000);
    ASSERT_GE (trimmed.getNumSamples(), 4800);
    ASSERT_LE (trimmed.getNumSamples(), whole.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < trimmed.getNumSamples(); ++i)
            ASSERT_EQ (trimmed.getSample (c, i), whole.getSample (c, i)) << "the kept part is the render itself";
    // The two checks at the end pin the cut from both sides: everything removed is at or below the
    // limit, and the last frame kept is above it. Cutting one frame too early or too late would
    // break one of them.
    const int cut = trimmed.getNumSamples();
    const int rest = whole.getNumSamples() - cut;
    ASSERT_GT (rest, 0) << "a 0.3 s decay falls below -90 dBFS within a second";
    EXPECT_LE (std::max (whole.getMagnitude (0, cut, rest), whole.getMagnitude (1, cut, rest)), minus90dB);
    EXPECT_GT (lastFrameLevel (trimmed), minus90dB);
}
