// The engine asleep: exact silence while nothing is to be heard, and the onset
// processed where it falls when input arrives.

#include "engine/Engine.h"
#include "support/EngineInternals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using tesk::Param;

constexpr double rate = 48000;
constexpr int block = 512;

struct Stereo
{
    std::vector<float> l, r;

    explicit Stereo (int n = 0) : l (static_cast<size_t> (n), 0.0f), r (static_cast<size_t> (n), 0.0f) {}

    double peak() const
    {
        double p = 0;
        for (size_t i = 0; i < l.size(); ++i)
            p = std::max ({ p, static_cast<double> (std::abs (l[i])), static_cast<double> (std::abs (r[i])) });
        return p;
    }

    double energy (size_t from, size_t to) const
    {
        double e = 0;
        for (size_t i = from; i < std::min (to, l.size()); ++i)
            e += static_cast<double> (l[i]) * l[i] + static_cast<double> (r[i]) * r[i];
        return e;
    }
};

/** A burst of noise at the given level on both channels, n frames. */
Stereo noise (int n, float level, unsigned seed = 4)
{
    Stereo s (n);
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    for (int i = 0; i < n; ++i)
    {
        s.l[static_cast<size_t> (i)] = dist (gen);
        s.r[static_cast<size_t> (i)] = dist (gen);
    }
    return s;
}

/** Runs the signal through the engine in blocks of 512, in place; calls after (block start) after each block. */
template <typename After> Stereo run (tesk::Engine& e, Stereo s, After after)
{
    const int n = static_cast<int> (s.l.size());
    for (int start = 0; start < n; start += block)
    {
        float* chans[2] = { s.l.data() + start, s.r.data() + start };
        e.process (chans, chans, std::min (block, n - start));
        after (start);
    }
    return s;
}

Stereo run (tesk::Engine& e, Stereo s)
{
    return run (e, std::move (s), [] (int) {});
}

void prepare (tesk::Engine& e, double quality = 1, double bits = 32)
{
    e.setParameter (Param::quality, quality);
    e.setParameter (Param::precision, bits);
    e.setParameter (Param::decay, 0.5);
    e.prepare (rate, block);
}

/** A burst, then silence until the tail has died and the engine has fallen asleep. */
void putToSleep (tesk::Engine& e)
{
    run (e, noise (4800, 0.5f));
    for (int i = 0; i < 40 && ! e.asleep(); ++i)
        run (e, Stereo (static_cast<int> (rate / 2)));
    ASSERT_TRUE (e.asleep());
}

/** The first frame whose level reaches a thousandth of the peak. */
size_t onsetOf (const Stereo& s)
{
    const double threshold = 1e-3 * s.peak();
    for (size_t i = 0; i < s.l.size(); ++i)
        if (std::abs (s.l[i]) >= threshold || std::abs (s.r[i]) >= threshold)
            return i;
    return s.l.size();
}
} // namespace

TEST (SilenceGate, SleepsOnlyOnceTheTailHasDiedAndTheHoldHasPassed)
{
    tesk::Engine e;
    e.setParameter (Param::predelay, 1000); // the longest wait before anything is heard
    e.setParameter (Param::echoInt, 80);
    e.setParameter (Param::echoSize, 750);
    prepare (e);
    Stereo impulse (static_cast<int> (rate * 3));
    impulse.l[0] = 1.0f;
    bool sleptEarly = false;
    const auto out = run (e, impulse, [&] (int) { sleptEarly = sleptEarly || e.asleep(); });
    EXPECT_FALSE (sleptEarly);
    EXPECT_EQ (out.energy (0, static_cast<size_t> (rate * 0.99)), 0.0); // nothing yet while the predelay holds it
    EXPECT_GT (out.energy (static_cast<size_t> (rate), static_cast<size_t> (rate * 3)), 1e-4);

    const double holdSeconds = static_cast<double> (tesk::EngineInternals::gate (e).holdFrames) / rate;
    EXPECT_GT (holdSeconds, 4.0); // predelay and echo and tank in a row, and more
    putToSleep (e);
    EXPECT_EQ (run (e, noise (48000, 1e-7f)).peak(), 0.0); // asleep: exact silence
}

