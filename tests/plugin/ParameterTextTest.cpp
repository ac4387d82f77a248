/*
 * Pins down how a parameter value becomes display text and how a position from 0 to 1 maps to a
 * plain value and back. The functions under test are free functions keyed by Param, so no
 * processor is built and the tests share no state. Values outside the range, values that are not
 * finite and indices outside the tables have fixed results here too.
 */
#include "plugin/ParameterText.h"

#include <gtest/gtest.h>

using tesk::Param;

TEST (ParameterText, FormatsEveryKindOfValue)
{
    struct Case
    {
        Param p;
        double x;
        const char* text;
    };
    // The format is chosen from the value before rounding: 9.999 still gets two decimals and
    // prints as 10.00 s, while 10 prints as 10.0 s. In the same way 999.6 stays in Hz. A type of
    // 12.6 rounds to 13, past the last name, and gives no text, whereas a quality of 7 is held at
    // the last name. Tiny negative values lose their minus sign.
    const Case cases[] = {
        { Param::decay, 1.8, "1.80 s" },       { Param::decay, 9.999, "10.00 s" },
        { Param::decay, 10, "10.0 s" },        { Param::decay, 12.5, "12.5 s" },
        { Param::size, 40, "40.0 m" },         { Param::predelay, 0, "0 ms" },
        { Param::echoSize, 400, "400 ms" },    { Param::ratioLo, 1, "1.00x" },
        { Param::xoverLo, 800, "800 Hz" },     { Param::xoverLo, 999.6, "1000 Hz" },
        { Param::xoverLo, 1000, "1.00 kHz" },  { Param::xoverHi, 4000, "4.00 kHz" },
        { Param::loCut, 20, "Off" },           { Param::loCut, 20.9, "Off" },
        { Param::loCut, 21, "21 Hz" },         { Param::loCut, 120, "120 Hz" },
        { Param::hiCut, 19999, "20.00 kHz" },  { Param::hiCut, 19999.5, "Off" },
        { Param::hiCut, 12000, "12.00 kHz" },  { Param::dryDb, -100, "-inf dB" },
        { Param::dryDb, -99.96, "-100.0 dB" }, { Param::wetDb, 0, "0.0 dB" },
        { Param::wetDb, -12.5, "-12.5 dB" },   { Param::type, 12.6, "" },
        { Param::type, -0.4, "Velvet" },       { Param::type, 2, "Hall" },
        { Param::quality, 7, "Ultra 96k" },    { Param::quality, -3, "Eco 22k" },
        { Param::quality, 1, "Studio 44k" },   { Param::precision, 64, "64-bit" },
        { Param::precision, 47.9, "32-bit" },  { Param::dryOn, 1, "On" },
        { Param::wetOn, 0.49, "Off" },         { Param::diffusion, 70, "70 %" },
        { Param::modulation, 10.4, "10 %" },   { Param::dryDb, -4e-7, "0.0 dB" },
        { Param::ratioLo, -0.001, "0.00x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tesk::parameterText (c.p, c.x), juce::String (c.text)) << tesk::paramInfo (c.p).id << " " << c.x;

    // The degree sign takes two bytes in UTF-8, so the expected text needs CharPointer_UTF8; a
    // plain char literal is meant for ASCII.
    EXPECT_EQ (tesk::parameterText (Param::width, 160), juce::String (juce::CharPointer_UTF8 ("160\xc2\xb0")));
}

TEST (ParameterText, MappingsHitTheirAnchors)
{
    struct Case
    {
        Param p;
        double normalised;
        double plain;
    };
    // The decay row fits a square law: 0.2 + 39.8 * 0.25 = 10.15. Levels square the position as a
    // gain, with 1.995 (6 dB) at the top; 0.002 would give about -102 dB and is held at -100.
    const Case cases[] = {
        { Param::ratioLo, 0.0, 0.1 },    { Param::ratioLo, 0.5, 1.0 },
        { Param::ratioLo, 1.0, 5.0 },    { Param::decay, 0.5, 10.15 },
        { Param::decay, 0.0, 0.2 },      { Param::decay, 1.0, 40.0 },
        { Param::dryDb, 1.0, 6.0 },      { Param::dryDb, 0.0, -100.0 },
        { Param::dryDb, 0.002, -100.0 }, { Param::dryDb, 0.5, 20.0 * std::log10 (0.25 * 1.9952623149688795) },
        { Param::width, 0.5, 90.0 },     { Param::echoSize, 0.0, 50.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (tesk::fromNormalised (c.p, c.normalised), c.plain, 1e-9) << tesk::paramInfo (c.p).id;

    EXPECT_DOUBLE_EQ (tesk::toNormalised (Param::ratioMid, 0.05), 0.0);
    EXPECT_DOUBLE_EQ (tesk::toNormalised (Param::ratioMid, 9.0), 1.0);
    EXPECT_DOUBLE_EQ (tesk::toNormalised (Param::dryDb, -100.0), 0.0);
    EXPECT_DOUBLE_EQ (tesk::toNormalised (Param::size, 1.0), 0.0);
}

TEST (ParameterText, MappingsRoundTripAcrossTheRange)
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        // Starting at 0.01 keeps the levels above their -100 dB floor, where different positions
        // share one value and cannot be told apart on the way back. Stepped parameters must
        // round-trip too, so fromNormalised() may not snap to whole steps.
        for (double d = 0.01; d < 1.0; d += 0.07)
            EXPECT_NEAR (tesk::toNormalised (p, tesk::fromNormalised (p, d)), d, 1e-9) << tesk::paramInfo (p).id;
    }
}

TEST (ParameterText, NonFiniteValuesBecomeTheDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ (tesk::fromNormalised (Param::decay, nan), 1.8);
    EXPECT_EQ (tesk::snapToRange (Param::wetDb, inf), 0.0);
    EXPECT_NEAR (tesk::toNormalised (Param::decay, nan), tesk::toNormalised (Param::decay, 1.8), 1e-12);
    EXPECT_EQ (tesk::engineValue (Param::decay, nan), 1.8);
    EXPECT_EQ (tesk::engineValue (Param::type, -inf), 0.0);
}

TEST (ParameterText, TableLookupsStayInside)
{
    // An index outside the table gives the nearest parameter entry, but a type name outside 0 to
    // 12 is an empty string and not null.
    EXPECT_STREQ (tesk::paramInfo (static_cast<Param> (-5)).id, "type");
    EXPECT_STREQ (tesk::paramInfo (static_cast<Param> (99)).id, "wet_on");
    EXPECT_STREQ (tesk::typeName (12), "Tone");
    EXPECT_STREQ (tesk::typeName (13), "");
    EXPECT_STREQ (tesk::typeName (-1), "");
}
