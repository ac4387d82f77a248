// The two converters of the engine alone, one second of stereo noise at the
// host rate there and back, as the engine drives them: push a host frame, pop
// what is ready. The way back sums in Out: double as for the 64-bit network,
// float as for the 32-bit one. "realtime" is seconds of audio per CPU second.

#include "engine/Resampler.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
/** Args: host rate, internal rate. */
template <typename Out> void resamplerRoundTrip (benchmark::State& state)
{
    const auto host = static_cast<long> (state.range (0));
    const auto internal = static_cast<long> (state.range (1));
    tesk::Resampler<double> in;
    tesk::Resampler<Out> out;
    in.prepare (host, internal);
    out.prepare (internal, host);
    std::vector<double> noise (static_cast<size_t> (host));
    std::mt19937 gen (3);
    std::uniform_real_distribution<double> dist (-0.5, 0.5);
    for (auto& x : noise)
        x = dist (gen);
    double sink = 0;
    for (auto _ : state)
    {
        for (long i = 0; i < host; ++i)
        {
            in.push (noise[static_cast<size_t> (i)], -noise[static_cast<size_t> (i)]);
            double l = 0, r = 0;
            while (in.pop (l, r))
                out.push (static_cast<Out> (l), static_cast<Out> (r));
            Out backL = 0, backR = 0;
            if (out.pop (backL, backR))
                sink += static_cast<double> (backL + backR);
        }
        benchmark::DoNotOptimize (sink);
    }
    state.counters["realtime"] =
        benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

/** The host rate and each internal one. */
void qualityRates (benchmark::internal::Benchmark* b)
{
    b->Args ({ 48000, 44100 })->Args ({ 48000, 96000 })->Args ({ 48000, 22050 })->ArgNames ({ "host", "internal" });
}
} // namespace

BENCHMARK_TEMPLATE (resamplerRoundTrip, double)->Apply (qualityRates)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (resamplerRoundTrip, float)->Apply (qualityRates)->Unit (benchmark::kMillisecond);
