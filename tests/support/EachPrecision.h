#pragma once

// A typed test fixture for the engine's two precisions: each suite names its own alias of
// EachPrecision, so that the suites of one test program stay apart.

#include <gtest/gtest.h>

/** A test that runs once in float and once in double. */
template <typename T> class EachPrecision : public ::testing::Test
{
};

/** The network's two sample types. */
using Precisions = ::testing::Types<float, double>;
