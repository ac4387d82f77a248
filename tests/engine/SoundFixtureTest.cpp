// The network's sound against its committed fingerprint (tests/engine/data/sound-fixture.txt): every
// room at every quality and precision, each setting across its range, and every factory preset, driven through the
// engine's public
// operations as the plug-in drives it (wet only: the plug-in mixes the dry signal itself). A change of
// any voicing constant fails, naming the case and the window; rounding differences of code paths and
// compilers pass (error-to-signal at most -120 dB in 64-bit, -100 dB in 32-bit).
//
// The fingerprint of a case: the response to a stereo impulse over the first 0.6 s, cut into windows
// that grow with time, each window's two channels projected onto a few fixed pseudo-random sign
// sequences. Projections keep the error-to-signal ratio of the whole window (see docs/sound-fixture.md).
//
// To rewrite the fingerprints on purpose, after a change meant to change the sound:
//   TESK_REGENERATE_SOUND_FIXTURE=1 build-test/tests/tesk_engine_tests --gtest_filter='SoundFixture.*'
// The factory presets' values are the plug-in tests' to rewrite (FactoryPresetValues in tesk_plugin_tests).

#include "engine/Engine.h"
#include "support/SoundFixtureFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using tesk::Param;

constexpr double hostRate = 48000;
constexpr int hostBlock = 512;
constexpr int signsPerChannel = 8;
constexpr double impulseRight = -0.5; // unlike the left one, so that a swap of the inputs shows

struct Window
{
    int startMs, endMs;
};
constexpr Window windows[] = { { 0, 10 }, { 10, 30 }, { 30, 70 }, { 70, 150 }, { 150, 300 }, { 300, 600 } };
constexpr int lengthMs = 600;

/** Windows more than this far below the case's loudest are judged against that level
    instead of their own: there the output is rounding noise or nothing. */
constexpr double quietFloor = 1e-16;

constexpr int frameAt (int ms) { return static_cast<int> (hostRate) * ms / 1000; }

/** The sign, +1 or -1, of sequence k at frame n: a fixed integer hash, the same on every machine. */
double sign (int k, int n)
{
    auto x = (static_cast<uint64_t> (k) << 32) ^ static_cast<uint64_t> (n);
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    x ^= x >> 31;
    return (x & 1) != 0 ? 1.0 : -1.0;
}

/** A case: what it is called, and how it sets an engine just constructed. */
struct Case
{
    std::string name;
    std::function<void (tesk::Engine&)> setUp;
    bool sixtyFourBit;
};

using Sketch = std::vector<double>;

using Stereo = std::array<std::vector<float>, 2>;

/** The left and right output of a prepared engine for a stereo impulse at frame 0. */
Stereo impulseResponse (tesk::Engine& engine)
{
    const auto frames = static_cast<size_t> (frameAt (lengthMs));
    Stereo out { std::vector<float> (frames), std::vector<float> (frames) };
    out[0][0] = 1.0f;
    out[1][0] = static_cast<float> (impulseRight);
    for (size_t start = 0; start < frames; start += hostBlock)
    {
        float* block[2] = { out[0].data() + start, out[1].data() + start };
        engine.process (block, block, static_cast<int> (std::min<size_t> (hostBlock, frames - start)));
    }
    return out;
}

/** The case's sketch per window: both channels' projections, left first. */
std::vector<Sketch> sketchOf (const Case& c, bool wide)
{
    tesk::Engine engine;
    engine.setWideVectors (wide);
    c.setUp (engine);
    engine.prepare (hostRate, hostBlock);
    const auto y = impulseResponse (engine);
    std::vector<Sketch> sketches (std::size (windows));
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t w = 0; w < std::size (windows); ++w)
            for (int k = 0; k < signsPerChannel; ++k)
            {
                double sum = 0;
                for (int n = frameAt (windows[w].startMs); n < frameAt (windows[w].endMs); ++n)
                    sum += sign (k + static_cast<int> (ch) * signsPerChannel, n)
                           * static_cast<double> (y[ch][static_cast<size_t> (n)]);
                sketches[w].push_back (sum);
            }
    return sketches;
}

