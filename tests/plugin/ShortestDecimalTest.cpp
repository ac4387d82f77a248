// The shortest decimal a host's float stands for: the same as the standard
// library's shortest round trip of a float, and where the accepted values are
// an interval wider or narrower than one float, its shortest member.

#include "plugin/ShortestDecimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>

namespace
{
/** The shortest decimal that reads back as v, by the standard library: the answer for a float itself. */
double roundTripOf (float v)
{
    char text[32];
    double d = v;
    const auto written = std::to_chars (text, text + sizeof (text), v);
    std::from_chars (text, written.ptr, d);
    return d;
}

double shortestFloat (float v)
{
    return tesk::shortestDecimal (v, [v] (double d) { return static_cast<float> (d) == v; });
}
} // namespace

TEST (ShortestDecimal, OfAFloatIsTheStandardLibrarysShortestRoundTrip)
{
    // Values hosts send, the edges of powers of two and ten (where a float's interval is lopsided), and a spread.
    for (const float v : { -0.1f, 0.3f, 7.5f, 6500.0f, 123.45f, -100.0f, 20000.0f, 1.0f, 0.5f, 1024.0f, 999.99994f,
                           1000.0001f, 0.099999994f, 1e-7f, -4.986e-7f, 16777216.0f, 3.4e38f, 1.2e-38f })
        EXPECT_EQ (shortestFloat (v), roundTripOf (v)) << std::hexfloat << v;

    std::mt19937 random (7);
    std::uniform_real_distribution<float> mantissa (-10.0f, 10.0f);
    std::uniform_int_distribution<int> exponent (-12, 12);
    for (int i = 0; i < 20000; ++i)
    {
        const float v = std::ldexp (mantissa (random), exponent (random));
        EXPECT_EQ (shortestFloat (v), roundTripOf (v)) << std::hexfloat << v;
    }
    for (const float edge : { 1.0f, 8.0f, 1024.0f, 0.125f }) // every float near a power of two
    {
        float v = edge;
        for (int i = 0; i < 2000; ++i)
            v = std::nextafter (v, 0.0f);
        for (int i = 0; i < 4000; ++i, v = std::nextafter (v, 2.0f * edge))
            EXPECT_EQ (shortestFloat (v), roundTripOf (v)) << std::hexfloat << v;
    }
}

TEST (ShortestDecimal, OfAWideIntervalIsItsShortestMemberWhereverAroundLies)
{
    struct Row
    {
        double low, high, around, shortest;
    };
    const Row rows[] = {
        { -6e-7, 4e-7, -4.986e-7, 0.0 }, // zero inside: nothing is shorter
        { 6499.7, 6500.4, 6499.8, 6500.0 }, // a rounding up to a shorter value
        { 1.44, 1.56, 1.555, 1.5 }, // the nearest of its length (1.6) lies outside; the one below is in
        { 9.95, 10.04, 9.96, 10.0 }, // across a power of ten
        { -0.1000001, -0.0999999, -0.1, -0.1 }, // narrow, negative
        { 1.0, 1.0, 1.0, 1.0 }, // exactly one value
    };
    for (const auto& r : rows)
        EXPECT_EQ (tesk::shortestDecimal (r.around, [&] (double d) { return d >= r.low && d <= r.high; }), r.shortest)
            << r.low << " .. " << r.high << " around " << r.around;
}

TEST (ShortestDecimal, WithNothingShortEnoughIsAroundItself)
{
    const double around = 1.0 + 1e-12; // needs thirteen digits
    EXPECT_EQ (tesk::shortestDecimal (around, [&] (double d) { return d == around; }), around);
    EXPECT_TRUE (std::isnan (tesk::shortestDecimal (std::nan (""), [] (double) { return true; })));
}
