#pragma once

// The app's icon for the desktop menu, drawn from the editor's logo.

#include <juce_graphics/juce_graphics.h>

namespace icon
{

/** The logo as a scalable SVG document on its 64 x 64 design grid. */
juce::String logoSvg();

/** The logo painted by the editor's own drawing code into a square image of size x size pixels. */
juce::Image logoImage (int size);

} // namespace icon
