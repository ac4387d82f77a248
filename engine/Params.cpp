/*
 * Holds the fixed description of the parameters and the rules that turn a raw number into a value
 * the engine can use. The row found by paramInfo() supplies the limits, default, kind and step
 * measure that engineValue(), switchThreshold() and stepBetween() work from, so behaviour is
 * changed in the table rather than in the functions. Everything here is constant data and
 * stateless functions, with no call order to keep. Two compile-time checks guard the row count and
 * the port numbers.
 */
#include "engine/Params.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tesk
{

namespace
{
// One row per parameter, on two lines: what it is and where the editor shows it, then how it behaves. The
// array takes its size from the rows, so a missing row fails to compile.
// clang-format off
using C = CardId;
using K = Kind;
using V = Curve;
using S = StepMeasure;
using T = TextFormat;
// Rows are found by position, so they must stand in the order of the Param enumerators; the size
// check below cannot tell two swapped rows apart. Each row needs min below max, because
// stepBetween() divides by the range, and a row measured in octaves needs min above zero for the
// logarithm.
constexpr ParamInfo table[] = {
//    id            name                  min   max    def    unit   label         card          mix
//    kind           curve         step           text                     LV2 port
    { "type",       "Room Type",          0,    12,    0,     "",    "Room Type",  C::space,     false,
      K::choice,     V::none,      S::rangeShare, T::roomName,             4  },
    { "decay",      "Decay",              0.2,  40,    1.8,   "s",   "Decay",      C::time,      false,
      K::continuous, V::squareLaw, S::rangeShare, T::seconds,              5  },
    { "size",       "Room Size",          2,    60,    40,    "m",   "Size",       C::space,     false,
      K::continuous, V::squareLaw, S::rangeShare, T::metres,               6  },
    { "diffusion",  "Diffusion",          0,    100,   70,    "%",   "Diffusion",  C::space,     false,
      K::continuous, V::linear,    S::rangeShare, T::percent,              7  },
    { "density",    "Density",            0,    100,   80,    "%",   "Density",    C::space,     false,
      K::continuous, V::linear,    S::rangeShare, T::percent,              8  },
    { "attack",     "Attack",             0,    100,   0,     "%",   "Attack",     C::time,      false,
      K::continuous, V::linear,    S::rangeShare, T::percent,              9  },
    { "spread",     "Spread",             0,    100,   10,    "%",   "Spread",     C::time,      false,
      K::continuous, V::linear,    S::rangeShare, T::percent,              10 },
    { "predelay",   "Predelay",           0,    1000,  0,     "ms",  "Predelay",   C::time,      false,
      K::continuous, V::squareLaw, S::rangeShare, T::milliseconds,         11 },
    { "ratio_lo",   "Low Ratio",          0.1,  5,     1,     "x",   "Low",        C::tone,      false,
      K::continuous, V::ratio,     S::rangeShare, T::ratio,                12 },
    { "ratio_mid",  "Mid Ratio",          0.1,  5,     1,     "x",   "Mid",        C::tone,      false,
      K::continuous, V::ratio,     S::rangeShare, T::ratio,                13 },
    { "ratio_hi",   "High Ratio",         0.1,  5,     1,     "x",   "High",       C::tone,      false,
      K::continuous, V::ratio,     S::rangeShare, T::ratio,                14 },
    { "xover_lo",   "Crossover Low-Mid",  20,   5000,  800,   "Hz",  "Low / Mid",  C::tone,      false,
      K::continuous, V::squareLaw, S::octaves,    T::frequency,            15 },
    { "xover_hi",   "Crossover Mid-High", 200,  16000, 4000,  "Hz",  "Mid / High", C::tone,      false,
      K::continuous, V::squareLaw, S::octaves,    T::frequency,            16 },
    { "width",      "Room Width",         0,    180,   160,   "deg", "Width",      C::space,     false,
      K::continuous, V::linear,    S::rangeShare, T::degrees,              17 },
    { "modulation", "Modulation",         0,    100,   10,    "%",   "Modulation", C::character, false,
      K::continuous, V::linear,    S::rangeShare, T::percent,              18 },
    { "echo_int",   "Echo Intensity",     0,    100,   0,     "%",   "Echo",       C::character, false,
      K::continuous, V::linear,    S::rangeShare, T::percent,              19 },
    { "echo_size",  "Echo Size",          50,   750,   400,   "ms",  "Echo Size",  C::character, false,
      K::continuous, V::linear,    S::rangeShare, T::milliseconds,         20 },
    { "locut",      "Lo Cut",             20,   10000, 20,    "Hz",  "Lo Cut",     C::filter,    false,
      K::continuous, V::squareLaw, S::octaves,    T::frequencyOffAtBottom, 21 },
    { "hicut",      "Hi Cut",             200,  20000, 12000, "Hz",  "Hi Cut",     C::filter,    false,
      K::continuous, V::squareLaw, S::octaves,    T::frequencyOffAtTop,    22 },
    { "quality",    "Quality",            0,    2,     1,     "",    "Quality",    C::header,    false,
      K::choice,     V::none,      S::rangeShare, T::qualityName,          23 },
    { "precision",  "Precision",          32,   64,    32,    "bit", "64-bit",     C::header,    false,
      K::toggle,     V::none,      S::rangeShare, T::bitDepth,             24 },
    { "dry_db",     "Dry",                -100, 6,     -100,  "dB",  "Dry",        C::output,    true,
      K::continuous, V::decibel,   S::rangeShare, T::level,                25 },
    { "wet_db",     "Wet",                -100, 6,     0,     "dB",  "Wet",        C::output,    true,
      K::continuous, V::decibel,   S::rangeShare, T::level,                26 },
    { "dry_on",     "Dry On",             0,    1,     1,     "",    "Dry",        C::output,    true,
      K::toggle,     V::none,      S::rangeShare, T::onOff,                27 },
    { "wet_on",     "Wet On",             0,    1,     1,     "",    "Wet",        C::output,    true,
      K::toggle,     V::none,      S::rangeShare, T::onOff,                28 },
};
// clang-format on
static_assert (std::size (table) == numParams, "one row per parameter");

// Compares each pair of rows once, at compile time.
constexpr bool portsAreDistinct()
{
    for (size_t i = 0; i < std::size (table); ++i)
        for (size_t j = i + 1; j < std::size (table); ++j)
            if (table[i].lv2Port == table[j].lv2Port)
                return false;
    return true;
}
static_assert (portsAreDistinct(), "every parameter has a port of its own");

// Indexed by the stored type value, the same number that picks the room's tuning record in
// mapParameters(), so the order here has to follow that of the records. The type row's maximum of
// 12 is the last of these 13 names.
const char* const roomNames[numRoomTypes] = { "Velvet", "Booth", "Hall",  "Club",   "Punch", "Sheet", "Open",
                                              "Span",   "Wall",  "Thick", "Strike", "Mist",  "Tone" };
} // namespace

// An index outside the table gives the first or last row. The reference is to static data and
// stays valid.
const ParamInfo& paramInfo (Param p) { return table[std::clamp (static_cast<int> (p), 0, numParams - 1)]; }

// Gives an empty string, not null, for a number out of range.
const char* typeName (int n) { return (n >= 0 && n < numRoomTypes) ? roomNames[n] : ""; }

// Halfway between the two states: 0.5 for a 0/1 switch, 48 for precision with its 32 and 64.
double switchThreshold (Param p) { return 0.5 * (paramInfo (p).min + paramInfo (p).max); }

double engineValue (Param p, double x)
{
    const auto& info = paramInfo (p);
    // Must come before the clamp, which would let NaN through. Infinities also become the default,
    // not the nearer limit.
    if (! std::isfinite (x))
        x = info.def;
    x = std::clamp (x, info.min, info.max);
    // mapParameters() truncates the type to int, so 2.9 would select room 2 without this; rounded,
    // it selects 3. The limits of choices are whole numbers, so rounding cannot leave the range.
    if (info.kind == Kind::choice)
        x = std::round (x);
    // A value exactly at the threshold counts as on: precision 48 becomes 64, 47.9 becomes 32.
    if (info.kind == Kind::toggle)
        x = x >= switchThreshold (p) ? info.max : info.min;
    return x;
}

// Size of a change, regardless of direction, in the measure the parameter's row names.
double stepBetween (Param p, double from, double to)
{
    const auto& info = paramInfo (p);
    // From 400 to 800 Hz is 1 octave, as is 800 to 400. Both values must be above zero, as
    // engineValue() ensures for these rows.
    if (info.step == StepMeasure::octaves)
        return std::abs (std::log2 (to / from));
    // Share of the full range: a decibel level going from -100 to -47 covers 53 of 106, giving
    // 0.5.
    return std::abs (to - from) / (info.max - info.min);
}

} // namespace tesk
