// What a switch between engines costs: the block in which it starts (the idle engine set to
// the new values and cleared), and the seconds while the engine of before rings out beside the
// new one, against the same audio with no change. Host 48 kHz, blocks of 512, steady noise.

#include "engine/SwitchingEngine.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int host = 48000;
constexpr int block = 512;

/** Blocks of stereo noise, processed in place on a scratch copy. */
struct NoiseBlocks
{
    std::vector<float> left, right, l, r;

    explicit NoiseBlocks (int samples) : left (static_cast<size_t> (samples)), right (left.size())
    {
        std::mt19937 gen (5);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise (gen);
            right[i] = noise (gen);
        }
    }

    /** count frames from frame first, in host blocks. */
    void run (tesk::SwitchingEngine& engine, int first, int count)
    {
        l.assign (left.begin() + first, left.begin() + first + count);
        r.assign (right.begin() + first, right.begin() + first + count);
        for (int start = 0; start < count; start += block)
        {
            float* chans[2] = { l.data() + start, r.data() + start };
            engine.process (chans, chans, std::min (block, count - start));
        }
        benchmark::DoNotOptimize (l.data());
    }
};

/** Quality and bits of the engine the switch starts from and, for a quality change, goes to. */
std::unique_ptr<tesk::SwitchingEngine> playingEngine (int quality, int bits, NoiseBlocks& noise)
{
    auto engine = std::make_unique<tesk::SwitchingEngine>();
    engine->setParameter (tesk::Param::quality, quality);
    engine->setParameter (tesk::Param::precision, bits);
    engine->prepare (host, block);
    noise.run (*engine, 0, host / 2);
    return engine;
}

/** The change the benchmark makes: 0 none, 1 the room type, 2 quality and precision (to Ultra 64-bit and back). */
void change (tesk::SwitchingEngine& engine, int what, int quality, int bits, bool there)
{
    if (what == 1)
        engine.setParameter (tesk::Param::type, there ? 3 : 0);
    if (what == 2)
    {
        engine.setParameter (tesk::Param::quality, there ? 2 : quality);
        engine.setParameter (tesk::Param::precision, there ? 64 : bits);
    }
}

/** Args: change, quality, bits. One block with the change at its start; the audio before it untimed. */
void switchStartBlock (benchmark::State& state)
{
    const int what = static_cast<int> (state.range (0)), quality = static_cast<int> (state.range (1)),
              bits = static_cast<int> (state.range (2));
    NoiseBlocks noise (2 * host);
    auto engine = playingEngine (quality, bits, noise);
    bool there = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        noise.run (*engine, 0, host); // the engine of before has rung out
        there = ! there;
        change (*engine, what, quality, bits, there);
        state.ResumeTiming();
        noise.run (*engine, host, block);
    }
}

/** Args: quality, bits. The block of the first switch to "Ultra 96k" 64-bit in a fresh instance:
    that engine has never played, so its lines' pages are mapped as the block first writes them. */
void switchFirstBlock (benchmark::State& state)
{
    const int quality = static_cast<int> (state.range (0)), bits = static_cast<int> (state.range (1));
    NoiseBlocks noise (host);
    std::unique_ptr<tesk::SwitchingEngine> engine; // the one of before goes while the clock stands
    for (auto _ : state)
    {
        state.PauseTiming();
        engine = playingEngine (quality, bits, noise);
        change (*engine, 2, quality, bits, true);
        state.ResumeTiming();
        noise.run (*engine, host / 2, block);
    }
}

