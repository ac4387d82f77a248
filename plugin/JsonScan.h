#pragma once

// Reading one value from a small JSON text from outside (the update reply)
// without the framework's parser, which recurses once per nesting level and
// reads past the end of some numbers.

#include <juce_core/juce_core.h>

#include <optional>

namespace tesk
{

/** The string value of key in the JSON object that is the whole of json (the
    last when the key repeats; "" when it is missing or not a string, and
    escapes are kept as written), or nothing when json is not valid JSON or
    nests deeper than maxDepth. Numbers are checked, never converted. */
std::optional<juce::String> topLevelString (const juce::String& json, const char* key, int maxDepth);

} // namespace tesk
