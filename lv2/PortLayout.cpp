/*
 * Translates between the parameter table and LV2 ports. Every index, range and kind is looked up
 * in the table row on each call, so nothing is cached here. Values cross as floats one way through
 * portValueOf and as cleaned-up doubles the other way through plainOfPort.
 */
#include "lv2/PortLayout.h"

#include "plugin/HostValue.h"
#include "plugin/ShortestDecimal.h"

#include <cmath>

using tesk::Param;

namespace lv2port
{

uint32_t indexOf (Param p) { return static_cast<uint32_t> (tesk::paramInfo (p).lv2Port); }

std::optional<Param> paramAtPort (uint32_t index)
{
    for (int i = 0; i < tesk::numParams; ++i)
        if (indexOf (static_cast<Param> (i)) == index)
            return static_cast<Param> (i);
    return std::nullopt;
}

bool isToggle (Param p)
{
    const auto& info = tesk::paramInfo (p);
    return info.kind == tesk::Kind::toggle && info.min == 0.0 && info.max == 1.0;
}

bool isEnumeration (Param p)
{
    const auto kind = tesk::paramInfo (p).kind;
    return kind == tesk::Kind::choice || (kind == tesk::Kind::toggle && ! isToggle (p));
}

bool isLogarithmic (Param p) { return tesk::paramInfo (p).step == tesk::StepMeasure::octaves; }

double minimumOf (Param p) { return tesk::paramInfo (p).min; }

double maximumOf (Param p) { return tesk::paramInfo (p).max; }

float portValueOf (Param p, const juce::RangedAudioParameter& parameter)
{
    return static_cast<float> (tesk::plainFromHost (p, parameter.convertFrom0to1 (parameter.getValue())));
}

double plainOfPort (Param p, float v)
{
    // Tested first because NaN equals nothing, so the match below could never hold for it.
    if (! std::isfinite (v))
        return minimumOf (p);
    // The search must match v itself, so clamping comes after it; a clamped value need not cast
    // back to v.
    const double shortest = tesk::shortestDecimal (v, [v] (double d) { return static_cast<float> (d) == v; });
    const double plain = juce::jlimit (minimumOf (p), maximumOf (p), shortest);
    if (isToggle (p))
        return plain > 0.0 ? 1.0 : 0.0; // an LV2 toggle is on above zero
    return plain;
}

} // namespace lv2port
