#pragma once

#include "engine/Params.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace render
{

/** One --set, read into a plain value in the parameter's own units. */
struct ParameterSetting
{
    tesk::Param param = tesk::Param::type;
    double value = 0;
    juce::String warning; ///< non-empty when the value was clamped into the range
};

/** Reads "ID=VALUE"; on failure returns nothing and fills error with one line. */
std::optional<ParameterSetting> parseParameterSetting (const juce::String& text, juce::String& error);

/** Finds a parameter by its id (exact). */
std::optional<tesk::Param> findParam (const juce::String& id);

/** The two values a switch takes, as --set reads them: "on or off", or its two numbers ("32 or 64"). */
juce::String switchValuesText (tesk::Param p);

/** The ids of all parameters, in table order. */
juce::StringArray paramIds();

} // namespace render
