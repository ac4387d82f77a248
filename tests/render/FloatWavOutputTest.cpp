// The float WAV files the renderer writes, as other programs read them.

#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <map>

using namespace render_test;

namespace
{
/** The chunks of a RIFF WAVE file: id to (offset of the chunk's data, size). */
std::map<std::string, std::pair<size_t, juce::uint32>> chunksOf (const std::string& wav)
{
    std::map<std::string, std::pair<size_t, juce::uint32>> chunks;
    for (size_t at = 12; at + 8 <= wav.size();)
    {
        const auto size = juce::ByteOrder::littleEndianInt (wav.data() + at + 4);
        chunks.emplace (wav.substr (at, 4), std::make_pair (at + 8, size));
        at += 8 + size + (size & 1);
    }
    return chunks;
}

/** What sox prints when it reads file (warnings included). */
juce::String soxSays (const juce::File& file)
{
#ifdef TESK_SOX
    juce::ChildProcess sox;
    if (! sox.start (juce::StringArray { TESK_SOX, "-V2", file.getFullPathName(), "-n" }))
        return "sox did not start";
    auto text = sox.readAllProcessOutput();
    return sox.getExitCode() == 0 ? text : "sox failed: " + text;
#else
    juce::ignoreUnused (file);
    return {};
#endif
}
} // namespace

// sox warned "wave header missing extended part of fmt chunk" on every float
// WAV: a non-PCM format chunk must carry its extension size, and a fact chunk.
TEST (FloatWavOutput, CarriesAStandardFormatChunkAndAFactChunk)
{
    Scratch s;
    writeTestFile (s.dir.getChildFile ("in.wav"), {});
    const std::vector<std::string> runs[] = {
        { "in.wav", "out.wav", "--bits", "32f", "--tail", "0.2", "--quiet" },
        { "--ir", "out.wav", "--seconds", "0.1", "--quiet" },
    };
    for (const auto& args : runs)
    {
        const auto run = runTool (s.dir, args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto out = s.dir.getChildFile ("out.wav");
        const auto audio = readAudio (out);
        ASSERT_TRUE (audio.ok && audio.isFloat) << args[0];

        const auto bytes = fileBytes (out);
        const auto chunks = chunksOf (bytes);
        ASSERT_EQ (chunks.count ("fmt "), 1u);
        const auto [fmtAt, fmtSize] = chunks.at ("fmt ");
        const auto tag = juce::ByteOrder::littleEndianShort (bytes.data() + fmtAt);
        if (tag != 0xfffe) // WAVE_FORMAT_EXTENSIBLE carries its extension anyway
        {
            EXPECT_EQ (tag, 3) << "WAVE_FORMAT_IEEE_FLOAT";
            ASSERT_EQ (fmtSize, 18u);
            EXPECT_EQ (juce::ByteOrder::littleEndianShort (bytes.data() + fmtAt + 16), 0) << "cbSize";
        }
        ASSERT_EQ (chunks.count ("fact"), 1u) << args[0];
        const auto [factAt, factSize] = chunks.at ("fact");
        EXPECT_EQ (factSize, 4u);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes.data() + factAt),
                   static_cast<juce::uint32> (audio.audio.getNumSamples()));
        EXPECT_EQ (chunks.at ("data").second, static_cast<juce::uint32> (audio.audio.getNumSamples() * 8));

        EXPECT_EQ (soxSays (out).trim(), "") << args[0];
    }
}
