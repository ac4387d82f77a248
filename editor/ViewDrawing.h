#pragma once

// What the editor's views draw alike: the rounded panel they sit on, the
// vertical lines of their grids and the decay times they print.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace tui
{

/** x limited to [0, 1]. */
template <typename T> T clamp01 (T x) { return std::clamp (x, T (0), T (1)); }

/** A decay time as the views show it: "1.80 s", "12.5 s". */
juce::String decayText (double seconds);

/** Fills c with the views' rounded, outlined panel. */
void fillPanel (juce::Graphics& g, juce::Component& c);

/** One vertical grid line at x from top to bottom. */
void drawGridLine (juce::Graphics& g, int x, float top, float bottom);

} // namespace tui
