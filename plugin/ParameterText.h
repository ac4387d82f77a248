#pragma once

#include "engine/Params.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace tesk
{

/** Display text of plain value x of parameter p (any thread, no state). */
juce::String parameterText (Param p, double x);

/** The plain value that text stands for in p's own terms, not yet clamped to the range; nothing when the text
    cannot be read. Reads what parameterText writes and the usual short forms: a plain decimal number with or
    without the unit, unit prefixes ("8 k", "8.5 kHz"), the other unit of time ("1500 ms" for seconds), "Off"
    where the display shows Off, "-inf" for a level, choice names (whole or their first word) and whole indexes,
    and On/Off for a switch. Any thread, no state. */
std::optional<double> valueOfText (Param p, const juce::String& text);

/** Normalised 0..1 to plain value for the float parameters; a non-finite result becomes the default. */
double fromNormalised (Param p, double normalised);

/** Plain value to normalised 0..1 for the float parameters; a non-finite value counts as the default. */
double toNormalised (Param p, double plain);

/** Plain value clamped to the row's range; a non-finite value becomes the default. */
double snapToRange (Param p, double plain);

} // namespace tesk