/** Args: change, quality, bits. The 0.7 s of a switch (change at the start), then 0.3 s after it, untimed. */
void switchWhileRinging (benchmark::State& state)
{
    const int what = static_cast<int> (state.range (0)), quality = static_cast<int> (state.range (1)),
              bits = static_cast<int> (state.range (2));
    NoiseBlocks noise (host);
    auto engine = playingEngine (quality, bits, noise);
    const int ringing = host * 7 / 10;
    bool there = false;
    for (auto _ : state)
    {
        there = ! there;
        change (*engine, what, quality, bits, there);
        noise.run (*engine, 0, ringing);
        state.PauseTiming();
        noise.run (*engine, ringing, host - ringing);
        state.ResumeTiming();
    }
    state.counters["realtime"] =
        benchmark::Counter (0.7 * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (switchStartBlock)
    ->ArgsProduct ({ { 0, 1, 2 }, { 1 }, { 32 } })
    ->ArgNames ({ "change", "quality", "bits" })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (switchFirstBlock)
    ->ArgsProduct ({ { 1 }, { 32 } })
    ->ArgNames ({ "quality", "bits" })
    ->Iterations (40)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (switchWhileRinging)
    ->ArgsProduct ({ { 0, 1, 2 }, { 1 }, { 32 } })
    ->ArgNames ({ "change", "quality", "bits" })
    ->Unit (benchmark::kMillisecond);

namespace
{
/** Thread CPU time of the calling thread, microseconds. */
double threadMicroseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) * 1e6 + static_cast<double> (t.tv_nsec) * 1e-3;
}

/** Plays blocks of `frames` for `seconds` of noise, and returns the thread CPU of the slowest block, microseconds. */
double slowestBlock (tesk::SwitchingEngine& engine, NoiseBlocks& noise, int frames, double seconds)
{
    double slowest = 0;
    const int blocks = static_cast<int> (seconds * host) / frames;
    for (int b = 0; b < blocks; ++b)
    {
        const int first = (b * frames) % (static_cast<int> (noise.left.size()) - frames);
        std::copy_n (noise.left.begin() + first, frames, noise.l.begin());
        std::copy_n (noise.right.begin() + first, frames, noise.r.begin());
        float* chans[2] = { noise.l.data(), noise.r.data() };
        const double start = threadMicroseconds();
        engine.process (chans, chans, frames);
        slowest = std::max (slowest, threadMicroseconds() - start);
    }
    benchmark::DoNotOptimize (noise.l.data());
    return slowest;
}

/** Args: quality, bits, block frames. Every kind of switch into one quality and precision, each block
    timed in thread CPU: a first switch into an engine that has never played (a room change), one back
    into an engine that has played (the room changed back), and the trip from another quality and
    back. Reports the slowest block of any switch and of steady play, and the slowest as a share of
    the block's time at 48 kHz. */
void switchWorstBlock (benchmark::State& state)
{
    const int quality = static_cast<int> (state.range (0)), bits = static_cast<int> (state.range (1)),
              frames = static_cast<int> (state.range (2));
    NoiseBlocks noise (host);
    noise.l.resize (static_cast<size_t> (frames));
    noise.r.resize (static_cast<size_t> (frames));
    double worstSwitch = 0, worstSteady = 0;
    for (auto _ : state)
    {
        auto engine = std::make_unique<tesk::SwitchingEngine>();
        engine->setParameter (tesk::Param::quality, quality);
        engine->setParameter (tesk::Param::precision, bits);
        engine->prepare (host, frames);
        worstSteady = std::max (worstSteady, slowestBlock (*engine, noise, frames, 1.0));
        const int other = quality == 1 ? 0 : 1;
        const auto settle = [&] { worstSwitch = std::max (worstSwitch, slowestBlock (*engine, noise, frames, 1.5)); };
        for (int round = 0; round < 2; ++round)
        {
            engine->setParameter (tesk::Param::type, 3);
            settle();
            engine->setParameter (tesk::Param::type, 0);
            settle();
            engine->setParameter (tesk::Param::quality, other);
            settle();
            engine->setParameter (tesk::Param::quality, quality);
            settle();
        }
    }
    const double budget = 1e6 * frames / host;
    state.counters["worstSwitchUs"] = worstSwitch;
    state.counters["worstSteadyUs"] = worstSteady;
    state.counters["worstShare"] = worstSwitch / budget;
}
} // namespace

BENCHMARK (switchWorstBlock)
    ->ArgsProduct ({ { 0, 1, 2 }, { 32, 64 }, { 32, 64, 512 } })
    ->ArgNames ({ "quality", "bits", "frames" })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
