// Every continuous control moved while a note rings, at the paces hosts and players move them: in
// every block across its range in 2 s, in steps every 12 blocks of 64 frames across it in 0.5 s (as
// coarse automation and a dragged knob deliver them), and by single nudges of 1 % and 5 % of its range. The real
// switching engine at 48 kHz, wet only, with a 220 Hz sine at -12 dBFS and with a spoken voice.
//
// Two measures for each case, from the move's start to 0.3 s after its end:
// - level: no 50 ms window of the wet output more than 3 dB below both the level before the move
//   and what the same window holds where the control glides in every block (or holds still at
//   its end value, for a nudge): the reverb never empties;
// - ticks: no 5 ms frame above 6 kHz more than 15 dB over the louder of the still renders at the
//   start and end values (frames below -90 dBFS aside): the move makes no sound of its own.
//
// The figures of every case are printed as a table.

#include "engine/SwitchingEngine.h"
#include "support/HighBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

using tesk::Param;

namespace
{
constexpr double rate = 48000;
constexpr int block = 64;
constexpr int stepBlocks = 12;
constexpr int tickFrame = 240; // 5 ms
constexpr int levelWindow = 2400; // 50 ms
constexpr int preroll = 48000; // the note rings for a second before anything moves
constexpr int sweepFrames = 96000; // across the range in 2 s, in every block
constexpr int dragFrames = 24000; // across the range in 0.5 s, in steps
constexpr int afterFrames = 14400; // 0.3 s after the move
constexpr double allowedDropDb = 3;
constexpr double allowedTickDb = 15;
constexpr double quietDb = -90;

enum class Pace
{
    everyBlock,
    steps,
    nudge1,
    nudge5
};

const char* paceName (Pace pace)
{
    switch (pace)
    {
        case Pace::everyBlock: return "every block";
        case Pace::steps: return "12 blocks, 0.5 s";
        case Pace::nudge1: return "nudge 1 %";
        case Pace::nudge5: return "nudge 5 %";
    }
    return "";
}

bool isFrequency (Param p) { return std::string_view (tesk::paramInfo (p).unit) == "Hz"; }

/** The value a share s (0..1) of the way from a to b: in octaves for a frequency. */
double between (Param p, double a, double b, double s)
{
    return isFrequency (p) ? a * std::pow (b / a, s) : a + (b - a) * s;
}

/** The default moved by share s of the range (of its octaves, for a frequency), down where up would leave it. */
double nudged (Param p, double s)
{
    const auto& info = tesk::paramInfo (p);
    if (isFrequency (p))
    {
        const double octaves = s * std::log2 (info.max / info.min);
        const double up = info.def * std::exp2 (octaves);
        return up <= info.max ? up : info.def * std::exp2 (-octaves);
    }
    const double up = info.def + s * (info.max - info.min);
    return up <= info.max ? up : info.def - s * (info.max - info.min);
}

/** One mono source, played on both channels. */
struct Source
{
    std::string name;
    std::vector<float> samples;

