// The core tick alone, at the internal rate, on a hand-set network.
// "realtime" is seconds of audio at 44100 Hz per CPU second.

#include "bench/engine/TypicalNetwork.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
/** Args: heavy, delay scale in percent (small scales keep every line in cache). */
template <typename T>
void coreTick (benchmark::State& state)
{
    auto core = std::make_unique<tesk::detail::Core<T>>();
    core->allocate (44100);
    core->reset();
    bench::configureTypicalNetwork (*core, state.range (0) != 0, static_cast<double> (state.range (1)) / 100.0);
    std::vector<T> noise (44100);
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int i = 0; i < 22050; ++i)
        noise[static_cast<size_t> (i)] = T (dist (gen));
    T sink = 0;
    for (auto _ : state)
        for (T x : noise)
        {
            T l, r;
            core->tick (x, -x, l, r);
            sink += l + r;
        }
    benchmark::DoNotOptimize (sink);
    state.counters["realtime"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_TEMPLATE (coreTick, float)->ArgsProduct ({ { 0, 1 }, { 100, 5 } })->ArgNames ({ "heavy", "scale" })->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (coreTick, double)->ArgsProduct ({ { 0, 1 }, { 100, 5 } })->ArgNames ({ "heavy", "scale" })->Unit (benchmark::kMillisecond);
