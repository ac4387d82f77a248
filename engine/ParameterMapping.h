#pragma once

// The translation of the 25 parameter values into the network's settings.

#include "engine/NetworkSettings.h"
#include "engine/Params.h"

namespace tesk
{

/** The settings of the network at internal rate `rate` for the stored values `params` (as
    engineValue() stores them), driven by the room's tuning record. Computed in double; no
    allocation, so it may run on the audio thread. */
NetworkSettings mapParameters (const double (&params)[numParams], double rate);

} // namespace tesk
