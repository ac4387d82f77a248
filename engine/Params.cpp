#include "engine/Params.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tesk
{

namespace
{
// One aligned row per parameter; the array takes its size from the rows, so a missing row fails to compile.
// clang-format off
using C = CardId;
constexpr ParamInfo table[] = {
//    id            name                  min   max    def    unit   label         card          mix
    { "type",       "Room Type",          0,    12,    0,     "",    "Room Type",  C::space                },
    { "decay",      "Decay",              0.2,  40,    1.8,   "s",   "Decay",      C::time                 },
    { "size",       "Room Size",          2,    60,    40,    "m",   "Size",       C::space                },
    { "diffusion",  "Diffusion",          0,    100,   70,    "%",   "Diffusion",  C::space                },
    { "density",    "Density",            0,    100,   80,    "%",   "Density",    C::space                },
    { "attack",     "Attack",             0,    100,   0,     "%",   "Attack",     C::time                 },
    { "spread",     "Spread",             0,    100,   10,    "%",   "Spread",     C::time                 },
    { "predelay",   "Predelay",           0,    1000,  0,     "ms",  "Predelay",   C::time                 },
    { "ratio_lo",   "Low Ratio",          0.1,  5,     1,     "x",   "Low",        C::tone                 },
    { "ratio_mid",  "Mid Ratio",          0.1,  5,     1,     "x",   "Mid",        C::tone                 },
    { "ratio_hi",   "High Ratio",         0.1,  5,     1,     "x",   "High",       C::tone                 },
    { "xover_lo",   "Crossover Low-Mid",  20,   5000,  800,   "Hz",  "Low / Mid",  C::tone                 },
    { "xover_hi",   "Crossover Mid-High", 200,  16000, 4000,  "Hz",  "Mid / High", C::tone                 },
    { "width",      "Room Width",         0,    180,   160,   "deg", "Width",      C::space                },
    { "modulation", "Modulation",         0,    100,   10,    "%",   "Modulation", C::character            },
    { "echo_int",   "Echo Intensity",     0,    100,   0,     "%",   "Echo",       C::character            },
    { "echo_size",  "Echo Size",          50,   750,   400,   "ms",  "Echo Size",  C::character            },
    { "locut",      "Lo Cut",             20,   10000, 20,    "Hz",  "Lo Cut",     C::filter               },
    { "hicut",      "Hi Cut",             200,  20000, 12000, "Hz",  "Hi Cut",     C::filter               },
    { "quality",    "Quality",            0,    2,     1,     "",    "Quality",    C::header               },
    { "precision",  "Precision",          32,   64,    32,    "bit", "64-bit",     C::header               },
    { "dry_db",     "Dry",                -100, 6,     -100,  "dB",  "Dry",        C::output,        true  },
    { "wet_db",     "Wet",                -100, 6,     0,     "dB",  "Wet",        C::output,        true  },
    { "dry_on",     "Dry On",             0,    1,     1,     "",    "Dry",        C::output,        true  },
    { "wet_on",     "Wet On",             0,    1,     1,     "",    "Wet",        C::output,        true  },
};
static_assert (std::size (table) == numParams, "one row per parameter");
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
