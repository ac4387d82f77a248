// The switching engine's memory and its housekeeping: an engine that has rung out gives its pages
// back, whether the owner or the engine's own thread does the housekeeping, and what is heard
// never depends on when that happens. Values set before the first sound play as prepared.

#include "engine/SwitchingEngine.h"
#include "support/AddressSpaceLimit.h"
#include "support/ProcessMemory.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using tesk::Param;
using tesk::SwitchingEngine;

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true; // the sanitizers' shadow memory grows with every page touched
#else
constexpr bool sanitized = false;
#endif

constexpr double rate = 48000;
constexpr int block = 64;
constexpr double pi = 3.14159265358979323846;

using testing_support::residentBytes;

/** Stereo noise at -10 dBFS or so, the same for every call with the same seed. */
struct Noise
{
    std::mt19937 gen { 7 };
    std::uniform_real_distribution<float> level { -0.3f, 0.3f };
    std::vector<float> l = std::vector<float> (block), r = std::vector<float> (block);

    /** Plays `seconds` of noise through e, calling between (block index) before each block. */
    void play (
        SwitchingEngine& e, double seconds, const std::function<void (int)>& between = [] (int) {})
    {
        for (int b = 0; b < static_cast<int> (seconds * rate) / block; ++b)
        {
            between (b);
            std::generate (l.begin(), l.end(), [this] { return level (gen); });
            std::generate (r.begin(), r.end(), [this] { return level (gen); });
            float* chans[2] = { l.data(), r.data() };
            e.process (chans, chans, block);
        }
    }
};

/** Plays `there` seconds of noise at Ultra 96k 64-bit, then `back` seconds back at Studio 44k 32-bit. */
void visitUltraSixtyFourBit (SwitchingEngine& e, Noise& noise, double there, double back)
{
    e.setParameter (Param::quality, 2);
    e.setParameter (Param::precision, 64);
    noise.play (e, there);
    e.setParameter (Param::quality, 1);
    e.setParameter (Param::precision, 32);
    noise.play (e, back);
}

std::unique_ptr<SwitchingEngine> studio32 (SwitchingEngine::Housekeeping housekeeping)
{
    auto e = std::make_unique<SwitchingEngine> (housekeeping);
    e->setParameter (Param::quality, 1);
    e->setParameter (Param::precision, 32);
    e->prepare (rate, block);
    return e;
}

struct Growth
{
    double total = 0; // from before the instances were made
    double played = 0; // from when they were all prepared
};

/** The growth of the resident set while `instances` engines, made and prepared at Studio 32-bit,
    each go through the session, measured in a child process so that no earlier test's heap counts. */
Growth growthInFreshProcess (int instances, const std::function<void (SwitchingEngine&, Noise&)>& session)
{
    int fds[2];
    if (pipe (fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        close (fds[0]);
        Growth g;
        const double before = residentBytes();
        std::vector<std::unique_ptr<SwitchingEngine>> engines;
        for (int i = 0; i < instances; ++i)
            engines.push_back (studio32 (SwitchingEngine::Housekeeping::byCaller));
        const double prepared = residentBytes();
        Noise noise;
        for (auto& e : engines)
            session (*e, noise);
        g.total = residentBytes() - before;
        g.played = residentBytes() - prepared;
        const bool written = write (fds[1], &g, sizeof g) == static_cast<ssize_t> (sizeof g);
        _exit (written ? 0 : 1);
    }
    close (fds[1]);
    Growth g;
    const bool read = ::read (fds[0], &g, sizeof g) == static_cast<ssize_t> (sizeof g);
    close (fds[0]);
    int status = 0;
    waitpid (child, &status, 0);
    EXPECT_TRUE (read && WIFEXITED (status) && WEXITSTATUS (status) == 0);
    return g;
}

/** The calls of a session with every kind of switch: quality and precision, room types in quick
    succession (both engines of a pair busy), and a trip away and back. */
void switchAround (SwitchingEngine& e, int b)
{
    struct Change
    {
        int block;
        Param p;
        double value;
    };
    static const Change changes[] = {
        { 200, Param::quality, 2 },  { 210, Param::precision, 64 }, { 900, Param::type, 4 },
        { 920, Param::type, 7 },     { 940, Param::type, 2 },       { 1500, Param::quality, 0 },
        { 1520, Param::quality, 2 }, { 3000, Param::quality, 1 },   { 3000, Param::precision, 32 },
    };
    for (const auto& c : changes)
        if (c.block == b)
            e.setParameter (c.p, c.value);
}
} // namespace

TEST (SwitchingMemory, OutputNeverDependsOnWhenHousekeepingRuns)
{
    // One never frees a thing, the other trades every engine it can after every block.
    auto never = studio32 (SwitchingEngine::Housekeeping::byCaller);
    auto always = studio32 (SwitchingEngine::Housekeeping::byCaller);
    Noise a, b;
    std::vector<float> heardNever, heardAlways;
    a.play (*never, 5.0, [&] (int k) {
        switchAround (*never, k);
        heardNever.insert (heardNever.end(), a.l.begin(), a.l.end());
    });
    b.play (*always, 5.0, [&] (int k) {
        switchAround (*always, k);
        always->releaseMemory();
        heardAlways.insert (heardAlways.end(), b.l.begin(), b.l.end());
    });
    EXPECT_EQ (heardNever, heardAlways);
    // The room changed three times within 40 blocks: the last one waited for a clear engine, and came.
    EXPECT_EQ (never->active().parameter (Param::type), 2);
    EXPECT_FALSE (never->clearing());
    EXPECT_EQ (never->active().networkRate(), 44100);
    EXPECT_FALSE (never->active().runsSixtyFourBit());
}

