/*
 * Paints the rounded panel and translucent vertical grid lines, and passes decay times to the
 * parameter formatter; both painters leave their own colour set.
 */
#include "editor/ViewDrawing.h"

#include "editor/TeskLookAndFeel.h"
#include "engine/Params.h"
#include "plugin/ParameterText.h"

namespace tui
{

juce::String decayText (double seconds) { return tesk::parameterText (tesk::Param::decay, seconds); }

void fillPanel (juce::Graphics& g, juce::Component& c)
{
    g.setColour (Colours::well);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) c.getWidth(), (float) c.getHeight(), 12.0f);
    g.setColour (Colours::line);
    // Inset half a pixel so that the 1 px stroke lies wholly inside the bounds.
    g.drawRoundedRectangle (c.getLocalBounds().toFloat().reduced (0.5f), 12.0f, 1.0f);
}

void drawGridLine (juce::Graphics& g, int x, float top, float bottom)
{
    g.setColour (Colours::line.withAlpha ((juce::uint8) 0x99));
    g.drawVerticalLine (x, top, bottom);
}

} // namespace tui
