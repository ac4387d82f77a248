#include "lv2/PortLayout.h"

#include "plugin/HostValue.h"

#include <cmath>

using tesk::Param;

namespace lv2port
{

bool isToggle (Param p) { return p == Param::dryOn || p == Param::wetOn; }

bool isEnumeration (Param p) { return p == Param::type || p == Param::quality || p == Param::precision; }

bool isMix (Param p) { return p == Param::dryDb || p == Param::wetDb || p == Param::dryOn || p == Param::wetOn; }

double minimumOf (Param p) { return tesk::paramInfo (p).min; }

double maximumOf (Param p) { return tesk::paramInfo (p).max; }

float portValueOf (Param p, const juce::RangedAudioParameter& parameter)
{
    return static_cast<float> (tesk::plainFromHost (p, parameter.convertFrom0to1 (parameter.getValue())));
}

float normalisedOf (Param p, const juce::RangedAudioParameter& parameter, float v)
{
    const auto lo = static_cast<float> (minimumOf (p));
    const auto hi = static_cast<float> (maximumOf (p));
    v = std::isfinite (v) ? juce::jlimit (lo, hi, v) : lo;
    if (p == Param::precision)
        return static_cast<float> (tesk::hostFromPlain (p, v));
    if (isToggle (p))
        return v > 0.0f ? 1.0f : 0.0f; // an LV2 toggle is on above zero
    return parameter.convertTo0to1 (v);
}

} // namespace lv2port
