// The whole processor as a host drives it: the start-up preset at 48000 Hz, one
// second of noise per iteration in host blocks of a given size. "realtime" is
// seconds of audio per CPU second.

#include "bench/render/NoiseBuffer.h"
#include "plugin/PluginProcessor.h"
#include "tools/render/Renderer.h"
#include "tools/render/Settings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
constexpr double rate = 48000;
constexpr int frames = 48000;

juce::AudioBuffer<float> noise (float level) { return bench::noiseBuffer (frames, level, 5); }

/** The start-up preset with the given quality and precision, prepared for blocks of blockSize. */
std::unique_ptr<TeskReverbProcessor> startupProcessor (int blockSize, int quality = 1, int bits = 32)
{
    auto processor = std::make_unique<TeskReverbProcessor>();
    render::setPlainValue (*processor, tesk::Param::quality, quality);
    render::setPlainValue (*processor, tesk::Param::precision, bits);
    render::prepareForRender (*processor, rate, blockSize, 2);
    return processor;
}

/** One pass over the signal in host blocks; with timed, returns the longest block's wall time in
    seconds (the clock read around every block is left out of the throughput cases). */
double processAll (TeskReverbProcessor& processor, const juce::AudioBuffer<float>& signal,
                   juce::AudioBuffer<float>& block, bool timed = false)
{
    juce::MidiBuffer midi;
    double worst = 0;
    const int size = block.getNumSamples();
    for (int start = 0; start + size <= frames; start += size)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, start, size);
        const auto begin = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point {};
        processor.processBlock (block, midi);
        if (timed)
            worst = std::max (worst, std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count());
    }
    benchmark::DoNotOptimize (block.getReadPointer (0));
    return worst;
}

void reportRealtime (benchmark::State& state, int blockSize)
{
    const double seconds = static_cast<double> (frames / blockSize * blockSize) / rate;
    state.counters["realtime"] =
        benchmark::Counter (seconds * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

/** Arg: host block size. Steady noise. */
void processorBlocks (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    auto processor = startupProcessor (blockSize);
    const auto signal = noise (0.1f);
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
        processAll (*processor, signal, block);
    reportRealtime (state, blockSize);
}

/** Arg: frames per call, 0 or 1: what one processBlock costs beyond its frames' work, on steady noise. */
void processorCall (benchmark::State& state)
{
    const auto n = static_cast<int> (state.range (0));
    auto processor = startupProcessor (512);
    const auto signal = noise (0.1f);
    juce::AudioBuffer<float> block (2, 512);
    processAll (*processor, signal, block); // a ringing tail, as in play
    juce::AudioBuffer<float> call (2, n);
    juce::MidiBuffer midi;
    int at = 0;
    for (auto _ : state)
    {
        if (n > 0)
            for (int c = 0; c < 2; ++c)
                call.setSample (c, 0, signal.getSample (c, at));
        at = (at + 1) % frames;
        processor->processBlock (call, midi);
        benchmark::DoNotOptimize (call.getReadPointer (0));
    }
}

/** Arg: host block size. Steady noise; "worstBlock" is the longest block as a share of its time budget. */
void processorWorstBlock (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    auto processor = startupProcessor (blockSize);
    const auto signal = noise (0.1f);
    juce::AudioBuffer<float> block (2, blockSize);
    double worst = 0;
    for (auto _ : state)
        worst = std::max (worst, processAll (*processor, signal, block, true));
    state.counters["worstBlock"] = worst / (blockSize / rate);
}

/** Args: quality, bits, silent. Blocks of 512 of steady noise, or of silence once the tail has died. */
void processorNoiseOrSilence (benchmark::State& state)
{
    auto processor = startupProcessor (512, static_cast<int> (state.range (0)), static_cast<int> (state.range (1)));
    const bool silent = state.range (2) != 0;
    const auto signal = noise (silent ? 0.0f : 0.1f);
    juce::AudioBuffer<float> block (2, 512);
    if (silent)
    {
        processAll (*processor, noise (0.5f), block);
        for (int i = 0; i < 120 && ! processor->playingEngine().asleep(); ++i)
            processAll (*processor, signal, block);
        if (! processor->playingEngine().asleep())
            state.SkipWithError ("the tail never died");
    }
    for (auto _ : state)
        processAll (*processor, signal, block);
    reportRealtime (state, 512);
}
} // namespace

BENCHMARK (processorBlocks)
    ->ArgsProduct ({ { 16, 32, 64, 128, 512, 4096 } })
    ->ArgNames ({ "block" })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (processorCall)->Arg (0)->Arg (1)->ArgName ("frames")->Unit (benchmark::kNanosecond);
BENCHMARK (processorWorstBlock)->Arg (512)->ArgNames ({ "block" })->Unit (benchmark::kMillisecond);
BENCHMARK (processorNoiseOrSilence)
    ->ArgsProduct ({ { 0, 1, 2 }, { 32, 64 }, { 0, 1 } })
    ->ArgNames ({ "quality", "bits", "silent" })
    ->Unit (benchmark::kMillisecond);
