#include "plugin/ParameterText.h"

#include <algorithm>
#include <cmath>

namespace
{
using tesk::Param;

juce::String integerText (double x) { return juce::String (static_cast<long long> (std::lround (x))); }

juce::String frequencyText (double x)
{
    if (x >= 1000.0)
        return juce::String (x / 1000.0, 2) + " kHz";
    return integerText (x) + " Hz";
}

// A value that rounds to zero shows without a sign: a float round trip of
// 0 dB lands a hair below zero and must not read "-0.0 dB".
juce::String decimals (double x, int places)
{
    const double scale = std::pow (10.0, places);
    if (std::round (x * scale) == 0.0)
        x = 0.0;
    return juce::String (x, places);
}

const char* const qualityNames[3] = { "Eco 22k", "Studio 44k", "Ultra 96k" };

enum class Mapping
{
    squareLaw,
    ratio,
    decibel,
    linear,
    none
};

Mapping mappingOf (Param p)
{
    switch (p)
    {
        case Param::decay:
        case Param::size:
        case Param::predelay:
        case Param::xoverLo:
        case Param::xoverHi:
        case Param::loCut:
        case Param::hiCut: return Mapping::squareLaw;
        case Param::ratioLo:
        case Param::ratioMid:
        case Param::ratioHi: return Mapping::ratio;
        case Param::dryDb:
        case Param::wetDb: return Mapping::decibel;
        case Param::diffusion:
        case Param::density:
        case Param::attack:
        case Param::spread:
        case Param::width:
        case Param::modulation:
        case Param::echoInt:
        case Param::echoSize: return Mapping::linear;
        case Param::type:
        case Param::quality:
        case Param::precision:
        case Param::dryOn:
        case Param::wetOn:
        default: return Mapping::none;
    }
}

// +6 dB as a linear gain: the top of the decibel range.
constexpr double topGain = 1.9952623149688795;
} // namespace

namespace tesk
{

juce::String parameterText (Param p, double x)
{
    if (! std::isfinite (x))
        x = tesk::paramInfo (p).def;

    switch (p)
    {
        case Param::type:
        {
            const auto n = std::lround (x);
            return (n >= 0 && n < tesk::numRoomTypes) ? juce::String (tesk::typeName (static_cast<int> (n)))
                                                      : juce::String();
        }
        case Param::decay: return decimals (x, x < 10.0 ? 2 : 1) + " s";
        case Param::size: return decimals (x, 1) + " m";
        case Param::predelay:
        case Param::echoSize: return integerText (x) + " ms";
        case Param::ratioLo:
        case Param::ratioMid:
        case Param::ratioHi: return decimals (x, 2) + "x";
        case Param::xoverLo:
        case Param::xoverHi: return frequencyText (x);
        case Param::width: return integerText (x) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
        case Param::loCut: return x < 21.0 ? juce::String ("Off") : frequencyText (x);
        case Param::hiCut: return x > 19999.0 ? juce::String ("Off") : frequencyText (x);
        case Param::quality: return qualityNames[std::clamp (std::lround (x), 0L, 2L)];
        case Param::precision: return tesk::meansSixtyFourBit (x) ? "64-bit" : "32-bit";
        case Param::dryDb:
        case Param::wetDb: return x <= -100.0 ? juce::String ("-inf dB") : decimals (x, 1) + " dB";
        case Param::dryOn:
        case Param::wetOn: return x >= 0.5 ? "On" : "Off";
        case Param::diffusion:
        case Param::density:
        case Param::attack:
        case Param::spread:
        case Param::modulation:
        case Param::echoInt:
        default: return integerText (x) + " %";
    }
}

double fromNormalised (Param p, double d)
{
    const auto& info = paramInfo (p);
    if (! std::isfinite (d))
        return info.def;
    d = std::clamp (d, 0.0, 1.0);
    const double a = info.min, b = info.max;
    double v = a + d * (b - a);

    switch (mappingOf (p))
    {
        case Mapping::squareLaw: v = a + (b - a) * d * d; break;
        case Mapping::ratio: v = d < 0.5 ? a * std::pow (1.0 / a, 2.0 * d) : std::pow (b, (d - 0.5) * 2.0); break;
        case Mapping::decibel:
        {
            const double g = d * d * topGain;
            v = g <= 1e-5 ? -100.0 : 20.0 * std::log10 (g);
            break;
        }
        case Mapping::linear:
        case Mapping::none: break;
    }
    return std::isfinite (v) ? v : info.def;
}

double toNormalised (Param p, double v)
{
    const auto& info = paramInfo (p);
    if (! std::isfinite (v))
        v = info.def;
    const double a = info.min, b = info.max;

    switch (mappingOf (p))
    {
        case Mapping::squareLaw:
        {
            const double t = (v - a) / (b - a);
            return t < 0.0 ? 0.0 : std::sqrt (std::min (t, 1.0));
        }
        case Mapping::ratio:
            if (v < 1.0)
                return 0.5 * std::log (std::max (a, v) / a) / std::log (1.0 / a);
            return 0.5 * std::log (std::min (b, v)) / std::log (b) + 0.5;
        case Mapping::decibel:
        {
            if (v <= -100.0)
                return 0.0;
            const double c = std::pow (10.0, v / 20.0) / topGain;
            return std::sqrt (std::min (c, 1.0));
        }
        case Mapping::linear:
        case Mapping::none:
        default: return std::clamp ((v - a) / (b - a), 0.0, 1.0);
    }
}

double snapToRange (Param p, double v)
{
    const auto& info = paramInfo (p);
    if (! std::isfinite (v))
        return info.def;
    return std::clamp (v, info.min, info.max);
}

} // namespace tesk
