#pragma once

#include "engine/Params.h"

#include <juce_core/juce_core.h>

namespace tesk
{

/** Display text of plain value x of parameter p (any thread, no state). */
juce::String parameterText (Param p, double x);

/** Normalised 0..1 to plain value for the float parameters; a non-finite result becomes the default. */
double fromNormalised (Param p, double normalised);

/** Plain value to normalised 0..1 for the float parameters; a non-finite value counts as the default. */
double toNormalised (Param p, double plain);

/** Plain value clamped to the row's range; a non-finite value becomes the default. */
double snapToRange (Param p, double plain);

} // namespace tesk
