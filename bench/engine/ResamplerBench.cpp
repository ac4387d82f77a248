// The two converters of the engine alone, one second of stereo noise at the
// host rate there and back, as the engine drives them: push a host frame, pop
// what is ready. "realtime" is seconds of audio per CPU second.

#include "engine/Resampler.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
/** Args: host rate, internal rate. */
void resamplerRoundTrip (benchmark::State& state)
{
    const auto host = static_cast<long> (state.range (0));
    const auto internal = static_cast<long> (state.range (1));
    tesk::Resampler<double> in, out;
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
                out.push (l, r);
            if (out.pop (l, r))
                sink += l + r;
        }
        benchmark::DoNotOptimize (sink);
    }
    state.counters["realtime"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (resamplerRoundTrip)
    ->Args ({ 48000, 44100 })
    ->Args ({ 48000, 96000 })
    ->Args ({ 48000, 22050 })
    ->ArgNames ({ "host", "internal" })
    ->Unit (benchmark::kMillisecond);