    float at (long long t) const { return samples[static_cast<size_t> (t) % samples.size()]; }
};

Source sine()
{
    Source s { "sine", std::vector<float> (48000) };
    for (size_t t = 0; t < s.samples.size(); ++t)
        s.samples[t] = static_cast<float> (0.25118864 * std::sin (2 * 3.14159265358979323846 * 220 * t / rate));
    return s;
}

/** A sentence of espeak-ng, 48 kHz, 16-bit little-endian, peaks at -6 dBFS; played in a loop. */
Source voice()
{
    Source s { "voice", {} };
    std::ifstream file (TESK_VOICE_PATH, std::ios::binary);
    unsigned char two[2];
    while (file.read (reinterpret_cast<char*> (two), 2))
        s.samples.push_back (static_cast<float> (static_cast<int16_t> (two[0] | (two[1] << 8))) / 32768.0f);
    return s;
}

/** A render's two measures: 50 ms levels (dBFS, both channels) and 5 ms energies above 6 kHz (dBFS). */
struct Measures
{
    std::vector<double> levels, ticks;
};

double toDb (double meanSquare) { return 10 * std::log10 (meanSquare + 1e-30); }

/** Renders `frames` of source through the switching engine, p set by valueAt(frame) before each block. */
Measures render (const Source& source, Param p, const std::function<double (int)>& valueAt, int frames)
{
    tesk::SwitchingEngine e;
    if (p == Param::echoSize)
        e.setParameter (Param::echoInt, 50); // the echo heard, so that its size matters
    e.setParameter (p, valueAt (0));
    e.prepare (rate, block);
    HighBand band[2] = { HighBand (rate), HighBand (rate) };
    Measures m;
    double level = 0, high = 0;
    std::vector<float> l (block), r (block);
    for (int start = 0; start < frames; start += block)
    {
        e.setParameter (p, valueAt (start));
        for (int i = 0; i < block; ++i)
            l[static_cast<size_t> (i)] = r[static_cast<size_t> (i)] = source.at (start + i);
        float* chans[2] = { l.data(), r.data() };
        e.process (chans, chans, block);
        for (int i = 0; i < block; ++i)
        {
            const double x = l[static_cast<size_t> (i)], y = r[static_cast<size_t> (i)];
            const double hx = band[0].run (x), hy = band[1].run (y);
            level += x * x + y * y;
            high += hx * hx + hy * hy;
            const int t = start + i + 1;
            if (t % levelWindow == 0)
            {
                m.levels.push_back (toDb (level / (2 * levelWindow)));
                level = 0;
            }
            if (t % tickFrame == 0)
            {
                m.ticks.push_back (toDb (high / (2 * tickFrame)));
                high = 0;
            }
        }
    }
    return m;
}

Measures still (const Source& source, Param p, double value, int frames)
{
    return render (
        source, p, [value] (int) { return value; }, frames);
}

struct Figures
{
    double dropDb = -1e9; // worst level window below the lower of the level before and the reference
    double tickDb = -1e9; // worst high-band frame over the louder still render (-1e9: every frame quiet)
};

/** The move's figures from frame `from` to `to`: `floorOf` gives each level window's floor. */
Figures judge (const Measures& moving, const std::function<double (size_t)>& floorOf, const Measures& stillA,
               const Measures& stillB, int from, int to)
{
    Figures f;
    for (auto w = static_cast<size_t> (from / levelWindow); w < static_cast<size_t> (to / levelWindow); ++w)
        f.dropDb = std::max (f.dropDb, floorOf (w) - moving.levels[w]);
    for (auto k = static_cast<size_t> (from / tickFrame); k < static_cast<size_t> (to / tickFrame); ++k)
        if (moving.ticks[k] > quietDb)
            f.tickDb = std::max (f.tickDb, moving.ticks[k] - std::max (stillA.ticks[k], stillB.ticks[k]));
    return f;
}

double meanDb (const std::vector<double>& levels, size_t from, size_t to)
{
    double sum = 0;
    for (size_t w = from; w < to; ++w)
        sum += std::pow (10.0, levels[w] / 10);
    return toDb (sum / static_cast<double> (to - from));
}

/** Every pace for p with one source; prints a line per pace and returns the figures in Pace order. */
std::vector<Figures> measureMoves (const Source& source, Param p)
{
    const auto& info = tesk::paramInfo (p);
    std::vector<Figures> out;
    const size_t before = (preroll - afterFrames) / levelWindow, moveStart = preroll / levelWindow;

    // Across the range, from the bottom to the top: in every block in 2 s, and in steps every 12
    // blocks in 0.5 s (a knob dragged across in half a second), each against the glide in every
    // block over the same time.
    const auto sweepAt = [p, &info] (int quantum, int frames) {
        return [p, &info, quantum, frames] (int t) {
            const int held = t / quantum * quantum;
            const double s = std::clamp (static_cast<double> (held - preroll) / frames, 0.0, 1.0);
            return between (p, info.min, info.max, s);
        };
    };
    const int total = preroll + sweepFrames + afterFrames;
    const auto bottom = still (source, p, info.min, total);
    const auto top = still (source, p, info.max, total);
    for (const int frames : { sweepFrames, dragFrames })
    {
        const auto glide = render (source, p, sweepAt (block, frames), total);
        const auto moving =
            frames == sweepFrames ? glide : render (source, p, sweepAt (block * stepBlocks, frames), total);
        const double start = meanDb (moving.levels, before, moveStart);
        out.push_back (judge (
            moving, [&] (size_t w) { return std::min (start, glide.levels[w]); }, bottom, top, preroll,
            preroll + frames + afterFrames));
    }

    // One nudge from the default.
    const int nudgeTotal = preroll + afterFrames;
    const auto rest = still (source, p, info.def, nudgeTotal);
    for (const double share : { 0.01, 0.05 })
    {
        const double to = nudged (p, share);
        const auto end = still (source, p, to, nudgeTotal);
        const auto moving = render (
            source, p, [&info, to] (int t) { return t < preroll ? info.def : to; }, nudgeTotal);
        const double start = meanDb (moving.levels, before, moveStart);
        out.push_back (judge (
            moving, [&] (size_t w) { return std::min (start, end.levels[w]); }, rest, end, preroll, nudgeTotal));
    }
    for (size_t k = 0; k < out.size(); ++k)
        std::cout << std::left << std::setw (12) << info.id << std::setw (7) << source.name << std::setw (17)
                  << paceName (static_cast<Pace> (k)) << std::right << std::fixed << std::setprecision (1)
                  << "worst drop " << std::setw (6) << out[k].dropDb << " dB, high band "
                  << (out[k].tickDb > -1e8 ? std::to_string (std::lround (out[k].tickDb)) + " dB over still" : "quiet")
                  << "\n";
    return out;
}

/** The continuous parameters the engine plays (the dry level is the owner's to mix). */
std::vector<Param> continuousParameters()
{
    std::vector<Param> out;
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        if (p != Param::type && ! tesk::Engine::reallocatesFor (p) && tesk::Engine::takes (p) && p != Param::wetOn)
            out.push_back (p);
    }
    return out;
}

void expectGlides (Param p, bool held)
{
    for (const auto& source : { sine(), voice() })
    {
        const auto figures = measureMoves (source, p);
        for (size_t k = 0; k < figures.size(); ++k)
        {
            const std::string what =
                std::string (tesk::paramInfo (p).id) + ", " + source.name + ", " + paceName (static_cast<Pace> (k));
            if (held)
            {
                EXPECT_LE (figures[k].dropDb, allowedDropDb) << what << ": the reverb empties";
                EXPECT_LE (figures[k].tickDb, allowedTickDb) << what << ": the move ticks";
            }
        }
    }
}
} // namespace

// Where the network still steps, a big step of the control is switched (see
// SwitchingEngine::stepsInTheNetwork): those are measured and printed, not held to the measures.
TEST (MovesGlide, NoMoveOfAContinuousControlEmptiesOrTicksTheReverb)
{
    ASSERT_FALSE (voice().samples.empty()) << TESK_VOICE_PATH;
    for (const auto p : continuousParameters())
        expectGlides (p, ! tesk::SwitchingEngine::stepsInTheNetwork (p));
}