TEST (SilenceGate, WakingMidBlockProcessesTheOnsetWhereItFalls)
{
    tesk::Engine a, b;
    for (auto* e : { &a, &b })
    {
        prepare (*e);
        putToSleep (*e);
    }
    constexpr int at = 300; // the onset, inside the first block
    const Stereo burst = noise (block * 4, 0.5f, 9);
    Stereo late (block * 4 + at);
    std::copy (burst.l.begin(), burst.l.end(), late.l.begin() + at);
    std::copy (burst.r.begin(), burst.r.end(), late.r.begin() + at);

    // Engine a meets the onset 300 frames into a block; engine b at the start of one.
    const auto outA = run (a, late);
    const auto outB = run (b, burst);
    for (size_t i = 0; i < at; ++i)
        ASSERT_EQ (outA.l[i], 0.0f) << i;
    EXPECT_FALSE (a.asleep());
    // b's blocks start at the onset, a's 300 frames before it: the same frames reach the same
    // network, so every output frame is the same, only block boundaries differ.
    double error = 0;
    for (size_t i = 0; i < outB.l.size() - block; ++i)
        error = std::max ({ error, static_cast<double> (std::abs (outA.l[i + at] - outB.l[i])),
                            static_cast<double> (std::abs (outA.r[i + at] - outB.r[i])) });
    EXPECT_LT (error, 1e-6 * outB.peak());

    // And the network's own delay is kept: the response starts as late after the onset as an awake engine's.
    tesk::Engine awake;
    prepare (awake);
    EXPECT_EQ (onsetOf (outA), onsetOf (run (awake, late)));
}

TEST (SilenceGate, ParameterChangesWhileAsleepAreHeardOnWaking)
{
    tesk::Engine asleep, fresh, unchanged;
    for (auto* e : { &asleep, &fresh, &unchanged })
        prepare (*e);
    putToSleep (asleep);
    for (auto* e : { &asleep, &fresh }) // a preset with a longer, darker, quieter room
    {
        e->setParameter (Param::decay, 8);
        e->setParameter (Param::type, 2);
        e->setParameter (Param::hiCut, 3000);
        e->setParameter (Param::wetDb, -6);
    }
    tesk::EngineInternals::reallocate (fresh);

    Stereo input (static_cast<int> (rate));
    const auto burst = noise (2400, 0.5f, 2);
    std::copy (burst.l.begin(), burst.l.end(), input.l.begin());
    std::copy (burst.r.begin(), burst.r.end(), input.r.begin());
    const auto woken = run (asleep, input), expected = run (fresh, input), old = run (unchanged, input);

    // The late tail (0.5 to 1 s) is as long as the new decay makes it, from the very first block.
    const auto tail = [] (const Stereo& s) { return 10 * std::log10 (s.energy (24000, 48000) / s.energy (0, 4800)); };
    EXPECT_NEAR (tail (woken), tail (expected), 1.0);
    EXPECT_GT (tail (woken), tail (old) + 20);
    EXPECT_NEAR (10 * std::log10 (woken.energy (0, 4800) / expected.energy (0, 4800)), 0.0, 1.0);
}

TEST (SilenceGate, QualityOrPrecisionChangeWhileAsleepIsHeardOnWaking)
{
    tesk::Engine asleep, fresh;
    prepare (asleep);
    putToSleep (asleep);
    prepare (fresh, 2, 64);
    asleep.setParameter (Param::quality, 2);
    asleep.setParameter (Param::precision, 64); // re-allocates at once
    EXPECT_EQ (asleep.networkRate(), 96000);
    ASSERT_NE (tesk::EngineInternals::doubleNetwork (asleep), nullptr);

    const auto input = noise (block * 8, 0.5f, 5);
    const auto woken = run (asleep, input), expected = run (fresh, input);
    EXPECT_EQ (woken.l, expected.l);
    EXPECT_EQ (woken.r, expected.r);
}

TEST (SilenceGate, InputNearOrBelowTheFloorNeverFlaps)
{
    struct Case
    {
        const char* what;
        float level;
        bool sleeps;
    };
    const Case cases[] = {
        { "denormals", 1e-40f, true },         { "-200 dBFS noise", 1e-10f, true },
        { "-130 dBFS noise", 3.16e-7f, true }, { "-117 dBFS noise, just above the floor", 1.4e-6f, false },
        { "-60 dBFS noise", 1e-3f, false },
    };
    for (const auto& c : cases)
        for (const double bits : { 32.0, 64.0 })
        {
            tesk::Engine e;
            prepare (e, 1, bits);
            run (e, noise (4800, 0.5f));
            int changes = 0;
            bool was = e.asleep();
            run (e, noise (static_cast<int> (rate * 12), c.level, 8), [&] (int) {
                changes += e.asleep() != was;
                was = e.asleep();
            });
            EXPECT_EQ (e.asleep(), c.sleeps) << c.what << ", " << bits << "-bit";
            EXPECT_LE (changes, 1) << c.what << ", " << bits << "-bit";
        }
}
