#pragma once

// The one table of the reverb's 25 parameters: identity, range, default and
// where the editor shows them. Host parameters, presets, the state blob and the
// engine all key on `id`.

namespace tesk
{

enum Param : int
{
    type,
    decay,
    size,
    diffusion,
    density,
    attack,
    spread,
    predelay,
    ratioLo,
    ratioMid,
    ratioHi,
    xoverLo,
    xoverHi,
    width,
    modulation,
    echoInt,
    echoSize,
    loCut,
    hiCut,
    quality,
    precision,
    dryDb,
    wetDb,
    dryOn,
    wetOn
};

constexpr int numParams = wetOn + 1;
constexpr int numRoomTypes = 13;

/** The editor's card that holds a parameter's control; `header` is the window's top row. */
enum class CardId : int
{
    header,
    space,
    time,
    tone,
    character,
    filter,
    output
};

struct ParamInfo
{
    const char* id;
    const char* name;
    double min;
    double max;
    double def;
    const char* unit;
    /** The caption of the parameter's control in the editor. */
    const char* label;
    CardId card;
    /** A mix setting (dry and wet levels and switches): preset loads and A/B switches leave it as it is. */
    bool mix = false;
};

/** The table row of p; any integer cast to Param gives a valid row (clamped to 0..24). */
const ParamInfo& paramInfo (Param p);

/** Room-type name for 0..12, the empty string otherwise. */
const char* typeName (int n);

/** Plain "precision" values of 48 and above mean 64-bit. */
constexpr double precisionThreshold = 48.0;

/** True when plain "precision" value x asks for 64-bit processing. */
constexpr bool meansSixtyFourBit (double x) { return x >= precisionThreshold; }

/** The value an engine stores for plain value x of p: non-finite becomes the default,
    then clamped to the range; "type" and "quality" rounded half away from zero;
    "precision" becomes exactly 32 or 64. */
double engineValue (Param p, double x);

} // namespace tesk
