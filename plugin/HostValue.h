#pragma once

#include "engine/Params.h"

// A host parameter's own value (the state tree's raw value) is the plain value
// for every parameter but the switches: to the host a switch is 0 or 1, while
// its plain value, as presets, the renderer and the engine use it, is the lowest
// or highest value of its range ("precision" 32 or 64).

namespace tesk
{

/** Plain value of p for the host parameter's own value v. */
double plainFromHost (Param p, double v);

/** The host parameter's own value for plain value x of p. */
double hostFromPlain (Param p, double x);

} // namespace tesk
