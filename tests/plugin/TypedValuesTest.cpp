// Typed values: what a user types into a host's field, the editor's text box
// or --set reads as the value it says, through the one reader every layer
// uses; out-of-range values clamp, unreadable text changes nothing.

#include "plugin/ParameterText.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using tesk::Param;

namespace
{
Param paramAt (int i) { return static_cast<Param> (i); }

/** The lowest, middle and highest plain value of p. */
std::array<double, 3> boundsAndMiddle (Param p)
{
    const auto& info = tesk::paramInfo (p);
    return { info.min, 0.5 * (info.min + info.max), info.max };
}

juce::AudioProcessorParameter& hostParameter (TeskReverbProcessor& processor, Param p)
{
    return processor.hostParameters.parameter (p);
}
} // namespace

TEST (TypedValues, EveryDisplayTextReadsBackAsTheValueItShows)
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = paramAt (i);
        const auto& info = tesk::paramInfo (p);
        for (const double v : boundsAndMiddle (p))
        {
            const auto text = tesk::parameterText (p, v);
            SCOPED_TRACE (std::string (info.id) + " " + text.toStdString());
            const auto read = tesk::valueOfText (p, text);
            ASSERT_TRUE (read.has_value());
            EXPECT_EQ (tesk::parameterText (p, *read), text);
            if (info.kind == tesk::Kind::continuous)
            {
                EXPECT_NEAR (*read, v, 0.005 * (info.max - info.min));
            }
        }
    }
}

TEST (TypedValues, TheFormsAUserTypes)
{
    struct Case
    {
        Param p;
        const char* text;
        double value;
    };
    const Case cases[] = {
        { Param::hiCut, "8 k", 8000 },
        { Param::hiCut, "8k", 8000 },
        { Param::hiCut, "8 kHz", 8000 },
        { Param::hiCut, "8.5k", 8500 },
        { Param::hiCut, "8000", 8000 },
        { Param::hiCut, "8000 Hz", 8000 },
        { Param::hiCut, "11.00 kHz", 11000 },
        { Param::hiCut, " 8 KHZ ", 8000 },
        { Param::hiCut, "Off", 20000 },
        { Param::loCut, "off", 20 },
        { Param::xoverLo, "1k", 1000 },
        { Param::xoverHi, "2.5 khz", 2500 },
        { Param::decay, "1500 ms", 1.5 },
        { Param::decay, "2.4 s", 2.4 },
        { Param::decay, "3", 3 },
        { Param::predelay, "1 s", 1000 },
        { Param::predelay, "0.25s", 250 },
        { Param::predelay, "20 ms", 20 },
        { Param::echoSize, "0.4 s", 400 },
        { Param::size, "12 m", 12 },
        { Param::ratioLo, "1.5x", 1.5 },
        { Param::ratioHi, ".5", 0.5 },
        { Param::width, "90 deg", 90 },
        { Param::diffusion, "55%", 55 },
        { Param::attack, "+12 %", 12 },
        { Param::dryDb, "-6 dB", -6 },
        { Param::dryDb, "-6", -6 },
        { Param::wetDb, "-inf", -100 },
        { Param::wetDb, "-INF dB", -100 },
        { Param::wetDb, "3.5dB", 3.5 },
        { Param::type, "hall", 2 },
        { Param::type, "TONE", 12 },
        { Param::type, "7", 7 },
        { Param::quality, "Ultra 96k", 2 },
        { Param::quality, "eco", 0 },
        { Param::quality, "1", 1 },
        { Param::precision, "64-bit", 64 },
        { Param::precision, "32 bit", 32 },
        { Param::precision, "64", 64 },
        { Param::precision, "On", 64 },
        { Param::precision, "Off", 32 },
        { Param::dryOn, "Off", 0 },
        { Param::wetOn, "on", 1 },
        { Param::wetOn, "false", 0 },
    };
    for (const auto& c : cases)
    {
        const auto read = tesk::valueOfText (c.p, c.text);
        ASSERT_TRUE (read.has_value()) << tesk::paramInfo (c.p).id << " \"" << c.text << "\"";
        EXPECT_NEAR (*read, c.value, 1e-9) << tesk::paramInfo (c.p).id << " \"" << c.text << "\"";
    }
    EXPECT_EQ (tesk::valueOfText (Param::width, juce::String (juce::CharPointer_UTF8 ("45\xc2\xb0"))).value_or (-1),
               45.0);
}

TEST (TypedValues, TextThatSaysNoValueReadsAsNothing)
{
    struct Case
    {
        Param p;
        const char* text;
    };
    const Case cases[] = {
        { Param::hiCut, "abc" },     { Param::hiCut, "" },         { Param::decay, "   " },
        { Param::decay, "0x10" },    { Param::decay, "1e3" },      { Param::decay, "inf" },
        { Param::decay, "nan" },     { Param::decay, "1.5.2" },    { Param::decay, "-" },
        { Param::decay, "2 m" },     { Param::predelay, "5 kHz" }, { Param::hiCut, "8 kg" },
        { Param::xoverLo, "Off" },   { Param::size, "40 s" },      { Param::dryDb, "loud" },
        { Param::type, "Cave" },     { Param::type, "2.5" },       { Param::quality, "best" },
        { Param::precision, "48" },  { Param::precision, "16" },   { Param::dryOn, "maybe" },
        { Param::ratioMid, "x1.5" }, { Param::width, "ninety" },   { Param::diffusion, "% 5" },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (tesk::valueOfText (c.p, c.text).has_value())
            << tesk::paramInfo (c.p).id << " \"" << c.text << "\"";
}

TEST (TypedValues, EveryHostParameterReadsItsOwnTextBack)
{
    TeskReverbProcessor processor;
    for (int i = 0; i < tesk::numParams; ++i)
    {
        auto& parameter = hostParameter (processor, paramAt (i));
        for (const float v : { 0.0f, 0.5f, 1.0f })
        {
            const auto text = parameter.getText (v, 1024);
            SCOPED_TRACE (std::string (tesk::paramInfo (paramAt (i)).id) + " " + text.toStdString());
            EXPECT_EQ (parameter.getText (parameter.getValueForText (text), 1024), text);
        }
    }
}

TEST (TypedValues, AHostParameterClampsWhatIsBeyondItsRangeAndKeepsItsValueForUnreadableText)
{
    TeskReverbProcessor processor;
    auto& hiCut = hostParameter (processor, Param::hiCut);
    EXPECT_EQ (hiCut.getValueForText ("100 kHz"), 1.0f);
    EXPECT_EQ (hiCut.getValueForText ("5 Hz"), 0.0f);
    EXPECT_EQ (hostParameter (processor, Param::type).getValueForText ("40"), 1.0f);
    EXPECT_EQ (hostParameter (processor, Param::dryDb).getValueForText ("-200 dB"), 0.0f);

    // The fault it caught: "8.00 kHz" read as its leading number, 8 Hz, then clamped to 200 Hz.
    const auto eightK = hiCut.getValueForText ("8.00 kHz");
    EXPECT_EQ (hiCut.getText (eightK, 1024), "8.00 kHz");

    for (int i = 0; i < tesk::numParams; ++i)
    {
        auto& parameter = hostParameter (processor, paramAt (i));
        parameter.setValueNotifyingHost (0.3f);
        const auto held = parameter.getValue();
        for (const char* text : { "abc", "", "0x10" })
            EXPECT_EQ (parameter.getValueForText (text), held) << tesk::paramInfo (paramAt (i)).id << " " << text;
    }
}
