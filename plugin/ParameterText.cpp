/*
 * Turns plain values into display text and back, and maps them to and from the host's 0 to 1
 * position. The text pair switches on the row's TextFormat and the position pair on its Curve, so
 * a new format or curve needs its case in both directions. Numbers are read by readNumber, which
 * splits off the unit, and scaledByUnit, which accepts only the units its caller lists.
 * valueOfText does not clamp to the row's range; callers do that with snapToRange.
 */
#include "plugin/ParameterText.h"

#include <algorithm>
#include <cmath>

namespace
{
using tesk::TextFormat;

juce::String integerText (double x) { return juce::String (static_cast<long long> (std::lround (x))); }

juce::String frequencyText (double x)
{
    // 2350 shows as 2.35 kHz and 440 as 440 Hz.
    if (x >= 1000.0)
        return juce::String (x / 1000.0, 2) + " kHz";
    return integerText (x) + " Hz";
}

// A value that rounds to zero shows without a sign: a float round trip of
// 0 dB lands a hair below zero and must not read "-0.0 dB".
juce::String decimals (double x, int places)
{
    const double scale = std::pow (10.0, places);
    // With one place, -0.04 scales to -0.4 and rounds to zero, so the sign goes; -0.06 rounds to
    // -1 and shows as -0.1.
    if (std::round (x * scale) == 0.0)
        x = 0.0;
    return juce::String (x, places);
}

// The position is the choice's plain value. choiceOf also accepts the first word alone, so first
// words must stay distinct, and the clamp in choiceText must follow the length of this list.
const char* const qualityNames[3] = { "Eco 22k", "Studio 44k", "Ultra 96k" };

// The UTF-8 wrapper is needed because juce::String expects plain ASCII from a bare char pointer.
juce::String degreeSign() { return juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")); }

// +6 dB as a linear gain: the top of the decibel range.
constexpr double topGain = 1.9952623149688795;

/** The text of the choice k of p, empty outside the list. */
juce::String choiceText (TextFormat format, long k)
{
    if (format == TextFormat::roomName)
        return (k >= 0 && k < tesk::numRoomTypes) ? juce::String (tesk::typeName (static_cast<int> (k)))
                                                  : juce::String();
    // Quality indexes are pulled to the nearest name, so 5 gives Ultra 96k; only room names come
    // back empty when out of range.
    return qualityNames[std::clamp (k, 0L, 2L)];
}

//==============================================================================
// Reading

/** A plain decimal number at the start of a text and what follows it: the rest, lower-case, without spaces. */
struct Reading
{
    double number = 0;
    juce::String unit;
};

/** Reads [+-]digits[.digits] (or [+-].digits) at the start of text; nothing for any other form (hexadecimal,
    exponents, "inf" and "nan" included). */
std::optional<Reading> readNumber (const juce::String& text)
{
    const auto s = text.trim();
    int i = 0;
    // Indexing a juce::String at its length gives 0, so these tests and loops stop at the end
    // without a length check.
    if (s[i] == '+' || s[i] == '-')
        ++i;
    const int digitsFrom = i;
    while (juce::CharacterFunctions::isDigit (s[i]))
        ++i;
    int digits = i - digitsFrom;
    if (s[i] == '.')
    {
        ++i;
        const int fractionFrom = i;
        while (juce::CharacterFunctions::isDigit (s[i]))
            ++i;
        digits += i - fractionFrom;
    }
    // Digits on both sides of the point are counted together, so 5. and .5 pass while a lone sign
    // or point does not.
    if (digits == 0)
        return std::nullopt;
    // Whatever follows the number becomes the unit: 2.5 kHz gives 2.5 and khz, while 1e3 gives 1
    // and e3, which no unit list here accepts.
    return Reading { s.substring (0, i).getDoubleValue(), s.substring (i).removeCharacters (" \t").toLowerCase() };
}

/** The number of reading scaled by the factor its unit stands for; nothing for a unit not in units. */
std::optional<double> scaledByUnit (const Reading& reading, std::initializer_list<std::pair<const char*, double>> units)
{
    // The unit is already lower-case, so the entries must be too; an empty entry is what lets a
    // bare number through.
    for (const auto& [unit, factor] : units)
        if (reading.unit == unit)
            return reading.number * factor;
    return std::nullopt;
}

std::optional<double> numberInUnits (const juce::String& text,
                                     std::initializer_list<std::pair<const char*, double>> units)
{
    const auto reading = readNumber (text);
    return reading ? scaledByUnit (*reading, units) : std::nullopt;
}

std::optional<double> frequencyOf (const juce::String& text)
{
    return numberInUnits (text, { { "", 1.0 }, { "hz", 1.0 }, { "k", 1000.0 }, { "khz", 1000.0 } });
}

/** A choice by its name (whole or its first word, any case) or by its whole index. */
std::optional<double> choiceOf (TextFormat format, int count, const juce::String& text)
{
    const auto s = text.trim();
    // Names are tried before numbers: studio matches the first word of Studio 44k and gives 1.
    for (int k = 0; k < count; ++k)
    {
        const auto name = choiceText (format, k);
        if (s.equalsIgnoreCase (name) || s.equalsIgnoreCase (name.upToFirstOccurrenceOf (" ", false, false)))
            return k;
    }
    const auto index = numberInUnits (s, { { "", 1.0 } });
    // Only wholeness is checked here, not count: 1.5 is refused, but 9 is returned and left for
    // the caller to clamp.
    if (index && *index == std::floor (*index))
        return index;
    return std::nullopt;
}

bool isOneOf (const juce::String& text, std::initializer_list<const char*> words)
{
    return std::any_of (words.begin(), words.end(), [&] (const char* w) { return text.equalsIgnoreCase (w); });
}

// At namespace scope the arrays behind these lists live as long as the lists, so keeping them this
// way is valid.
const std::initializer_list<const char*> onWords { "on", "true", "yes", "1" };
const std::initializer_list<const char*> offWords { "off", "false", "no", "0" };

// Takes the row's two ends as off and on, so the result is a plain value and not the host's 0 or
// 1.
std::optional<double> switchOf (const juce::String& text, double off, double on)
{
    const auto s = text.trim();
    if (isOneOf (s, onWords))
        return on;
    if (isOneOf (s, offWords))
        return off;
    return std::nullopt;
}

/** "32-bit" or "64-bit" (also "32", "32 bit", "32bit"), or the host's own Off and On of the switch. */
std::optional<double> bitDepthOf (const juce::String& text)
{
    const auto s = text.trim();
    if (isOneOf (s, { "32-bit", "32 bit", "32bit", "32", "off" }))
        return 32.0;
    if (isOneOf (s, { "64-bit", "64 bit", "64bit", "64", "on" }))
        return 64.0;
    return std::nullopt;
}

std::optional<double> levelOf (const juce::String& text)
{
    auto s = text.trim().toLowerCase();
    // The suffix goes first so that -inf dB and -inf both reach the test below; readNumber would
    // refuse either. -6 dB becomes -6.
    if (s.endsWith ("db"))
        s = s.dropLastCharacters (2).trim();
    // -100 is the value the decibel curve uses for silence, so the displayed -inf dB can be typed
    // back.
    if (s == "-inf" || s == "off")
        return -100.0;
    return numberInUnits (s, { { "", 1.0 } });
}

} // namespace

namespace tesk
{

juce::String parameterText (Param p, double x)
{
    const auto& info = paramInfo (p);
    if (! std::isfinite (x))
        x = info.def;

    switch (info.text)
    {
        case TextFormat::roomName:
        case TextFormat::qualityName: return choiceText (info.text, std::lround (x));
        // Two places below ten and one from there on: 7.5 shows as 7.50 s and 12.34 as 12.3 s.
        case TextFormat::seconds: return decimals (x, x < 10.0 ? 2 : 1) + " s";
        case TextFormat::metres: return decimals (x, 1) + " m";
        case TextFormat::milliseconds: return integerText (x) + " ms";
        case TextFormat::ratio: return decimals (x, 2) + "x";
        case TextFormat::frequency: return frequencyText (x);
        // Anything less than 1 Hz above the bottom already reads as Off; the next case does the
        // same below the top.
        case TextFormat::frequencyOffAtBottom: return x < info.min + 1.0 ? juce::String ("Off") : frequencyText (x);
        case TextFormat::frequencyOffAtTop: return x > info.max - 1.0 ? juce::String ("Off") : frequencyText (x);
        case TextFormat::degrees: return integerText (x) + degreeSign();
        case TextFormat::bitDepth: return meansSixtyFourBit (x) ? "64-bit" : "32-bit";
        case TextFormat::level: return x <= info.min ? juce::String ("-inf dB") : decimals (x, 1) + " dB";
        case TextFormat::onOff: return x >= switchThreshold (p) ? "On" : "Off";
        case TextFormat::percent:
        default: return integerText (x) + " %";
    }
}

std::optional<double> valueOfText (Param p, const juce::String& text)
{
    const auto& info = paramInfo (p);
    // Both frequency formats with an Off share this; value is the end of the range that Off stands
    // for.
    const auto offIs = [&] (double value) -> std::optional<double> {
        if (text.trim().equalsIgnoreCase ("off"))
            return value;
        return frequencyOf (text);
    };

    switch (info.text)
    {
        case TextFormat::roomName:
        case TextFormat::qualityName: return choiceOf (info.text, static_cast<int> (info.max) + 1, text);
        // Factors lead to the row's own unit: 250 ms gives 0.25 here, and 1.5 s gives 1500 in the
        // milliseconds case.
        case TextFormat::seconds: return numberInUnits (text, { { "", 1.0 }, { "s", 1.0 }, { "ms", 0.001 } });
        case TextFormat::milliseconds: return numberInUnits (text, { { "", 1.0 }, { "ms", 1.0 }, { "s", 1000.0 } });
        case TextFormat::metres: return numberInUnits (text, { { "", 1.0 }, { "m", 1.0 } });
        case TextFormat::ratio: return numberInUnits (text, { { "", 1.0 }, { "x", 1.0 } });
        case TextFormat::frequency: return frequencyOf (text);
        case TextFormat::frequencyOffAtBottom: return offIs (info.min);
        case TextFormat::frequencyOffAtTop: return offIs (info.max);
        case TextFormat::degrees:
            // The sign is swapped for ASCII so that it can be compared with the unit list: 90
            // followed by the sign is read as 90deg.
            return numberInUnits (text.replace (degreeSign(), "deg"), { { "", 1.0 }, { "deg", 1.0 } });
        case TextFormat::percent: return numberInUnits (text, { { "", 1.0 }, { "%", 1.0 } });
        case TextFormat::bitDepth: return bitDepthOf (text);
        case TextFormat::level: return levelOf (text);
        case TextFormat::onOff: return switchOf (text, info.min, info.max);
        default: return std::nullopt;
    }
}

double fromNormalised (Param p, double d)
{
    const auto& info = paramInfo (p);
    if (! std::isfinite (d))
        return info.def;
    d = std::clamp (d, 0.0, 1.0);
    const double a = info.min, b = info.max;
    // Already the answer for the linear and none curves, whose cases just break.
    double v = a + d * (b - a);

    switch (info.curve)
    {
        // Gives the low end more travel: over 0 to 20, half way is 5.
        case Curve::squareLaw: v = a + (b - a) * d * d; break;
        // Two exponential halves meet at 1 in the middle, which needs a minimum above zero. From
        // 0.25 to 4, position 0.25 gives 0.5, 0.5 gives 1 and 0.75 gives 2.
        case Curve::ratio: v = d < 0.5 ? a * std::pow (1.0 / a, 2.0 * d) : std::pow (b, (d - 0.5) * 2.0); break;
        case Curve::decibel:
        {
            const double g = d * d * topGain;
            // A gain of 1e-5 is exactly -100 dB, so the floor joins the curve there and log10
            // never sees zero. Position 0.5 gives a gain near 0.499, about -6 dB.
            v = g <= 1e-5 ? -100.0 : 20.0 * std::log10 (g);
            break;
        }
        case Curve::linear:
        case Curve::none: break;
    }
    return std::isfinite (v) ? v : info.def;
}

double toNormalised (Param p, double v)
{
    const auto& info = paramInfo (p);
    if (! std::isfinite (v))
        v = info.def;
    const double a = info.min, b = info.max;

    switch (info.curve)
    {
        case Curve::squareLaw:
        {
            const double t = (v - a) / (b - a);
            // Undoes the square: 5 over 0 to 20 gives 0.25, then 0.5. The test for t below zero
            // keeps sqrt from returning NaN.
            return t < 0.0 ? 0.0 : std::sqrt (std::min (t, 1.0));
        }
        case Curve::ratio:
            // Each half clamps its outer end before the logarithm. Over 0.25 to 4, 0.5 gives 0.25
            // and 2 gives 0.75; 1 gives 0.5.
            if (v < 1.0)
                return 0.5 * std::log (std::max (a, v) / a) / std::log (1.0 / a);
            return 0.5 * std::log (std::min (b, v)) / std::log (b) + 0.5;
        case Curve::decibel:
        {
            if (v <= -100.0)
                return 0.0;
            const double c = std::pow (10.0, v / 20.0) / topGain;
            // 6 dB gives c = 1 and so position 1; louder values are capped there.
            return std::sqrt (std::min (c, 1.0));
        }
        case Curve::linear:
        case Curve::none:
        default: return std::clamp ((v - a) / (b - a), 0.0, 1.0);
    }
}

double snapToRange (Param p, double v)
{
    const auto& info = paramInfo (p);
    // A non-finite value becomes the row's default here, whereas HostParameters::settable turns it
    // into the minimum.
    if (! std::isfinite (v))
        return info.def;
    return std::clamp (v, info.min, info.max);
}

} // namespace tesk
