#include "engine/Params.h"

#include <algorithm>
#include <cmath>

namespace tesk
{

namespace
{
// One aligned row per parameter.
// clang-format off
const ParamInfo table[numParams] = {
    { "type",       "Room Type",         0,    12,    0,     ""    },
    { "decay",      "Decay",             0.2,  40,    1.8,   "s"   },
    { "size",       "Room Size",         2,    60,    40,    "m"   },
    { "diffusion",  "Diffusion",         0,    100,   70,    "%"   },
    { "density",    "Density",           0,    100,   80,    "%"   },
    { "attack",     "Attack",            0,    100,   0,     "%"   },
    { "spread",     "Spread",            0,    100,   10,    "%"   },
    { "predelay",   "Predelay",          0,    1000,  0,     "ms"  },
    { "ratio_lo",   "Low Ratio",         0.1,  5,     1,     "x"   },
    { "ratio_mid",  "Mid Ratio",         0.1,  5,     1,     "x"   },
    { "ratio_hi",   "High Ratio",        0.1,  5,     1,     "x"   },
    { "xover_lo",   "Crossover Low-Mid", 20,   5000,  800,   "Hz"  },
    { "xover_hi",   "Crossover Mid-High",200,  16000, 4000,  "Hz"  },
    { "width",      "Room Width",        0,    180,   160,   "deg" },
    { "modulation", "Modulation",        0,    100,   10,    "%"   },
    { "echo_int",   "Echo Intensity",    0,    100,   0,     "%"   },
    { "echo_size",  "Echo Size",         50,   750,   400,   "ms"  },
    { "locut",      "Lo Cut",            20,   10000, 20,    "Hz"  },
    { "hicut",      "Hi Cut",            200,  20000, 12000, "Hz"  },
    { "quality",    "Quality",           0,    2,     1,     ""    },
    { "precision",  "Precision",         32,   64,    32,    "bit" },
    { "dry_db",     "Dry",               -100, 6,     -100,  "dB"  , true },
    { "wet_db",     "Wet",               -100, 6,     0,     "dB"  , true },
    { "dry_on",     "Dry On",            0,    1,     1,     ""    , true },
    { "wet_on",     "Wet On",            0,    1,     1,     ""    , true },
};
// clang-format on

const char* const roomNames[numRoomTypes] = { "Velvet", "Booth", "Hall",  "Club",   "Punch", "Sheet", "Open",
                                              "Span",   "Wall",  "Thick", "Strike", "Mist",  "Tone" };
} // namespace

const ParamInfo& paramInfo (Param p) { return table[std::clamp (static_cast<int> (p), 0, numParams - 1)]; }

const char* typeName (int n) { return (n >= 0 && n < numRoomTypes) ? roomNames[n] : ""; }

double engineValue (Param p, double x)
{
    const auto& info = paramInfo (p);
    if (! std::isfinite (x))
        x = info.def;
    x = std::clamp (x, info.min, info.max);
    if (p == Param::type || p == Param::quality)
        x = std::round (x);
    if (p == Param::precision)
        x = meansSixtyFourBit (x) ? 64.0 : 32.0;
    return x;
}

} // namespace tesk
