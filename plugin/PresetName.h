#pragma once

// What a user preset may be called: a name that is its own file name, short
// enough for the header and the menu, and no factory preset's.

#include <juce_core/juce_core.h>

namespace tesk::presetname
{

/** Most characters in a user preset's name. */
constexpr int maxLength = 32;

/** Characters a preset's file name cannot carry. */
constexpr const char* forbiddenCharacters = "\"#@,;:<>*^|?\\/";

/** One sentence on why name (trimmed) cannot be saved as a user preset; empty when it can.
    factoryNames are compared ignoring case, as two names differing only so are easily mistaken. */
juce::String problemWith (const juce::String& name, const juce::StringArray& factoryNames);

} // namespace tesk::presetname
