#include "lv2/PortLayout.h"

#include "plugin/HostValue.h"
#include "plugin/ShortestDecimal.h"

#include <cmath>

using tesk::Param;

namespace lv2port
{

bool isToggle (Param p) { return p == Param::dryOn || p == Param::wetOn; }

bool isEnumeration (Param p) { return p == Param::type || p == Param::quality || p == Param::precision; }

double minimumOf (Param p) { return tesk::paramInfo (p).min; }

double maximumOf (Param p) { return tesk::paramInfo (p).max; }

float portValueOf (Param p, const juce::RangedAudioParameter& parameter)
{
    return static_cast<float> (tesk::plainFromHost (p, parameter.convertFrom0to1 (parameter.getValue())));
}

double plainOfPort (Param p, float v)
{
    if (! std::isfinite (v))
        return minimumOf (p);
    const double shortest = tesk::shortestDecimal (v, [v] (double d) { return static_cast<float> (d) == v; });
    const double plain = juce::jlimit (minimumOf (p), maximumOf (p), shortest);
    if (isToggle (p))
        return plain > 0.0 ? 1.0 : 0.0; // an LV2 toggle is on above zero
    return plain;
}

} // namespace lv2port
