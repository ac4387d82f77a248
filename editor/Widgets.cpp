/*
 * Builds and paints the editor's small controls with JUCE. A knob wires its slider to a host
 * parameter through an attachment, so value changes pass between the two without code here. It
 * also listens to the slider's mouse presses to choose the drag sensitivity before each drag. The
 * card and the logo only paint: they keep no state between calls and take their colours from the
 * shared palette.
 */
#include "editor/Widgets.h"

#include "editor/TeskLookAndFeel.h"

#include <algorithm>

namespace tui
{

namespace
{
constexpr int captionHeight = 18;
constexpr int gapBelowValue = 6; // keeps the value text clear of the caption of a knob underneath
} // namespace

Knob::Knob (juce::RangedAudioParameter& parameter, const juce::String& labelText, bool isBig)
    : label (labelText), big (isBig)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 96, 18);
    // The angles run clockwise from twelve o'clock, so the sweep is 1.5 pi (270 degrees) with the
    // gap at the bottom; true stops a drag at either end instead of wrapping round.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    slider.setMouseDragSensitivity (coarseDrag());
    // Ctrl is the fine drag here, not the framework's switch to velocity dragging.
    slider.setVelocityModeParameters (1.0, 1, 0.0, false);
    // Presses land on the slider, not on this parent, so listening is what brings them to
    // mouseDown(); false leaves out the slider's children, such as the value box.
    slider.addMouseListener (this, false);
    // Tab moves from knob to knob (never into a value's text box) and the arrow keys turn the focused one.
    slider.setWantsKeyboardFocus (true);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (slider);

    // The attachment refers to both slider and parameter: it is declared after the slider so that
    // it is destroyed first, and the parameter must outlive the knob.
    attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, slider);
    slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()),
                                      juce::ModifierKeys::altModifier);
}

int Knob::coarseDrag() const { return big ? 320 : 230; }

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // The slider has taken the press already; the drag that follows reads the sensitivity.
    const bool fine = e.mods.isShiftDown() || e.mods.isCtrlDown();
    // Set on every press, so a fine drag never carries over to the next one. A small knob goes
    // from 230 to 1840 pixels for the full range.
    slider.setMouseDragSensitivity (fine ? coarseDrag() * fineDragFactor : coarseDrag());
}

void Knob::resized()
{
    // At a height of 100 the slider gets 76; the floor of 0 keeps a very small knob from a
    // negative height.
    slider.setBounds (0, captionHeight, getWidth(), std::max (getHeight() - captionHeight - gapBelowValue, 0));
}

void Knob::paint (juce::Graphics& g)
{
    g.setColour (Colours::dust);
    g.setFont (LookAndFeel::font (big ? 14.0f : 12.5f, 500));
    g.drawText (label, 0, 0, getWidth(), std::min (getHeight(), captionHeight), juce::Justification::centred, true);
}

Card::Card (const juce::String& titleText) : title (titleText) { setInterceptsMouseClicks (false, false); }

void Card::paint (juce::Graphics& g)
{
    // Half a pixel in, the 1 px outline lies wholly inside the bounds and is not clipped.
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (Colours::ash);
    g.fillRoundedRectangle (r, 14.0f);
    g.setColour (Colours::line);
    g.drawRoundedRectangle (r, 14.0f, 1.0f);

    g.setColour (Colours::ink);
    g.setFont (LookAndFeel::font (15, 600));
    g.drawText (title, 16, 10, getWidth() - 32, 22, juce::Justification::centredLeft, true);
}

namespace logo
{
const std::array<Bar, 7>& bars()
{
    // Bars step 6.75 across, and the V spans 14 to 50 down the 64 grid, leaving equal margins.
    static const std::array<Bar, 7> all { { { 9.35f, 14.0f, Colours::flare },
                                            { 16.1f, 20.5f, Colours::flare },
                                            { 22.85f, 27.0f, Colours::flare },
                                            { 29.6f, 33.5f, Colours::ember },
                                            { 36.35f, 27.0f, Colours::flare },
                                            { 43.1f, 20.5f, Colours::flare },
                                            { 49.85f, 14.0f, Colours::flare } } };
    return all;
}

juce::Colour tileColour() { return Colours::coal; }
} // namespace logo

void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The shorter side sets the scale: a 128 x 64 area gives 1, with the tile starting 32 in from
    // the left.
    const float s = std::min (area.getWidth(), area.getHeight()) / logo::grid;
    const auto o = area.getCentre() - juce::Point<float> (logo::grid / 2 * s, logo::grid / 2 * s);

    g.setColour (logo::tileColour());
    g.fillRoundedRectangle (o.x, o.y, logo::grid * s, logo::grid * s, logo::tileCorner * s);

    for (const auto& bar : logo::bars())
    {
        g.setColour (bar.colour);
        g.fillRoundedRectangle (o.x + bar.x * s, o.y + bar.y * s, logo::barWidth * s, logo::barHeight * s,
                                logo::barCorner * s);
    }
}

} // namespace tui
