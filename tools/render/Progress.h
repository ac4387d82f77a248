#pragma once

#include <juce_core/juce_core.h>

namespace render
{

/** A one-line progress bar on stderr for renders that take a while. It draws
    only when enabled (stderr is a terminal and not --quiet) and only once the
    work has run for a quarter of a second, at most ten times a second. */
class ProgressBar
{
public:
    ProgressBar (bool enabled, juce::String label);
    ~ProgressBar();

    /** Shows fraction (0..1) of the work as done. */
    void update (double fraction);

    /** Removes the bar from the terminal line. */
    void finish();

    /** True when stderr is a terminal. */
    static bool stderrIsTerminal();

private:
    bool enabled;
    juce::String label;
    double startMs;
    double lastDrawMs = 0;
    bool drawn = false;
};

} // namespace render
