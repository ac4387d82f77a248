/*
 * Trims the name, then tests it in turn for being empty, too long, holding forbidden characters,
 * starting with a dot or matching a factory preset, and returns the sentence for the first test
 * that fails.
 */
#include "plugin/PresetName.h"

namespace tesk::presetname
{

namespace
{
juce::String forbiddenIn (const juce::String& name)
{
    juce::String found;
    // Printable offenders are listed once: "a/b:c/d" gives "/ : ". A control character is shown as
    // a question mark.
    for (auto c : name)
        if ((c < 32 || juce::String (forbiddenCharacters).containsChar (c)) && ! found.containsChar (c))
            found << (c < 32 ? juce::juce_wchar ('?') : c) << ' ';
    return found;
}
} // namespace

juce::String problemWith (const juce::String& name, const juce::StringArray& factoryNames)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return "Type a name for the preset.";
    // Counted after trimming; exactly maxLength characters pass.
    if (trimmed.length() > maxLength)
        return "A preset name has at most " + juce::String (maxLength) + " characters (this one has "
               + juce::String (trimmed.length()) + ").";
    if (const auto found = forbiddenIn (trimmed); found.isNotEmpty())
        return "A preset name cannot contain " + found.trimEnd() + ", as its file name could not.";
    if (trimmed.startsWithChar ('.'))
        return "A preset name cannot start with a dot.";
    for (const auto& factory : factoryNames)
        if (factory.equalsIgnoreCase (trimmed))
            return "\"" + factory + "\" is a factory preset: choose another name.";
    return {};
}

} // namespace tesk::presetname
