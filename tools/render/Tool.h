#pragma once

#include <juce_core/juce_core.h>

namespace render
{

/** Exit status of a run. */
enum ExitCode
{
    exitOk = 0,
    exitFailed = 1,
    exitUsage = 2
};

/** Runs teskreverb-render on the arguments (without the program name).
    Needs an initialised message manager; reports on stdout and stderr. */
int runTool (const juce::StringArray& args);

} // namespace render
