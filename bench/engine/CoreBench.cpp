// The core alone at 44100 Hz on a hand-set network, run as the engine runs it:
// blocks of 512 frames. "realtime" is seconds of audio per CPU second.

#include "bench/engine/TypicalNetwork.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace
{
/** Args: heavy, delay scale in percent (small scales keep every line in cache). Flushes denormals as the engine
    does. */
template <typename T> void coreBlocks (benchmark::State& state)
{
    const unsigned int savedCsr = _mm_getcsr();
    _mm_setcsr (savedCsr | 0x8040u);
    auto core = std::make_unique<tesk::detail::Core<T>>();
    core->allocate (44100);
    core->reset();
    bench::configureTypicalNetwork (*core, state.range (0) != 0, static_cast<double> (state.range (1)) / 100.0);
    std::vector<T> noise (44100);
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int i = 0; i < 22050; ++i)
        noise[static_cast<size_t> (i)] = T (dist (gen));
    constexpr int block = 512;
    for (auto _ : state)
    {
        for (int start = 0; start < 44100; start += block)
        {
            const int n = std::min (block, 44100 - start);
            for (int t = 0; t < n; ++t)
            {
                core->input (0)[static_cast<size_t> (t)] = noise[static_cast<size_t> (start + t)];
                core->input (1)[static_cast<size_t> (t)] = -noise[static_cast<size_t> (start + t)];
            }
            core->processBlock (n);
            benchmark::DoNotOptimize (core->output (0));
        }
    }
    _mm_setcsr (savedCsr);
    state.counters["realtime"] =
        benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_TEMPLATE (coreBlocks, float)
    ->ArgsProduct ({ { 0, 1 }, { 100, 5 } })
    ->ArgNames ({ "heavy", "scale" })
    ->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (coreBlocks, double)
    ->ArgsProduct ({ { 0, 1 }, { 100, 5 } })
    ->ArgNames ({ "heavy", "scale" })
    ->Unit (benchmark::kMillisecond);
