#pragma once

// The LV2 plug-in's ports: stereo audio in and out, one control input per
// parameter at the port number its table row fixes, a latency output. Port
// numbers never move, since saved host sessions remember ports by number. A
// control port carries the parameter's plain value ("precision" 32 or 64).

#include "engine/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <optional>

namespace lv2port
{

constexpr uint32_t audioInLeft = 0;
constexpr uint32_t audioInRight = 1;
constexpr uint32_t audioOutLeft = 2;
constexpr uint32_t audioOutRight = 3;
constexpr uint32_t latency = 29;

/** The port index of parameter p, from the parameter table. */
uint32_t indexOf (tesk::Param p);

/** The parameter whose control port is index; nothing for any other port. */
std::optional<tesk::Param> paramAtPort (uint32_t index);

/** True for the parameters published as lv2:toggled: the switches between 0 and 1. */
bool isToggle (tesk::Param p);

/** True for the parameters published as lv2:integer + lv2:enumeration: the choices, and the switches whose
    values are other numbers ("precision", 32 or 64). */
bool isEnumeration (tesk::Param p);

/** True for the parameters published as pprop:logarithmic: those whose steps are measured in octaves. */
bool isLogarithmic (tesk::Param p);

/** The port's lowest and highest value. */
double minimumOf (tesk::Param p);
double maximumOf (tesk::Param p);

/** The port value that stands for the parameter's current value. */
float portValueOf (tesk::Param p, const juce::RangedAudioParameter& parameter);

/** The plain value port value v sets: the shortest decimal that gives v back (-0.1f sets -0.1, as hosts show
    it), clamped to the range; non-finite counts as the minimum; a toggle is on above zero. */
double plainOfPort (tesk::Param p, float v);

} // namespace lv2port
