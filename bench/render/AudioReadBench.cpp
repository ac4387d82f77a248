// Reading the renderer's input: 60 s of 24-bit stereo WAV, and the same as
// FLAC, through libsndfile (what the tool uses) and through the framework's
// own readers (what it used before), in blocks of 512 frames.

#include "support/TestHome.h"
#include "tools/render/AudioFiles.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int frames = 48000 * 60;

// The file is made on the first request for an extension and reused after that, so the libsndfile
// case and the framework case read the same bytes.
juce::File inputFile (const char* extension)
{
    // A function-local static, so the temporary home is set up once per process, and before the
    // first lookup of the temp directory below.
    static const bool homeReady = (testing_support::useTemporaryHome(), true);
    juce::ignoreUnused (homeReady);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile (juce::String ("tesk-read-bench") + extension);
    if (file.existsAsFile())
        return file;
    juce::AudioBuffer<float> audio (2, frames);
    // The fixed seed gives the WAV and the FLAC identical samples. A draw of 0.75 becomes 0.2 *
    // (1.5 - 1) = 0.1, so all stay within plus and minus 0.2.
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.2f * (random.nextFloat() * 2 - 1));
    auto* format = render::audioFormats().findFormatForFileExtension (extension);
    // The writer owns the stream. Its destruction on return completes and closes the file before
    // the caller opens it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (new juce::FileOutputStream (file), 48000, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

// Reuses one block for the whole pass. The 2880000 frames make exactly 5625 blocks of 512, so no
// read runs past the end.
void readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> block (2, 512);
    for (juce::int64 position = 0; position < reader.lengthInSamples; position += 512)
        reader.read (&block, 0, 512, position, true, true);
    benchmark::DoNotOptimize (block.getSample (0, 0));
}

void countRealtime (benchmark::State& state)
{
    // Without UseRealTime the rate is taken over CPU time: 10 iterations in 0.5 CPU seconds give
    // 600 / 0.5 = 1200.
    state.counters["realtime"] =
        benchmark::Counter (60.0 * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadThroughLibsndfile (benchmark::State& state, const char* extension)
{
    // Fetched before the loop, so making the file is not timed; opening and closing it in each
    // iteration is.
    const auto file = inputFile (extension);
    for (auto _ : state)
    {
        render::InputFile input;
        if (render::openInput (file.getFullPathName(), input).failed())
            state.SkipWithError ("cannot open");
        else
            readAll (*input.reader);
    }
    countRealtime (state);
}

void BM_ReadThroughFramework (benchmark::State& state, const char* extension)
{
    const auto file = inputFile (extension);
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (render::audioFormats().createReaderFor (file));
        readAll (*reader);
    }
    countRealtime (state);
}
} // namespace

BENCHMARK_CAPTURE (BM_ReadThroughLibsndfile, wav, ".wav")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_ReadThroughFramework, wav, ".wav")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_ReadThroughLibsndfile, flac, ".flac")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_ReadThroughFramework, flac, ".flac")->Unit (benchmark::kMillisecond);
