// Speed of the offline render path of teskreverb-render: the processor driven
// block by block as the tool drives it, and the whole tool on real files.
// The "realtime" counter is seconds of audio rendered per second of wall time.

#include "bench/render/NoiseBuffer.h"
#include "plugin/PluginProcessor.h"
#include "support/TestHome.h"
#include "tools/render/Renderer.h"
#include "tools/render/Settings.h"
#include "tools/render/Tool.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr double rate = 48000;
constexpr int seconds = 10;

juce::AudioBuffer<float> noise (int frames) { return bench::noiseBuffer (frames, 0.1f, 7); }

/** Renders 10 s of stereo noise (no tail) through a processor at its start-up
    settings (or the "Default" preset) plus the given quality and precision, in blocks of 512. */
void renderProcessor (benchmark::State& state, const char* quality, const char* precision, bool defaultPreset = false)
{
    const int frames = static_cast<int> (rate) * seconds;
    const auto input = noise (frames);

    // Built, set up and prepared once outside the loop, so only the rendering is timed.
    TeskReverbProcessor processor;
    if (defaultPreset)
        processor.presets.load (render::findPreset (processor.presets, "Default"));
    // Only the first letter counts: "Eco 22k" gives 0, "Studio 44k" gives 1 and anything else,
    // such as "Ultra 96k", gives 2. Set after the preset load, so that the case's own quality and
    // precision have the last word whatever the load changed.
    render::setPlainValue (processor, tesk::Param::quality, quality[0] == 'E' ? 0 : quality[0] == 'S' ? 1 : 2);
    render::setPlainValue (processor, tesk::Param::precision, precision[0] == '6' ? 64 : 32);
    render::prepareForRender (processor, rate, 512, 2);

    render::RenderPlan plan;
    plan.inputFrames = frames;
    // With no tail an iteration stands for exactly the 10 s of input, which is what the realtime
    // counter below assumes.
    plan.tailFrames = 0;
    plan.blockSize = 512;

    float sink = 0;
    for (auto _ : state)
    {
        const auto result = render::renderThrough (
            processor, plan,
            [&] (juce::AudioBuffer<float>& block, juce::int64 position, int n) {
                // The input lies in memory, so position indexes it directly and the narrowing to
                // int is harmless at 480000 frames. Returning n reports the whole request as
                // filled.
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, input, c, static_cast<int> (position), n);
                return n;
            },
            [&] (const juce::AudioBuffer<float>& block, int start, int n) {
                // Takes the last sample of the range handed over, so n must be at least 1. Summing
                // it into sink gives the output a use at almost no cost to the timing.
                sink += block.getSample (0, start + n - 1);
                return true;
            });
        benchmark::DoNotOptimize (result.frames);
    }
    benchmark::DoNotOptimize (sink);
    // UseRealTime on the registrations makes this a rate over wall time: 20 iterations in 4 s give
    // 200 / 4 = 50.
    state.counters["realtime"] = benchmark::Counter (
        static_cast<double> (seconds) * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RenderStartupSettings (benchmark::State& state) { renderProcessor (state, "Studio 44k", "32"); }
void BM_RenderDefaultPreset (benchmark::State& state) { renderProcessor (state, "Studio 44k", "32", true); }
void BM_RenderEco32 (benchmark::State& state) { renderProcessor (state, "Eco 22k", "32"); }
void BM_RenderUltra64 (benchmark::State& state) { renderProcessor (state, "Ultra 96k", "64"); }

/** The whole tool: read a 10 s 24-bit WAV, render with the default tail, write a 24-bit WAV. */
void BM_ToolFileRender (benchmark::State& state)
{
    // A name not yet taken, so that the recursive delete at the end removes nothing but this run's
    // own files.
    const auto dir =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tesk-render-bench", "");
    dir.createDirectory();
    const auto in = dir.getChildFile ("in.wav");
    {
        juce::WavAudioFormat wav;
        // The inner scope destroys the writer, which completes the WAV header and closes the file,
        // before the tool reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (in), rate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (noise (static_cast<int> (rate) * seconds), 0,
                                            static_cast<int> (rate) * seconds);
    }
    const juce::StringArray args { in.getFullPathName(), dir.getChildFile ("out.wav").getFullPathName(), "--quiet" };

    double audioSeconds = 0;
    for (auto _ : state)
    {
        if (render::runTool (args) != 0)
            state.SkipWithError ("the render failed");
        juce::WavAudioFormat wav;
        // The output's length is read back because the tail makes it longer than the input: 624000
        // frames would count as 13 s, not 10. This short open is part of the timed iteration. The
        // reader takes over the released stream, and the true argument has the stream deleted if
        // no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (dir.getChildFile ("out.wav").createInputStream().release(), true));
        audioSeconds += reader != nullptr ? static_cast<double> (reader->lengthInSamples) / rate : 0.0;
    }
    // audioSeconds is already the sum over the iterations, so it is not multiplied by their number
    // as in renderProcessor.
    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    dir.deleteRecursively();
}
} // namespace

BENCHMARK (BM_RenderStartupSettings)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RenderDefaultPreset)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RenderEco32)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RenderUltra64)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ToolFileRender)->Unit (benchmark::kMillisecond)->UseRealTime();

// A main of its own, because the temporary home must be in place before any case makes a processor
// or looks up a folder, and JUCE must stay initialised until the last case has finished.
int main (int argc, char** argv)
{
    testing_support::useTemporaryHome();
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
