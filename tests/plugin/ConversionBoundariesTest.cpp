// The value conversions at their edges: each case sits on a boundary (a range
// end, a threshold, a rounding half, a change of text form) or the nearest
// double beside it, where a "<" written for "<=" or a threshold off by one
// changes the result.

#include "plugin/HostValue.h"
#include "plugin/ParameterText.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using tesk::Param;

namespace
{
// Gives the nearest double under x. At 0.5 the step is about 5.6e-17, so a pair such as below
// (0.5) and 0.5 leaves no room for a threshold that is slightly off.
double below (double x) { return std::nextafter (x, -std::numeric_limits<double>::infinity()); }
double above (double x) { return std::nextafter (x, std::numeric_limits<double>::infinity()); }

// Rows are filled by position, so the field order matters: in and out are both doubles, and
// swapping them would still compile.
struct NumberCase
{
    // Printed on failure, because a std::function cannot tell which conversion it holds.
    const char* conversion;
    std::function<double (Param, double)> convert;
    Param p;
    double in;
    double out;
};

// Wrapping the conversions in one std::function type lets a single table and a single loop cover
// all five.
const std::function<double (Param, double)> toNormalised = tesk::toNormalised;
const std::function<double (Param, double)> fromNormalised = tesk::fromNormalised;
const std::function<double (Param, double)> engineValue = tesk::engineValue;
const std::function<double (Param, double)> hostFromPlain = tesk::hostFromPlain;
const std::function<double (Param, double)> plainFromHost = tesk::plainFromHost;
} // namespace

// Expected results are literals rather than values computed by another conversion, so two
// conversions that drift together still fail here.
TEST (ConversionBoundaries, NumbersOnEitherSideOfEachEdge)
{
    // A NaN compares false with both range ends, so clamping by comparison alone would let it
    // through. The rows expect a value inside the range instead: 1.8 for decay, 400 for echoSize.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // ratioLo 1.0 must map to exactly 0.5 although its range runs from 0.1 to 5, where a linear
    // mapping would give about 0.18 and a logarithmic one about 0.59. For precision the threshold
    // is 48, midway between 32 and 64, while its host value switches at 0.5.
    const NumberCase cases[] = {
        // Range ends of the mappings, and just beyond them.
        { "toNormalised", toNormalised, Param::decay, 0.2, 0.0 },
        { "toNormalised", toNormalised, Param::decay, below (0.2), 0.0 },
        { "toNormalised", toNormalised, Param::decay, 40.0, 1.0 },
        { "toNormalised", toNormalised, Param::decay, 41.0, 1.0 },
        { "toNormalised", toNormalised, Param::ratioLo, 1.0, 0.5 },
        { "toNormalised", toNormalised, Param::ratioLo, 0.1, 0.0 },
        { "toNormalised", toNormalised, Param::ratioLo, 0.05, 0.0 },
        { "toNormalised", toNormalised, Param::ratioLo, 5.0, 1.0 },
        { "toNormalised", toNormalised, Param::ratioLo, 6.0, 1.0 },
        { "toNormalised", toNormalised, Param::dryDb, -100.0, 0.0 },
        { "toNormalised", toNormalised, Param::dryDb, -120.0, 0.0 },
        { "toNormalised", toNormalised, Param::dryDb, 6.0, 1.0 },
        { "toNormalised", toNormalised, Param::dryDb, 7.0, 1.0 },
        { "toNormalised", toNormalised, Param::width, -5.0, 0.0 },
        { "toNormalised", toNormalised, Param::width, 200.0, 1.0 },
        { "fromNormalised", fromNormalised, Param::decay, -0.1, 0.2 },
        { "fromNormalised", fromNormalised, Param::decay, 1.1, 40.0 },
        { "fromNormalised", fromNormalised, Param::ratioHi, 0.5, 1.0 },
        { "fromNormalised", fromNormalised, Param::ratioHi, 1.0, 5.0 },
        { "fromNormalised", fromNormalised, Param::wetDb, 0.0, -100.0 },
        { "fromNormalised", fromNormalised, Param::wetDb, 1.0, 6.0 },
        { "fromNormalised", fromNormalised, Param::echoSize, 1.0, 750.0 },
        { "fromNormalised", fromNormalised, Param::echoSize, nan, 400.0 },
        // What an engine stores: choices rounded half away from zero, switches at the middle of their range.
        { "engineValue", engineValue, Param::type, 2.5, 3.0 },
        { "engineValue", engineValue, Param::type, below (2.5), 2.0 },
        { "engineValue", engineValue, Param::type, 12.6, 12.0 },
        { "engineValue", engineValue, Param::quality, 1.5, 2.0 },
        { "engineValue", engineValue, Param::quality, -0.7, 0.0 },
        { "engineValue", engineValue, Param::precision, 48.0, 64.0 },
        { "engineValue", engineValue, Param::precision, below (48.0), 32.0 },
        { "engineValue", engineValue, Param::dryOn, 0.5, 1.0 },
        { "engineValue", engineValue, Param::dryOn, below (0.5), 0.0 },
        { "engineValue", engineValue, Param::decay, 40.5, 40.0 },
        { "engineValue", engineValue, Param::decay, nan, 1.8 },
        // Between a switch's plain value and its host value.
        { "hostFromPlain", hostFromPlain, Param::precision, 48.0, 1.0 },
        { "hostFromPlain", hostFromPlain, Param::precision, below (48.0), 0.0 },
        { "hostFromPlain", hostFromPlain, Param::wetOn, 0.5, 1.0 },
        { "hostFromPlain", hostFromPlain, Param::wetOn, below (0.5), 0.0 },
        { "hostFromPlain", hostFromPlain, Param::decay, 7.5, 7.5 },
        { "plainFromHost", plainFromHost, Param::precision, 0.5, 64.0 },
        { "plainFromHost", plainFromHost, Param::precision, below (0.5), 32.0 },
        { "plainFromHost", plainFromHost, Param::dryOn, 0.5, 1.0 },
        { "plainFromHost", plainFromHost, Param::dryOn, below (0.5), 0.0 },
        { "plainFromHost", plainFromHost, Param::type, 7.0, 7.0 },
    };
    // The tolerance absorbs rounding in the mappings but cannot hide a wrong choice or switch,
    // since those results differ by at least 1. A NaN result fails as well.
    for (const auto& c : cases)
        EXPECT_NEAR (c.convert (c.p, c.in), c.out, 1e-12)
            << c.conversion << " " << tesk::paramInfo (c.p).id << " " << juce::String (c.in, 17);
}

