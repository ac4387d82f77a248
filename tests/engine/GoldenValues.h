#pragma once

// Golden values: numbers the engine once produced, kept so that any change to
// what it computes shows. Each row names the expression it reads from a
// prepared engine, so a table can be printed back in source form. To
// regenerate after an intended change of the sound:
//
//     TESK_REGENERATE_GOLDEN=1 build/tests/tesk_engine_tests --gtest_filter='*Golden*'
//
// With the variable set to 1 the golden tests compare nothing: each prints its
// rows with the values the engine gives now, to paste over the old rows, and
// reports itself skipped. Update the table's source note (commit and settings)
// along with the numbers.

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace golden
{
/** Tolerance of a value that must match exactly (counts, delays, exact products). */
constexpr double exact = 0;

/** One golden value: the expression read from the engine, its value and the tolerance it is held to. */
struct Row
{
    const char* expression;
    double value;
    double tolerance;
    const char* toleranceText;
    double (*read) (const tesk::Engine& engine);
};

/** True when TESK_REGENERATE_GOLDEN=1: the tables are printed in source form instead of compared. */
inline bool regenerating()
{
    const char* flag = std::getenv ("TESK_REGENERATE_GOLDEN");
    return flag != nullptr && std::strcmp (flag, "1") == 0;
}

/** The shortest decimal form of x within a tenth of the tolerance (round-trip exact when the tolerance is 0). */
inline std::string shortestText (double x, double tolerance)
{
    char text[40];
    if (x == std::floor (x) && std::abs (x) < 1e15)
    {
        std::snprintf (text, sizeof text, "%.0f", x);
        return text;
    }
    for (int digits = 1; digits <= 17; ++digits)
    {
        std::snprintf (text, sizeof text, "%.*g", digits, x);
        const double back = std::strtod (text, nullptr);
        if (tolerance > 0 ? std::abs (back - x) <= tolerance / 10 : back == x)
            break;
    }
    return text;
}

/** Checks every row against the engine, or when regenerating prints the rows with its values and skips. */
template <size_t N> void expectGolden (const tesk::Engine& engine, const Row (&rows)[N])
{
    if (regenerating())
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::printf ("// %s.%s (%s:%d)\n", test->test_suite_name(), test->name(), test->file(), test->line());
        for (const auto& row : rows)
            std::printf ("    TESK_GOLDEN (%s, %s, %s),\n", row.expression,
                         shortestText (row.read (engine), row.tolerance).c_str(), row.toleranceText);
        GTEST_SKIP() << "regenerating golden values: paste the printed rows";
    }
    for (const auto& row : rows)
    {
        if (row.tolerance == exact)
            EXPECT_EQ (row.read (engine), row.value) << row.expression;
        else
            EXPECT_NEAR (row.read (engine), row.value, row.tolerance) << row.expression;
    }
}
} // namespace golden

/** A golden row reading `expression` from a prepared engine named `engine`. */
#define TESK_GOLDEN(expression, value, tolerance)                                                 \
    golden::Row                                                                                   \
    {                                                                                             \
#expression, value, tolerance, #tolerance,                                                \
            [](const tesk::Engine& engine) -> double { return static_cast<double> (expression); } \
    }