TEST (SwitchingMemory, InstancesBackFromUltraSixtyFourBitHoldNoMoreThanThoseThatStayed)
{
    if (sanitized)
        GTEST_SKIP() << "resident figures count the sanitizer's shadow memory";
    constexpr int instances = 4;
    // The owner's housekeeping every quarter of a second, as the engine's own thread does it.
    const auto housekept = [] (SwitchingEngine& e) {
        return [&e] (int b) {
            if (b % static_cast<int> (rate * SwitchingEngine::housekeepingSeconds / block) == 0)
                e.releaseMemory();
        };
    };
    const auto stayed =
        growthInFreshProcess (instances, [&] (SwitchingEngine& e, Noise& n) { n.play (e, 9.0, housekept (e)); });
    const auto visited = growthInFreshProcess (instances, [&] (SwitchingEngine& e, Noise& n) {
        n.play (e, 0.5, housekept (e));
        e.setParameter (Param::quality, 2);
        e.setParameter (Param::precision, 64);
        n.play (e, 1.0, housekept (e));
        e.setParameter (Param::quality, 1);
        e.setParameter (Param::precision, 32);
        n.play (e, 8.0, housekept (e));
    });
    EXPECT_LE (visited.total, 1.25 * stayed.total)
        << "stayed " << stayed.total / 1e6 << " MB, visited " << visited.total / 1e6 << " MB";
    EXPECT_LE (stayed.played / instances, 5e6)
        << "each playing instance adds " << stayed.played / instances / 1e6 << " MB";
}

TEST (SwitchingMemory, TheEnginesOwnThreadGivesBackThePagesOfAnEngineThatHasRungOut)
{
    auto e = studio32 (SwitchingEngine::Housekeeping::background);
    Noise noise;
    visitUltraSixtyFourBit (*e, noise, 1.0, 1.0);
    const double rungOut = residentBytes();
    // The trade takes a request, a spare made on the thread, the swap and the old one freed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (residentBytes() > rungOut - 4e6 && std::chrono::steady_clock::now() < deadline)
    {
        noise.play (*e, 0.02);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    EXPECT_LE (residentBytes(), rungOut - 4e6) << "the lines of Ultra 96k 64-bit still held";
}

TEST (SwitchingMemory, ValuesSetBeforeTheFirstSoundPlayAsPrepared)
{
    // A host that writes its values after activation: an engine prepared on the defaults gets them
    // before its first call, then hears silence, then a sine; another is prepared on them.
    std::vector<float> sine (static_cast<size_t> (rate), 0.0f);
    for (size_t i = sine.size() / 4; i < sine.size(); ++i)
        sine[i] = static_cast<float> (0.25 * std::sin (2 * pi * 220 * static_cast<double> (i) / rate));
    const auto render = [&] (SwitchingEngine& e, const std::function<void()>& atFirstCall) {
        std::vector<float> l = sine, r = sine;
        for (size_t start = 0; start < l.size(); start += block)
        {
            if (start == 0)
                atFirstCall();
            float* chans[2] = { l.data() + start, r.data() + start };
            e.process (chans, chans, block);
        }
        return l;
    };
    for (const double quality : { 0.0, 1.0, 2.0 })
        for (const double bits : { 32.0, 64.0 })
        {
            const auto setAll = [&] (SwitchingEngine& e) {
                e.setParameter (Param::quality, quality);
                e.setParameter (Param::precision, bits);
                e.setParameter (Param::type, 5);
                e.setParameter (Param::decay, 6);
                e.setParameter (Param::size, 20);
                e.setParameter (Param::modulation, 40);
            };
            SwitchingEngine asPrepared (SwitchingEngine::Housekeeping::byCaller);
            SwitchingEngine late (SwitchingEngine::Housekeeping::byCaller);
            setAll (asPrepared);
            asPrepared.prepare (rate, block);
            late.prepare (rate, block);
            EXPECT_EQ (render (asPrepared, [] {}), render (late, [&] { setAll (late); }))
                << "quality " << quality << ", " << bits << "-bit";
            EXPECT_FALSE (late.switching());
        }
}

// Run by SwitchingMemory.HousekeepingWithoutTheMemoryForAFreshEngineLeavesThePlayingOneAlone in a child process.
TEST (SwitchingMemoryChild, DISABLED_HousekeepingUnderAnAddressSpaceLimit)
{
    auto e = studio32 (SwitchingEngine::Housekeeping::byCaller);
    Noise noise;
    visitUltraSixtyFourBit (*e, noise, 0.5, 2.0); // Ultra 96k 64-bit rings out and is cleared: a fresh one is asked for
    ASSERT_TRUE (testing_support::limitAddressSpace());
    e->releaseMemory(); // it cannot be made
    testing_support::liftAddressSpaceLimit();
    noise.play (*e, 0.5);
    EXPECT_GT (std::abs (noise.l.back()) + std::abs (noise.l.front()), 0.0f) << "plays on";
    e->releaseMemory(); // with the memory there again, the trade goes on
    noise.play (*e, 0.5);
}

TEST (SwitchingMemory, HousekeepingWithoutTheMemoryForAFreshEngineLeavesThePlayingOneAlone)
{
    // The housekeeping thread once let std::bad_alloc out, and the host was terminated.
    if (sanitized)
        GTEST_SKIP() << "the sanitizers map far more than the limit leaves";
    EXPECT_EQ (
        testing_support::runTestInChild ("SwitchingMemoryChild.DISABLED_HousekeepingUnderAnAddressSpaceLimit", 8), 0);
}
