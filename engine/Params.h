#pragma once

// The one table of the reverb's 25 parameters: identity, range, default, how
// each one behaves (kind, curve, step measure, text), where the editor shows it
// and its LV2 port. Host parameters, presets, the state blob and the engine all
// key on `id`; every layer derives its parameters from this table.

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

/** What a host sees: a continuous value, one of a list of named values, or an on/off switch. */
enum class Kind : int
{
    continuous,
    choice,
    toggle
};

/** How a continuous parameter spreads over the normalised range 0..1 (none for choices and switches). */
enum class Curve : int
{
    none,
    linear,
    squareLaw,
    ratio,
    decibel
};

/** How far a change goes: as a share of the range, or in octaves (for frequencies). */
enum class StepMeasure : int
{
    rangeShare,
    octaves
};

/** How a value reads as text, and so which texts read back as a value. */
enum class TextFormat : int
{
    roomName,
    seconds,
    metres,
    milliseconds,
    ratio,
    frequency,
    frequencyOffAtBottom,
    frequencyOffAtTop,
    degrees,
    percent,
    qualityName,
    bitDepth,
    level,
    onOff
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
    bool mix;
    Kind kind;
    Curve curve;
    StepMeasure step;
    TextFormat text;
    /** The LV2 control port's index: fixed, since saved host sessions remember ports by number. */
    int lv2Port;
};

/** The table row of p; any integer cast to Param gives a valid row (clamped to 0..24). */
const ParamInfo& paramInfo (Param p);

/** Room-type name for 0..12, the empty string otherwise. */
const char* typeName (int n);

/** Plain "precision" values of 48 and above mean 64-bit. */
constexpr double precisionThreshold = 48.0;

/** True when plain "precision" value x asks for 64-bit processing. */
constexpr bool meansSixtyFourBit (double x) { return x >= precisionThreshold; }

/** The plain value from which a switch counts as on: the middle of its range (48 for "precision", 0.5 for the
    others). */
double switchThreshold (Param p);

/** The value an engine stores for plain value x of p: non-finite becomes the default,
    then clamped to the range; a choice rounded half away from zero; a switch becomes exactly its
    lowest or highest value ("precision" 32 or 64). */
double engineValue (Param p, double x);

/** How far a change of p from one plain value to another goes, by the row's step measure: the share of the
    range, or octaves. */
double stepBetween (Param p, double from, double to);

} // namespace tesk
