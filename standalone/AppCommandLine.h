#pragma once

// What the app does before the framework starts its window: --help and
// --version need no display, and without one the framework would crash.

#include <juce_core/juce_core.h>

#include <optional>

namespace tesk
{

/** Answers --help (-h) and --version, or says in one line that there is no
    display to open the window on; returns the exit status then, and nothing
    when the app should start. */
std::optional<int> answerBeforeStart (const juce::StringArray& args);

/** The --help text. */
juce::String appUsageText();

/** True when an X display can be opened (DISPLAY set and its server reachable). */
bool displayAvailable();

} // namespace tesk
