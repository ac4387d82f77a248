#pragma once

#include <juce_core/juce_core.h>

namespace render
{

/** Levenshtein distance between two texts, ignoring letter case. */
int editDistance (const juce::String& a, const juce::String& b);

/** Up to three candidates close to query: by edit distance, else containing it. */
juce::StringArray closeMatches (const juce::String& query, const juce::StringArray& candidates);

/** "; did you mean "X"?" (or "X" or "Y") for the close matches of query, or empty. */
juce::String didYouMean (const juce::String& query, const juce::StringArray& candidates);

} // namespace render
