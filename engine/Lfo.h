#pragma once

// The sine the modulation LFOs run on, accurate to a double's last places and the
// same on every compiler and C library.

namespace tesk::detail
{

/** sin(2 pi phase) for phase in [0, 1), to within a few units in the last place of a double:
    the phase is folded onto [-1/4, 1/4] of a cycle and the odd Taylor series is summed to x^21. */
inline double sineOfCycles (double phase)
{
    double q = phase - (phase >= 0.5 ? 1.0 : 0.0); // [-0.5, 0.5)
    q = q > 0.25 ? 0.5 - q : (q < -0.25 ? -0.5 - q : q); // sin(pi - a) = sin(a)
    const double x = 6.283185307179586476925 * q;
    const double x2 = x * x;
    double p = 1.0 / 51090942171709440000.0; // 1/21!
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
template <typename T> T advanceLfo (double& phase, double increment)
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
    return static_cast<T> (sineOfCycles (phase));
}

} // namespace tesk::detail
