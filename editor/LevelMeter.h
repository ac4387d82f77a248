#pragma once

// The level meter: a pair of peak bars with a caption.

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace tui
{

/** The pure ballistics and scale of the level meter. */
namespace meter
{
constexpr float releasePerTick = 0.85f;

/** The level after one tick: instant attack to peak, else release by 0.85. */
float nextLevel (float level, float peak);

/** Filled fraction of the bar: -60 dBFS at the bottom, +6 dBFS at the top. */
float fillFraction (float level);

/** Colour of the bar's top: red from 0 dBFS up, else ember. */
juce::Colour topColour (float level);
} // namespace meter

/** A two-bar peak meter with a caption, fed by the processor's peak pair. */
class LevelMeter : public juce::Component, public juce::Timer
{
public:
    LevelMeter (std::atomic<float>* peaks, const juce::String& caption);

    /** Takes and resets both peaks and applies the release (message thread, 33 ms). */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;

    /** Displayed linear level of channel 0 (left) or 1 (right). */
    float level (int channel) const { return channel == 0 ? levelLeft : levelRight; }

private:
    std::atomic<float>* source;
    float levelLeft = 0, levelRight = 0;
    juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace tui
