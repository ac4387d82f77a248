// Engine speed at the host rates, internal rates and precisions the plug-in
// offers. "realtime" is seconds of audio processed per CPU second.

#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;

/** One second of stereo audio at a host rate. */
struct TestSignal
{
    std::vector<float> left, right;

    TestSignal (int samples, int noisySamples, float level)
        : left (static_cast<size_t> (samples), 0.0f), right (static_cast<size_t> (samples), 0.0f)
    {
        std::mt19937 gen (11);
        std::uniform_real_distribution<float> noise (-level, level);
        for (int i = 0; i < noisySamples; ++i)
        {
            left[static_cast<size_t> (i)] = noise (gen);
            right[static_cast<size_t> (i)] = noise (gen);
        }
    }
};

std::unique_ptr<tesk::Engine> preparedEngine (double hostRate, int quality, int bits, bool dense, bool wide = true)
{
    auto engine = std::make_unique<tesk::Engine>();
    engine->setWideVectors (wide && tesk::Engine::cpuHasWideVectors());
    engine->setParameter (tesk::Param::quality, quality);
    engine->setParameter (tesk::Param::precision, bits);
    if (dense)
    {
        engine->setParameter (tesk::Param::density, 100);
        engine->setParameter (tesk::Param::diffusion, 100);
    }
    engine->prepare (hostRate, blockSize);
    return engine;
}

/** Runs the whole signal through the engine in blocks, in place on a scratch copy. */
void processSignal (tesk::Engine& engine, const TestSignal& signal, std::vector<float>& l, std::vector<float>& r,
                    int block = blockSize)
{
    l = signal.left;
    r = signal.right;
    const int n = static_cast<int> (l.size());
    for (int start = 0; start < n; start += block)
    {
        float* chans[2] = { l.data() + start, r.data() + start };
        engine.process (chans, chans, std::min (block, n - start));
    }
    benchmark::DoNotOptimize (l.data());
    benchmark::DoNotOptimize (r.data());
}

void reportRealtime (benchmark::State& state, double secondsPerIteration)
{
    state.counters["realtime"] = benchmark::Counter (secondsPerIteration * static_cast<double> (state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

/** Args: host rate, quality, bits, dense, wide (the AVX2/FMA path where the processor has it).
    One second of noise for 0.5 s, then silence. */
void engineNoiseThenSilence (benchmark::State& state)
{
    const auto host = static_cast<int> (state.range (0));
    auto engine = preparedEngine (host, static_cast<int> (state.range (1)), static_cast<int> (state.range (2)),
                                  state.range (3) != 0, state.range (4) != 0);
    const TestSignal signal (host, host / 2, 0.5f);
    std::vector<float> l, r;
    for (auto _ : state)
        processSignal (*engine, signal, l, r);
    reportRealtime (state, 1.0);
}

/** Arg: host block size. Studio 44k, 32-bit, steady noise: what a block costs beyond its frames. */
void engineHostBlocks (benchmark::State& state)
{
    auto engine = preparedEngine (48000, 1, 32, false);
    const TestSignal signal (48000, 48000, 0.5f);
    std::vector<float> l, r;
    for (auto _ : state)
        processSignal (*engine, signal, l, r, static_cast<int> (state.range (0)));
    reportRealtime (state, 1.0);
}

/** Args: bits, quality. Steady noise, the reference for the silent tail below. */
void engineSteadyNoise (benchmark::State& state)
{
    auto engine = preparedEngine (48000, static_cast<int> (state.range (1)), static_cast<int> (state.range (0)), false);
    engine->setParameter (tesk::Param::decay, 20);
    const TestSignal signal (48000, 48000, 0.5f);
    std::vector<float> l, r;
    for (auto _ : state)
        processSignal (*engine, signal, l, r);
    reportRealtime (state, 1.0);
}

/** Args: bits, quality. A loud burst, then seconds of silence while the tail decays toward the denormal range. */
void engineSilenceAfterBurst (benchmark::State& state)
{
    auto engine = preparedEngine (48000, static_cast<int> (state.range (1)), static_cast<int> (state.range (0)), false);
    engine->setParameter (tesk::Param::decay, 20);
    const TestSignal burst (4800, 4800, 1.0f);
    std::vector<float> l, r;
    processSignal (*engine, burst, l, r);
    const TestSignal silence (48000, 0, 0.0f);
    for (auto _ : state)
        processSignal (*engine, silence, l, r);
    reportRealtime (state, 1.0);
}
} // namespace

BENCHMARK (engineNoiseThenSilence)
    ->ArgsProduct ({ { 48000, 44100 }, { 0, 1, 2 }, { 32, 64 }, { 0, 1 }, { 0, 1 } })
    ->ArgNames ({ "host", "quality", "bits", "dense", "wide" })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (engineHostBlocks)->Arg (16)->Arg (32)->Arg (512)->ArgName ("block")->Unit (benchmark::kMillisecond);
BENCHMARK (engineSteadyNoise)
    ->ArgsProduct ({ { 32, 64 }, { 1 } })
    ->ArgNames ({ "bits", "quality" })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (engineSilenceAfterBurst)
    ->ArgsProduct ({ { 32, 64 }, { 1 } })
    ->ArgNames ({ "bits", "quality" })
    ->Unit (benchmark::kMillisecond);
