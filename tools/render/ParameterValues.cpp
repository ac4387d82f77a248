#include "tools/render/ParameterValues.h"

#include "plugin/ParameterText.h"
#include "tools/render/CloseMatches.h"
#include "tools/render/CommandLine.h"
#include "tools/render/Paths.h"

#include <cmath>

using tesk::Param;

namespace render
{

namespace
{
bool isChoice (Param p) { return p == Param::type || p == Param::quality; }
bool isSwitch (Param p) { return p == Param::dryOn || p == Param::wetOn; }
bool isLevel (Param p) { return p == Param::dryDb || p == Param::wetDb; }

/** A number, optionally followed by the parameter's unit ("20ms", "8 kHz", "-6 dB"). */
std::optional<double> numberWithUnit (Param p, const juce::String& text)
{
    const juce::String unit = tesk::paramInfo (p).unit;
    auto s = text.trim();

    if (isLevel (p) && s.endsWithIgnoreCase ("db"))
        s = s.dropLastCharacters (2).trim();
    if (isLevel (p) && (s.equalsIgnoreCase ("-inf") || s.equalsIgnoreCase ("off")))
        return -100.0;

    double scale = 1;
    if (unit == "Hz" && s.endsWithIgnoreCase ("khz"))
    {
        s = s.dropLastCharacters (3);
        scale = 1000;
    }
    else if (unit == "deg" && s.endsWith (juce::String::charToString (0x00b0)))
        s = s.dropLastCharacters (1);
    else if (unit.isNotEmpty() && ! isLevel (p) && s.endsWithIgnoreCase (unit))
        s = s.dropLastCharacters (unit.length());

    const auto v = parseNumber (s);
    if (! v)
        return std::nullopt;
    return *v * scale;
}

/** A choice by its name (whole text or first word, any case) or by its index. */
std::optional<double> choiceValue (Param p, const juce::String& text, juce::String& error)
{
    const int count = static_cast<int> (tesk::paramInfo (p).max) + 1;
    juce::StringArray names;
    for (int k = 0; k < count; ++k)
    {
        const auto name = tesk::parameterText (p, k);
        names.add (name);
        if (text.trim().equalsIgnoreCase (name)
            || text.trim().equalsIgnoreCase (name.upToFirstOccurrenceOf (" ", false, false)))
            return k;
    }
    if (auto v = parseNumber (text))
    {
        if (*v == std::floor (*v))
            return *v;
        error = juce::String (tesk::paramInfo (p).id) + " takes a choice by name or by whole index, not "
                + quoted (text.trim()) + " (choices: " + names.joinIntoString (", ") + ")";
        return std::nullopt;
    }

    error = "unknown " + juce::String (tesk::paramInfo (p).id) + " " + quoted (text.trim())
            + didYouMean (text.trim(), names) + " (choices: " + names.joinIntoString (", ") + ")";
    return std::nullopt;
}

std::optional<double> switchValue (const juce::String& text)
{
    const auto s = text.trim().toLowerCase();
    if (s == "on" || s == "true" || s == "yes" || s == "1")
        return 1.0;
    if (s == "off" || s == "false" || s == "no" || s == "0")
        return 0.0;
    return std::nullopt;
}

std::optional<double> precisionValue (const juce::String& text)
{
    const auto s = text.trim().toLowerCase();
    if (s == "32" || s == "32-bit" || s == "32bit")
        return 32.0;
    if (s == "64" || s == "64-bit" || s == "64bit")
        return 64.0;
    return std::nullopt;
}

juce::String expectedText (Param p)
{
    const auto& info = tesk::paramInfo (p);
    if (p == Param::precision)
        return "32 or 64";
    if (isSwitch (p))
        return "on or off";
    const juce::String unit = info.unit;
    return unit.isEmpty() ? "a number" : "a number in " + unit;
}

/** Clamps v into the range; the warning says so when it had to. */
double clampToRange (Param p, double v, juce::String& warning)
{
    const auto& info = tesk::paramInfo (p);
    const double clamped = juce::jlimit (info.min, info.max, v);
    if (clamped != v)
        warning = juce::String (info.id) + " " + juce::String (v) + " is outside " + juce::String (info.min) + " to "
                  + juce::String (info.max) + (juce::String (info.unit).isEmpty() ? "" : " " + juce::String (info.unit))
                  + "; using " + tesk::parameterText (p, clamped);
    return clamped;
}
} // namespace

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
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false);

    const auto param = findParam (id);
    if (! param)
    {
        error = "unknown parameter id " + quoted (id) + didYouMean (id, paramIds()) + " (see --list-params)";
        return std::nullopt;
    }

    std::optional<double> value;
    if (isChoice (*param))
    {
        value = choiceValue (*param, valueText, error);
        if (! value)
            return std::nullopt;
    }
    else if (*param == Param::precision)
        value = precisionValue (valueText);
    else if (isSwitch (*param))
        value = switchValue (valueText);
    else
        value = numberWithUnit (*param, valueText);

    if (! value)
    {
        error = "bad value for " + id + ": " + quoted (valueText) + " (expected " + expectedText (*param) + ")";
        return std::nullopt;
    }

    ParameterSetting setting;
    setting.param = *param;
    setting.value = clampToRange (*param, *value, setting.warning);
    return setting;
}

} // namespace render
