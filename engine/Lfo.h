#pragma once

// The sine the modulation LFOs run on, accurate to a double's last places and the
// same on every compiler and C library.

#include "engine/Lanes.h"

namespace tesk::detail
{

/** a where `when` holds, else b: for a double, or lane by lane for vectors of doubles. */
inline double where (bool when, double a, double b) { return when ? a : b; }

template <typename V, typename Mask>
V where (Mask when, V a, V b)
{
    return when ? a : b;
}

/** c as a double, or in every lane of a vector of doubles. */
template <typename V>
V splat (double c)
{
    return V {} + c;
}

/** sin(2 pi phase) for phase in [0, 1), to within a few units in the last place of a double:
    the phase is folded onto [-1/4, 1/4] of a cycle and the odd Taylor series is summed to x^21.
    For a double, or lane by lane (the same operations on each) for a vector of doubles. */
template <typename V>
V sineOfCycles (V phase)
{
    const V half = splat<V> (0.5), quarter = splat<V> (0.25);
    V q = phase - where (phase >= half, splat<V> (1.0), splat<V> (0.0)); // [-0.5, 0.5)
    q = where (q > quarter, half - q, where (q < -quarter, -half - q, q)); // sin(pi - a) = sin(a)
    const V x = 6.283185307179586476925 * q;
    const V x2 = x * x;
    V p = splat<V> (1.0 / 51090942171709440000.0); // 1/21!
    p = p * x2 - 1.0 / 121645100408832000.0;
    p = p * x2 + 1.0 / 355687428096000.0;
    p = p * x2 - 1.0 / 1307674368000.0;
    p = p * x2 + 1.0 / 6227020800.0;
    p = p * x2 - 1.0 / 39916800.0;
    p = p * x2 + 1.0 / 362880.0;
    p = p * x2 - 1.0 / 5040.0;
    p = p * x2 + 1.0 / 120.0;
    p = p * x2 - 1.0 / 6.0;
    return x + x * x2 * p;
}

/** Advances an LFO phase by its rate, wrapped once into [0, 1); the sine of the new phase. */
template <typename T>
T advanceLfo (double& phase, double increment)
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
    return static_cast<T> (sineOfCycles (phase));
}

/** The sines of m successive phases of an LFO (advanced as advanceLfo() does) into out: the
    phases first, one after the other, then their sines, which are independent of each other. */
template <typename T>
void lfoBlock (double& phase, double increment, T* out, double* phases, int m)
{
    double p = phase;
    for (int t = 0; t < m; ++t)
    {
        p += increment;
        if (p >= 1.0)
            p -= 1.0;
        phases[t] = p;
    }
    phase = p;
    typedef Lanes<double, 2> Two;
    int t = 0;
    for (; t + 2 <= m; t += 2)
    {
        Two x;
        __builtin_memcpy (&x, phases + t, sizeof (x));
        const Two y = sineOfCycles (x);
        out[t] = static_cast<T> (y[0]);
        out[t + 1] = static_cast<T> (y[1]);
    }
    for (; t < m; ++t)
        out[t] = static_cast<T> (sineOfCycles (phases[t]));
}

} // namespace tesk::detail