double energy (const Sketch& s)
{
    double e = 0;
    for (double v : s)
        e += v * v;
    return e;
}

double errorEnergy (const Sketch& got, const Sketch& want)
{
    double e = 0;
    for (size_t i = 0; i < want.size(); ++i)
    {
        const double d = (i < got.size() ? got[i] : 0.0) - want[i];
        e += d * d;
    }
    return e;
}

std::string decibels (double ratio)
{
    std::ostringstream out;
    out.precision (4);
    out << 10 * std::log10 (ratio) << " dB";
    return out.str();
}

/** Empty when got matches the committed sketches of the case, else what differs, naming the window. */
std::string compare (const Case& c, const std::vector<Sketch>& got, const std::map<int, Sketch>& want)
{
    double loudest = 0;
    for (const auto& [w, s] : want)
        loudest = std::max (loudest, energy (s));
    const double allowed = std::pow (10.0, (c.sixtyFourBit ? -120.0 : -100.0) / 10);
    for (size_t w = 0; w < std::size (windows); ++w)
    {
        const auto found = want.find (static_cast<int> (w));
        if (found == want.end() || found->second.size() != got[w].size())
            return "no committed fingerprint for window " + std::to_string (w);
        const double signal = std::max (energy (found->second), loudest * quietFloor);
        const double error = errorEnergy (got[w], found->second);
        if (! (error <= allowed * signal))
            return "window " + std::to_string (windows[w].startMs) + "-" + std::to_string (windows[w].endMs)
                   + " ms: error-to-signal "
                   + (signal > 0 ? decibels (error / signal) : std::string ("(silence expected)")) + ", allowed "
                   + decibels (allowed);
    }
    return {};
}

std::vector<Case> roomCases()
{
    std::vector<Case> cases;
    for (int room = 0; room < tesk::numRoomTypes; ++room)
        for (int quality = 0; quality <= 2; ++quality)
            for (const int bits : { 32, 64 })
                cases.push_back ({ "room " + std::to_string (room) + " (" + tesk::typeName (room) + ") quality "
                                       + std::to_string (quality) + " " + std::to_string (bits) + "-bit",
                                   [=] (tesk::Engine& e) {
                                       e.setParameter (Param::type, room);
                                       e.setParameter (Param::quality, quality);
                                       e.setParameter (Param::precision, bits);
                                   },
                                   bits == 64 });
    return cases;
}

/** One setting away from the defaults: a case for it in room 0 at the default quality and precision. */
struct Setting
{
    Param p;
    double value;
};

/** Settings the rooms and presets leave out or touch only in passing: each knot of the decay, size and
    cut-filter tables, and the ends of every range. */
