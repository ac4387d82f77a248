/*
 * Shows two peak levels as bars that jump up at once and fall back gradually. On each tick the
 * timer takes the peaks gathered since the last one, updates the displayed levels and repaints;
 * paint() only reads those levels.
 */
#include "editor/LevelMeter.h"

#include "editor/TeskLookAndFeel.h"
#include "editor/ViewDrawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tui
{

//==============================================================================
namespace meter
{

// Without new peaks, each tick lowers the level by about 1.4 dB, roughly 43 dB per second at 33
// ms.
float nextLevel (float level, float peak) { return std::max (level * releasePerTick, peak); }

float fillFraction (float level)
{
    // Zero is kept away from log10. Full scale, 1.0, gives 60 / 66, about 0.91 of the bar, and 0.1
    // gives 40 / 66.
    const auto m = level > 0 ? std::max (20.0f * std::log10 (level), -60.0f) + 60.0f : 0.0f;
    return clamp01 (m / 66.0f);
}

juce::Colour topColour (float level) { return level >= 1.0f ? juce::Colours::red : Colours::ember; }

} // namespace meter

LevelMeter::LevelMeter (std::atomic<float>* peaks, const juce::String& caption) : source (peaks), label (caption)
{
    startTimer (33);
}

void LevelMeter::timerCallback()
{
    // Reading and resetting in one atomic step loses no peak written in between. Since this
    // empties the pair, two meters cannot share one.
    levelLeft = meter::nextLevel (levelLeft, source[0].exchange (0.0f));
    levelRight = meter::nextLevel (levelRight, source[1].exchange (0.0f));
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto lh = std::min (h, 16.0f);
    const auto bh = h - lh;

    g.setColour (Colours::dust);
    g.setFont (LookAndFeel::font (LookAndFeel::smallestText, 500));
    g.drawText (label, juce::Rectangle<float> (0, bh, w, lh), juce::Justification::centred, true);

    const auto bw = (w - 4.0f) * 0.5f;
    const std::pair<float, float> bars[] = { { 0.0f, levelLeft }, { 4.0f + bw, levelRight } };
    for (const auto& [x, v] : bars)
    {
        g.setColour (Colours::well);
        g.fillRoundedRectangle (x, 0, bw, bh, 3.0f);
        const auto fh = meter::fillFraction (v) * bh;
        g.setGradientFill (juce::ColourGradient (Colours::flareDeep, 0, bh, meter::topColour (v), 0, 0, false));
        g.fillRoundedRectangle (x, bh - fh, bw, fh, 3.0f);
    }
}

} // namespace tui
