#pragma once

// The LV2 plug-in's ports: stereo audio in and out, one control input per
// parameter in table order, a latency output. A control port carries the
// parameter's plain value, except "precision", which carries 32 or 64.

#include "engine/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace lv2port
{

constexpr uint32_t audioInLeft = 0;
constexpr uint32_t audioInRight = 1;
constexpr uint32_t audioOutLeft = 2;
constexpr uint32_t audioOutRight = 3;
constexpr uint32_t firstControl = 4;
constexpr uint32_t latency = firstControl + tesk::numParams;
constexpr uint32_t count = latency + 1;

/** The port index of parameter p. */
constexpr uint32_t indexOf (tesk::Param p) { return firstControl + static_cast<uint32_t> (p); }

/** True for the parameters published as lv2:toggled. */
bool isToggle (tesk::Param p);

/** True for the parameters published as lv2:integer + lv2:enumeration. */
bool isEnumeration (tesk::Param p);

/** The port's lowest and highest value. */
double minimumOf (tesk::Param p);
double maximumOf (tesk::Param p);

/** The port value that stands for the parameter's current value. */
float portValueOf (tesk::Param p, const juce::RangedAudioParameter& parameter);

/** The plain value port value v sets: the shortest decimal that gives v back (-0.1f sets -0.1, as hosts show
    it), clamped to the range; non-finite counts as the minimum; a toggle is on above zero. */
double plainOfPort (tesk::Param p, float v);

} // namespace lv2port