std::vector<std::vector<Setting>> settingTable()
{
    std::vector<std::vector<Setting>> table;
    for (const double decay : { 0.2, 0.3, 0.5, 0.75, 0.8, 1.0, 1.5, 2.0, 4.0, 10.0, 40.0 })
        table.push_back ({ { Param::decay, decay } });
    for (const double size : { 2.0, 10.0, 30.0, 55.0, 60.0 })
        table.push_back ({ { Param::size, size } });
    const double loCutKnots[] = { 30, 50, 80, 100, 150, 200, 300, 500, 1000, 2000, 5000, 10000 };
    const double hiCutKnots[] = { 1000, 2000, 3000, 4500, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 19500 };
    for (size_t k = 0; k < std::size (loCutKnots); ++k)
        table.push_back ({ { Param::loCut, loCutKnots[k] }, { Param::hiCut, hiCutKnots[k] } });
    table.push_back ({ { Param::hiCut, 20000 } });
    for (const Param p : { Param::diffusion, Param::density, Param::attack, Param::spread, Param::modulation })
        for (const double value : { 0.0, 50.0, 100.0 })
            table.push_back ({ { p, value } });
    for (const double width : { 0.0, 45.0, 90.0, 180.0 })
        table.push_back ({ { Param::width, width } });
    table.push_back ({ { Param::ratioLo, 3 }, { Param::ratioMid, 0.5 }, { Param::ratioHi, 0.2 } });
    table.push_back ({ { Param::ratioMid, 2 } });
    table.push_back ({ { Param::xoverLo, 3000 }, { Param::xoverHi, 1000 } }); // crossed: the upper one is held above
    table.push_back ({ { Param::xoverLo, 20 }, { Param::xoverHi, 16000 } });
    table.push_back ({ { Param::echoInt, 50 }, { Param::echoSize, 50 } });
    table.push_back ({ { Param::echoInt, 100 }, { Param::echoSize, 200 } });
    table.push_back ({ { Param::predelay, 300 } });
    table.push_back ({ { Param::wetDb, -12 } });
    return table;
}

std::vector<Case> settingCases()
{
    std::vector<Case> cases;
    for (const auto& settings : settingTable())
    {
        std::string name = "settings";
        for (const auto& s : settings)
            name += std::string (" ") + tesk::paramInfo (s.p).id + "=" + sound_fixture::rounded (s.value);
        cases.push_back ({ name,
                           [settings] (tesk::Engine& e) {
                               for (const auto& s : settings)
                                   e.setParameter (s.p, s.value);
                           },
                           false });
    }
    return cases;
}

std::vector<Case> presetCases (const sound_fixture::File& file)
{
    std::vector<Case> cases;
    for (const auto& preset : file.presets)
        cases.push_back ({ "preset " + preset.name,
                           [values = preset.values] (tesk::Engine& e) {
                               for (int i = 0; i < tesk::numParams; ++i)
                                   e.setParameter (static_cast<Param> (i), values[static_cast<size_t> (i)]);
                           },
                           tesk::meansSixtyFourBit (preset.values[Param::precision]) });
    return cases;
}

/** Checks every case against the fixture, in each code path that runs here; or, when regenerating,
    writes the cases' sketches (from the portable path) into the fixture. */
void checkOrRewrite (const std::vector<Case>& cases)
{
    auto file = sound_fixture::read();
    if (sound_fixture::regenerating())
    {
        for (const auto& c : cases)
        {
            auto& entry = file.sketches[c.name];
            entry.clear();
            const auto sketches = sketchOf (c, false);
            for (size_t w = 0; w < sketches.size(); ++w)
                entry[static_cast<int> (w)] = sketches[w];
        }
        ASSERT_TRUE (sound_fixture::write (file)) << sound_fixture::path();
        return;
    }
    for (const auto& c : cases)
    {
        const auto want = file.sketches.find (c.name);
        if (want == file.sketches.end())
        {
            ADD_FAILURE() << c.name << ": no committed fingerprint in " << sound_fixture::path();
            continue;
        }
        for (const bool wide : { false, true })
        {
            if (wide && ! tesk::Engine::cpuHasWideVectors())
                continue;
            const auto mismatch = compare (c, sketchOf (c, wide), want->second);
            EXPECT_TRUE (mismatch.empty())
                << c.name << (wide ? " (AVX2/FMA path)" : " (portable path)") << ", " << mismatch;
        }
    }
}
} // namespace

TEST (SoundFixture, EveryRoomAtEveryQualityAndPrecision) { checkOrRewrite (roomCases()); }

TEST (SoundFixture, EachSettingAcrossItsRange) { checkOrRewrite (settingCases()); }

TEST (SoundFixture, EveryFactoryPreset)
{
    const auto file = sound_fixture::read();
    ASSERT_FALSE (file.presets.empty()) << "no factory preset values in " << sound_fixture::path();
    checkOrRewrite (presetCases (file));
}
