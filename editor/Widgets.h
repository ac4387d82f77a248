#pragma once

// The editor's small building blocks: the captioned parameter knob, the
// titled card behind a group of controls, and the logo mark.

#include "engine/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace tui
{

/** A captioned rotary control bound to one host parameter. */
class Knob : public juce::Component
{
public:
    /** A knob for parameter param; big selects the larger caption and finer dragging. */
    Knob (juce::RangedAudioParameter& parameter, const juce::String& labelText, bool big);

    void resized() override;
    void paint (juce::Graphics&) override;
    /** A press with Shift or Ctrl makes the drag that follows fine. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** How many times finer a Shift or Ctrl drag is. */
    static constexpr int fineDragFactor = 8;

    /** Pixels of drag for the whole range, without a modifier. */
    int coarseDrag() const;

    juce::Slider slider;
    juce::String label;
    bool big = false;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

/** The rounded, titled panel drawn behind a group of controls; it never takes mouse input. */
class Card : public juce::Component
{
public:
    explicit Card (const juce::String& title);

    void paint (juce::Graphics&) override;

    juce::String title;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Card)
};

/** The logo's shape on its 64 x 64 design grid: a dark rounded tile and a V of seven rounded bars. */
namespace logo
{
constexpr float grid = 64.0f;
constexpr float tileCorner = 14.0f;
constexpr float barWidth = 4.8f;
constexpr float barHeight = 16.5f;
constexpr float barCorner = 2.4f;

/** One bar: its top-left corner on the design grid and its colour. */
struct Bar
{
    float x, y;
    juce::Colour colour;
};

/** The seven bars from left to right; the lowest, middle one carries the second accent colour. */
const std::array<Bar, 7>& bars();

/** The tile's colour. */
juce::Colour tileColour();
} // namespace logo

/** Paints the logo: a V of seven bars on a dark rounded square, scaled and centred into area. */
void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> area);

} // namespace tui