TEST (ConversionBoundaries, TextsOnEitherSideOfEachChangeOfForm)
{
    struct Case
    {
        Param p;
        // In plain units (Hz, s, dB, ms or a choice's index), not normalised.
        double x;
        const char* text;
    };
    // Choices differ past their ends: quality 2.5 still reads as its last name, while type loses
    // "Tone" as soon as 12.5 rounds up to 13.
    const Case cases[] = {
        { Param::loCut, below (21.0), "Off" },
        { Param::loCut, 21.0, "21 Hz" },
        { Param::hiCut, 19999.0, "20.00 kHz" },
        { Param::hiCut, above (19999.0), "Off" },
        { Param::xoverLo, below (1000.0), "1000 Hz" },
        { Param::xoverLo, 1000.0, "1.00 kHz" },
        { Param::decay, below (10.0), "10.00 s" },
        { Param::decay, 10.0, "10.0 s" },
        { Param::dryDb, -100.0, "-inf dB" },
        { Param::dryDb, above (-100.0), "-100.0 dB" },
        { Param::wetOn, 0.5, "On" },
        { Param::wetOn, below (0.5), "Off" },
        { Param::precision, 48.0, "64-bit" },
        { Param::precision, below (48.0), "32-bit" },
        { Param::type, below (12.5), "Tone" },
        { Param::type, 12.5, "" },
        { Param::type, above (-0.5), "Velvet" },
        { Param::type, -0.5, "" },
        { Param::quality, 2.5, "Ultra 96k" },
        { Param::quality, -0.6, "Eco 22k" },
        { Param::predelay, below (0.5), "0 ms" },
        { Param::predelay, 0.5, "1 ms" },
    };
    // Seventeen decimals keep neighbours apart in the failure message; with fewer, below (0.5)
    // would print as 0.5.
    for (const auto& c : cases)
        EXPECT_EQ (tesk::parameterText (c.p, c.x), juce::String (c.text))
            << tesk::paramInfo (c.p).id << " " << juce::String (c.x, 17);
}

// Checks agreement only: the expected value comes from engineValue, whose own edges the number
// table pins down.
TEST (ConversionBoundaries, HostParametersSetAtEachEdgeKeepTheValueTheEngineTakes)
{
    // One processor serves all the rows, so each set starts from what the previous ones left.
    // After type 2.5 has stored 3, the next row must bring it down to 2.
    TeskReverbProcessor processor;
    auto& parameters = processor.hostParameters;
    // Finite values only, because the two sides part on NaN: for decay, engineValue gives 1.8
    // while setPlain stores the range's minimum.
    const std::pair<Param, double> sets[] = {
        { Param::type, 2.5 },
        { Param::type, below (2.5) },
        { Param::quality, 1.5 },
        { Param::precision, 48.0 },
        { Param::precision, below (48.0) },
        { Param::dryOn, 0.5 },
        { Param::dryOn, below (0.5) },
        { Param::decay, 40.5 },
        { Param::hiCut, 150.0 },
        { Param::wetDb, -100.0 },
        { Param::wetDb, 6.0 },
        { Param::ratioMid, 1.0 },
    };
    for (const auto& [p, v] : sets)
    {
        parameters.setPlain (p, v);
        // Wider than the number table's tolerance, yet far smaller than the step between two
        // choices or switch positions.
        EXPECT_NEAR (parameters.plain (p), tesk::engineValue (p, v), 1e-6)
            << tesk::paramInfo (p).id << " " << juce::String (v, 17);
    }
}
