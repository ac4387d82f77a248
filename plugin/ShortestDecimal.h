#pragma once

// A value a host hands over as a float (a port value, a normalised parameter)
// stands for a whole interval of decimals. The one to keep is the shortest of
// them, the one the host shows and the user typed: -0.1, not -0.10000000149.

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <cstddef>
#include <iterator>
#include <limits>

namespace tesk
{

namespace shortest_decimal_detail
{
/** 10^0 .. 10^22, each exact in a double. */
constexpr double exactPowersOfTen[] = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

/** 10^|e|: exact where a double holds it. */
inline double powerOfTen (int e)
{
    const int k = e < 0 ? -e : e;
    return k < static_cast<int> (std::size (exactPowersOfTen)) ? exactPowersOfTen[static_cast<size_t> (k)]
                                                               : std::pow (10.0, k);
}

/** x in units of 10^e, with one correct rounding where 10^|e| is exact: a tie between two decimals is then seen
    as one and goes to the even one, as the standard library's shortest form has it. */
inline double inUnits (double x, int e) { return e >= 0 ? x / powerOfTen (e) : x * powerOfTen (e); }

/** The steps tried: from the power of ten above |around| (0 is then a candidate) down to nine significant digits. */
constexpr int stepsTried = 10;

/** q × 10^e as the nearest double, so that it prints as the decimal it stands for (no "-0"); NaN if q is not whole. */
inline double decimal (double q, int e)
{
    constexpr int exponentRoom = 8; // "e-" and the digits of any int exponent a double can take
    char text[40];
    const auto digits = std::to_chars (text, text + sizeof (text) - exponentRoom, static_cast<long long> (q));
    if (digits.ec != std::errc() || static_cast<double> (static_cast<long long> (q)) != q)
        return std::numeric_limits<double>::quiet_NaN();
    *digits.ptr = 'e';
    const auto end = std::to_chars (digits.ptr + 1, text + sizeof (text), e).ptr;
    double value = 0.0;
    std::from_chars (text, end, value);
    return value + 0.0;
}
} // namespace shortest_decimal_detail

/** The decimal with the fewest digits that fits accepts, searched around `around` (which fits should accept), nearest
    to it first among equally short ones; around itself when none of up to nine significant digits fits. The accepted
    values must form one interval. Allocates nothing and takes no lock (safe on the audio thread if fits is). */
template <typename Fits> double shortestDecimal (double around, const Fits& fits)
{
    namespace detail = shortest_decimal_detail;
    if (! std::isfinite (around) || around == 0.0)
        return around;

    const int top = static_cast<int> (std::floor (std::log10 (std::abs (around)))) + 1;
    for (int e = top; e > top - detail::stepsTried; --e)
    {
        const double units = detail::inUnits (around, e); // any rounding error here is met by the neighbours
        const double nearest = std::nearbyint (units);
        // The nearest decimal of this length first, then its neighbours: the accepted interval may end between
        // around and the nearest, with the neighbour on the other side inside it.
        const double toward = units >= nearest ? 1.0 : -1.0;
        for (const double q : { nearest, nearest + toward, nearest - toward })
            if (const double candidate = detail::decimal (q, e); fits (candidate))
                return candidate;
    }
    return around;
}

} // namespace tesk
