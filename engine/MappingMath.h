#pragma once

// Small shared helpers of the parameter mapping: the decay and size lookups,
// the room's random sequence and the time and gain conventions of the engine.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tesk
{

/** Interpolates values over 8 knots in ln x; the first segment whose upper knot is not below x wins. */
inline double lookupDecay (double x, const double (&knots)[8], const double (&values)[8])
{
    if (x <= knots[0])
        return values[0];
    if (x >= knots[7])
        return values[7];
    int i = 0;
    while (i < 6 && ! (x <= knots[i + 1]))
        ++i;
    const double f =
        (std::log (x) - std::log (knots[i])) / std::max (std::log (knots[i + 1]) - std::log (knots[i]), 1e-12);
    return values[i] + (values[i + 1] - values[i]) * f;
}

/** Piecewise linear through (10, y10), (30, y30), (55, y55), half the end slopes beyond the ends. */
inline double sizeCurve (double s, double y10, double y30, double y55)
{
    if (s <= 10)
        return y10 + 0.5 * (y30 - y10) * (s - 10) / 20;
    if (s >= 55)
        return y55 + 0.5 * (y55 - y30) * (s - 55) / 25;
    if (s <= 30)
        return y10 + (y30 - y10) * (s - 10) / 20;
    return y30 + (y55 - y30) * (s - 30) / 25;
}

/** The xorshift64* generator that deals out a room's comb and diffuser variations. */
struct RoomRandom
{
    std::uint64_t x = 1;

    /** The next raw 64-bit output. */
    std::uint64_t next()
    {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return x * 0x2545F4914F6CDD1DULL;
    }

    /** A uniform value in [0, 1) from the top 53 bits. */
    double uniform() { return static_cast<double> (next() >> 11) * (1.0 / 9007199254740992.0); }
};

/** Milliseconds to samples, rounded half away from zero. */
inline long msToSamples (double ms, double rate) { return std::lround (ms * 0.001 * rate); }

/** Below lo gives lo, otherwise at most hi (the clamp of delays to their lines). */
inline int limitTo (long v, long lo, long hi) { return static_cast<int> (v < lo ? lo : std::min (v, hi)); }

/** Loop gain of a recirculating element of n samples for a 60 dB fall after t seconds. */
inline double gainFor (double n, double rate, double t) { return std::pow (10.0, -3.0 * n / (rate * t)); }

/** 10^(dB / 20). */
inline double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

} // namespace tesk
