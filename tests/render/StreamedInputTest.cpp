// Audio written to a pipe: the writer could not go back to fill in the length,
// so the header leaves it open. Such a file is read to its end, silently.

#include "ToolRunner.h"

#include <gtest/gtest.h>

using namespace render_test;

namespace
{
/** The bytes of a FLAC file whose STREAMINFO gives total samples 0 ("unknown"). */
std::string withUnknownFlacLength (std::string flac)
{
    // STREAMINFO follows "fLaC" and its 4-byte block header; its total sample
    // count is the low 36 bits of the 8 bytes from offset 10 of the block.
    constexpr size_t samplesAt = 8 + 10;
    flac[samplesAt + 3] = static_cast<char> (flac[samplesAt + 3] & 0xf0);
    for (size_t i = samplesAt + 4; i < samplesAt + 8; ++i)
        flac[i] = 0;
    return flac;
}

/** The bytes of a WAV file whose RIFF and data sizes are 0xFFFFFFFF, as ffmpeg writes to a pipe. */
std::string withUnknownWavLength (std::string wav)
{
    const std::string unknown (4, '\xff');
    wav.replace (4, 4, unknown);
    wav.replace (wav.find ("data") + 4, 4, unknown);
    return wav;
}

int framesOf (const juce::File& file)
{
    const auto audio = readAudio (file);
    return audio.ok ? audio.audio.getNumSamples() : -1;
}
} // namespace

TEST (StreamedInput, ALengthTheHeaderLeavesOpenIsReadToTheEnd)
{
    struct Case
    {
        const char* fault;
        const char* name;
        std::string (*stream) (std::string);
    };
    const Case cases[] = {
        { "a FLAC written to a pipe rendered 0.00 s with a negative tail", "in.flac", withUnknownFlacLength },
        { "a WAV written to a pipe warned that 22369 s of it were missing", "in.wav", withUnknownWavLength },
    };

    Scratch s;
    TestSignal signal;
    signal.bits = 16;
    for (const auto& c : cases)
    {
        const auto whole = s.dir.getChildFile (c.name);
        writeTestFile (whole, signal);
        const auto streamed = s.dir.getChildFile (juce::String ("streamed-") + c.name);
        const auto bytes = c.stream (fileBytes (whole));
        ASSERT_TRUE (streamed.replaceWithData (bytes.data(), bytes.size()));

        const auto render = [&] (const juce::File& in) {
            const auto run = runTool (s.dir, { in.getFileName().toStdString(), "out.wav", "--tail", "0.5", "--quiet" });
            EXPECT_EQ (run.exitCode, 0) << c.fault << "\n" << run.err;
            EXPECT_TRUE (run.err.empty()) << c.fault << "\n" << run.err;
            return framesOf (s.dir.getChildFile ("out.wav"));
        };
        const int expected = render (whole);
        EXPECT_GT (expected, signal.frames);
        EXPECT_EQ (render (streamed), expected) << c.fault;
    }
}
