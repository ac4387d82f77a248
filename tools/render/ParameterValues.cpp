/*
 * Turns the text ID=VALUE into a parameter and a number within that parameter's range.
 * parseParameterSetting finds the parameter, has the plugin's own text reader convert the value,
 * then clamps it; the other functions mostly word the messages. Malformed text, an unknown id or
 * an unreadable value is an error and gives no setting, while a value out of range is kept at the
 * nearest limit with a warning.
 */
#include "tools/render/ParameterValues.h"

#include "plugin/ParameterText.h"
#include "tools/render/CloseMatches.h"
#include "tools/render/Paths.h"

#include <cmath>

using tesk::Param;

namespace render
{

namespace
{
bool isChoice (Param p) { return tesk::paramInfo (p).kind == tesk::Kind::choice; }

/** Why a choice's text was refused: a fraction for an index, or a name that is none of the choices. */
juce::String choiceError (Param p, const juce::String& text)
{
    const auto& info = tesk::paramInfo (p);
    juce::StringArray names;
    for (int k = 0; k <= static_cast<int> (info.max); ++k)
        names.add (tesk::parameterText (p, k));
    const auto s = text.trim();
    const auto choices = " (choices: " + names.joinIntoString (", ") + ")";
    // Text made of digits, signs and dots was meant as an index, such as 1.5, so similar names
    // would be no help. Empty text takes the other message.
    if (s.isNotEmpty() && s.containsOnly ("+-.0123456789"))
        return juce::String (info.id) + " takes a choice by name or by whole index, not " + quoted (s) + choices;
    return "unknown " + juce::String (info.id) + " " + quoted (s) + didYouMean (s, names) + choices;
}

juce::String expectedText (Param p)
{
    const auto& info = tesk::paramInfo (p);
    if (info.kind == tesk::Kind::toggle)
        return switchValuesText (p);
    const juce::String unit = info.unit;
    return unit.isEmpty() ? "a number" : "a number in " + unit;
}

/** Clamps v into the range; the warning says so when it had to. */
double clampToRange (Param p, double v, juce::String& warning)
{
    // A value within the range comes back from jlimit unchanged, so the exact comparison is
    // enough, and warning is left untouched. With a range of 0 to 10, 12 becomes 10 and is
    // reported.
    const auto& info = tesk::paramInfo (p);
    const double clamped = juce::jlimit (info.min, info.max, v);
    if (clamped != v)
        warning = juce::String (info.id) + " " + juce::String (v) + " is outside " + juce::String (info.min) + " to "
                  + juce::String (info.max) + (juce::String (info.unit).isEmpty() ? "" : " " + juce::String (info.unit))
                  + "; using " + tesk::parameterText (p, clamped);
    return clamped;
}
} // namespace

// Toggles with limits other than 0 and 1 are named by their two numbers: a range of 1 to 2 gives
// "1 or 2".
juce::String switchValuesText (Param p)
{
    const auto& info = tesk::paramInfo (p);
    if (info.min == 0.0 && info.max == 1.0)
        return "on or off";
    return juce::String (std::lround (info.min)) + " or " + juce::String (std::lround (info.max));
}

// Ids must match exactly, including case. The casts rely on the parameters being numbered from 0
// to numParams - 1.
std::optional<Param> findParam (const juce::String& id)
{
    for (int i = 0; i < tesk::numParams; ++i)
        if (id == tesk::paramInfo (static_cast<Param> (i)).id)
            return static_cast<Param> (i);
    return std::nullopt;
}

juce::StringArray paramIds()
{
    juce::StringArray ids;
    for (int i = 0; i < tesk::numParams; ++i)
        ids.add (tesk::paramInfo (static_cast<Param> (i)).id);
    return ids;
}

std::optional<ParameterSetting> parseParameterSetting (const juce::String& text, juce::String& error)
{
    if (! text.containsChar ('='))
    {
        error = "--set expects ID=VALUE, got " + quoted (text);
        return std::nullopt;
    }
    // Split at the first equals sign, so later ones belong to the value. Only the id is trimmed
    // here; the value goes on with its spaces.
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false);

    const auto param = findParam (id);
    if (! param)
    {
        error = "unknown parameter id " + quoted (id) + didYouMean (id, paramIds()) + " (see --list-params)";
        return std::nullopt;
    }

    const auto value = tesk::valueOfText (*param, valueText);
    if (! value)
    {
        error = isChoice (*param)
                    ? choiceError (*param, valueText)
                    : "bad value for " + id + ": " + quoted (valueText) + " (expected " + expectedText (*param) + ")";
        return std::nullopt;
    }

    ParameterSetting setting;
    setting.param = *param;
    setting.value = clampToRange (*param, *value, setting.warning);
    return setting;
}

} // namespace render
