// Resident and virtual memory of one switching engine (what a processor instance holds):
// prepared at the start-up settings, after one second of noise, and after a switch through
// every quality and precision with noise in each. Host 48 kHz, blocks of 512. The figures are
// the growth of the process's resident set and address space (/proc/self/statm), in MB.

#include "engine/SwitchingEngine.h"
#include "support/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int host = 48000;
constexpr int block = 512;

struct Footprint
{
    double residentMB = 0, virtualMB = 0;
};

Footprint footprint()
{
    constexpr double mb = 1024.0 * 1024.0;
    const auto memory = testing_support::processMemory();
    return { memory.residentBytes / mb, memory.mappedBytes / mb };
}

void playNoise (tesk::SwitchingEngine& engine, int frames)
{
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> l (block), r (block);
    for (int done = 0; done < frames; done += block)
    {
        for (int i = 0; i < block; ++i)
        {
            l[static_cast<size_t> (i)] = noise (gen);
            r[static_cast<size_t> (i)] = noise (gen);
        }
        float* chans[2] = { l.data(), r.data() };
        engine.process (chans, chans, block);
    }
}

/** Arg: 0 prepared only, 1 after a second of noise, 2 after every quality and precision has played. */
void switchingEngineMemory (benchmark::State& state)
{
    const auto stage = state.range (0);
    Footprint grown;
    for (auto _ : state)
    {
        const Footprint before = footprint();
        auto engine = std::make_unique<tesk::SwitchingEngine>();
        engine->prepare (host, block);
        if (stage >= 1)
            playNoise (*engine, host);
        if (stage >= 2)
            for (const int quality : { 0, 1, 2 })
                for (const int bits : { 32, 64 })
                {
                    engine->setParameter (tesk::Param::quality, quality);
                    engine->setParameter (tesk::Param::precision, bits);
                    playNoise (*engine, host);
                }
        const Footprint after = footprint();
        grown = { after.residentMB - before.residentMB, after.virtualMB - before.virtualMB };
        benchmark::DoNotOptimize (engine.get());
    }
    state.counters["residentMB"] = grown.residentMB;
    state.counters["virtualMB"] = grown.virtualMB;
}
} // namespace

BENCHMARK (switchingEngineMemory)
    ->Arg (0)
    ->Arg (1)
    ->Arg (2)
    ->ArgName ("stage")
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
