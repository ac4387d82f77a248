// The built LV2 bundle through lilv, one run() per iteration: the cost of a call (an empty block,
// a one-frame block) and whole blocks of 16 to 4096 frames of pink noise at 48 kHz, at the
// start-up settings. "realtime" is seconds of audio per CPU second.

#include "bench/lv2/LilvRunner.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000;
constexpr std::size_t noiseFrames = 48000;

bench::LilvSession& world()
{
    static bench::LilvSession w (TESK_LV2_BUNDLE);
    return w;
}

/** Arg: frames per run(). */
void lv2Run (benchmark::State& state)
{
    const auto n = static_cast<uint32_t> (state.range (0));
    static const std::vector<float> noise[2] = { bench::pinkNoise (noiseFrames + 4096, 1),
                                                 bench::pinkNoise (noiseFrames + 4096, 2) };
    bench::LilvRunner runner (world(), world().find (TESK_LV2_URI), rate, 4096);
    std::size_t at = 0;
    for (auto _ : state)
    {
        runner.feed (noise[0].data() + at, noise[1].data() + at);
        runner.run (n);
        at = at + n < noiseFrames ? at + n : 0;
    }
    state.counters["realtime"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * n / rate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (lv2Run)->ArgsProduct ({ { 0, 1, 16, 64, 512, 4096 } })->ArgNames ({ "frames" });
