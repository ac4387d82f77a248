// The resident memory of 16 instances of the built LV2 bundle in one lilv process, as a session
// with a reverb on every bus holds them: after instantiation, after playing, after a trip of
// every instance to "Ultra 96k" 64-bit and back, and 8 s later, played in real time. Prints MB
// (/proc/self/statm); not a test, a measurement (see docs/performance.md).

#include "lv2/LilvHost.h"
#include "support/ProcessMemory.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000;
constexpr int block = 512;
constexpr int instances = 16;

double residentMB() { return testing_support::residentBytes() / (1024.0 * 1024.0); }

/** Plays seconds of noise through every instance; paced, each block waits for its time as a host's would. */
void play (std::vector<std::unique_ptr<lv2host::Instance>>& all, double seconds, bool paced)
{
    static std::mt19937 gen (11);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    std::vector<float> l (block), r (block);
    const auto start = std::chrono::steady_clock::now();
    const int blocks = static_cast<int> (seconds * rate / block);
    for (int b = 0; b < blocks; ++b)
    {
        for (auto& x : l)
            x = noise (gen);
        for (auto& x : r)
            x = noise (gen);
        for (auto& i : all)
            i->run (l.data(), r.data(), block);
        if (paced)
            std::this_thread::sleep_until (start + std::chrono::duration<double> ((b + 1) * block / rate));
    }
}

void setAll (std::vector<std::unique_ptr<lv2host::Instance>>& all, float quality, float bits)
{
    for (auto& i : all)
    {
        i->set ("quality", quality);
        i->set ("precision", bits);
    }
}
} // namespace

int main()
{
    lv2host::World world;
    const double empty = residentMB();
    std::vector<std::unique_ptr<lv2host::Instance>> all;
    all.reserve (instances);
    for (int i = 0; i < instances; ++i)
        all.push_back (std::make_unique<lv2host::Instance> (
            world, rate, block, std::map<std::string, float> { { "quality", 1.0f }, { "precision", 32.0f } }));
    std::printf ("%d instances, Studio 44k 32-bit, MB resident (the lilv world alone: %.1f)\n", instances, empty);
    std::printf ("instantiated                      %7.1f\n", residentMB());
    play (all, 2.0, true);
    std::printf ("after 2 s of noise                %7.1f\n", residentMB());
    setAll (all, 2.0f, 64.0f);
    play (all, 1.0, true);
    std::printf ("after 1 s at Ultra 96k 64-bit     %7.1f\n", residentMB());
    setAll (all, 1.0f, 32.0f);
    play (all, 1.0, true);
    std::printf ("back at Studio 44k 32-bit, 1 s    %7.1f\n", residentMB());
    play (all, 7.0, true);
    std::printf ("8 s later                         %7.1f\n", residentMB());
    return 0;
}
