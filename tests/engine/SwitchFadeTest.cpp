// The fades of an engine switch, measured on the output. The switch goes to a room type with the wet signal
// off, so the new engine is silent and all that is heard is the engine that played before: its output set
// against the same engine left unswitched gives the gain the switch put on it. Both the input's move (an
// impulse arriving k frames into the move reaches the engine before at 1 - rise(k)) and the ring's end
// (the tail of before, under its end fade) are measured so, frame by frame.

#include "engine/SwitchingEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using tesk::Param;

namespace
{
constexpr double rate = 48000;
constexpr int block = 256;
constexpr int switchBlock = 40; // the switch is taken at the start of this block
constexpr int switchFrame = switchBlock * block;
constexpr int length = switchFrame + 48000;
constexpr double pi = 3.14159265358979323846;

int frames (double seconds) { return static_cast<int> (std::lround (seconds * rate)); }

// What the user hears of a switch: the input moves over in 20 ms, the engine before rings out for half a
// second and then fades away in 0.2 s, or in 20 ms when the next switch comes while it rings.
const int fade = frames (0.02);
const int ring = frames (0.5);
const int end = frames (0.2);

/** A raised-cosine fall from 1 to 0 over n frames, at frame k (1 before, 0 after). */
double fallAt (int k, int n)
{
    if (k <= 0)
        return 1;
    return k >= n ? 0 : 0.5 + 0.5 * std::cos (pi * k / n);
}

/** Left channel of the wet output: a burst of noise to start a tail, an optional impulse at impulseAt, else
    silence; at switchBlock (and at secondSwitchBlock) the room type moves on and the wet signal goes off. */
std::vector<float> render (bool switches, int impulseAt = -1, int secondSwitchBlock = -1)
{
    std::vector<float> l (length), r (length);
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int i = 0; i < block * 8; ++i)
        l[static_cast<size_t> (i)] = r[static_cast<size_t> (i)] = noise (gen);
    if (impulseAt >= 0)
        l[static_cast<size_t> (impulseAt)] = r[static_cast<size_t> (impulseAt)] = 1.0f;

    tesk::SwitchingEngine e;
    e.setParameter (Param::decay, 8.0);
    e.setParameter (Param::wetDb, 0.0);
    e.prepare (rate, block);
    for (int start = 0, b = 0; start < length; start += block, ++b)
    {
        if (switches && (b == switchBlock || b == secondSwitchBlock))
        {
            e.setParameter (Param::type, static_cast<int> (e.parameter (Param::type) + 1) % tesk::numRoomTypes);
            e.setParameter (Param::wetOn, 0.0);
        }
        float* chans[2] = { l.data() + start, r.data() + start };
        e.process (chans, chans, std::min (block, length - start));
    }
    return l;
}

/** The gain g that makes g * reference closest to measured over [from, from + n). */
double gainBetween (const std::vector<float>& measured, const std::vector<float>& reference, int from, int n)
{
    double cross = 0, energy = 0;
    for (int i = from; i < from + n; ++i)
    {
        cross += static_cast<double> (measured[static_cast<size_t> (i)]) * reference[static_cast<size_t> (i)];
        energy += static_cast<double> (reference[static_cast<size_t> (i)]) * reference[static_cast<size_t> (i)];
    }
    return cross / energy;
}

std::vector<float> difference (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}
} // namespace

TEST (SwitchFade, TheInputMovesOverInATwentyMillisecondRaisedCosine)
{
    const auto switchedSilence = render (true);
    const auto plainSilence = render (false);
    for (const int k : { 0, fade / 4, fade / 2, 3 * fade / 4, fade - 1, fade, 2 * fade })
    {
        const int at = switchFrame + k;
        const auto heard = difference (render (true, at), switchedSilence);
        const auto response = difference (render (false, at), plainSilence);
        EXPECT_NEAR (gainBetween (heard, response, at, frames (0.2)), fallAt (k, fade), 1e-4)
            << "impulse " << k << " frames into the move";
    }
}

TEST (SwitchFade, TheEngineBeforeRingsOutThenFadesAwayInARaisedCosine)
{
    constexpr int secondSwitchBlock = switchBlock + 20;
    constexpr int secondSwitchFrame = secondSwitchBlock * block;

    struct Case
    {
        const char* what;
        int secondSwitchBlock;
        std::function<double (int)> expected; // the gain on the tail of before at frame i
    };
    const Case cases[] = {
        { "rings out alone", -1, [] (int i) { return i < switchFrame ? 1.0 : fallAt (i - switchFrame - ring, end); } },
        { "makes way for a second switch", secondSwitchBlock,
          [] (int i) { return fallAt (i - secondSwitchFrame, fade); } },
    };

    const auto tail = render (false);
    for (const auto& c : cases)
    {
        const auto heard = render (true, -1, c.secondSwitchBlock);
        // Measured over 1 ms windows, to read; then frame by frame.
        for (int i = switchFrame; i + 48 < length; i += 480)
            EXPECT_NEAR (gainBetween (heard, tail, i, 48), c.expected (i + 24), 0.01)
                << c.what << ", " << (i - switchFrame) / rate << " s after the switch";
        float peak = 0;
        for (float x : tail)
            peak = std::max (peak, std::abs (x));
        int wrong = 0;
        for (int i = 0; i < length; ++i)
            if (std::abs (heard[static_cast<size_t> (i)] - c.expected (i) * tail[static_cast<size_t> (i)])
                > 1e-5 * peak)
                ++wrong;
        EXPECT_EQ (wrong, 0) << c.what;
    }
}
