#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tui
{

/** The editor's palette: a dark, warm background with an orange accent. */
namespace Colours
{
const juce::Colour coal { 0xff15120f };
const juce::Colour ash { 0xff221e1a };
const juce::Colour line { 0xff322c26 };
const juce::Colour dust { 0xff9a9188 };
const juce::Colour ink { 0xffffffff };
const juce::Colour flare { 0xffff5f1f };
const juce::Colour flareDeep { 0xffd9480f };
const juce::Colour ember { 0xffffb347 };
const juce::Colour well { 0xff100e0b };
} // namespace Colours

/** Where the parts of a rotary knob face go inside the knob's bounds. */
struct RotaryGeometry
{
    juce::Rectangle<float> square; // the knob face, centred in the bounds
    juce::Point<float> centre;
    float thickness = 0; // width of the track and value arc
    float arcRadius = 0;
    float discRadius = 0; // the recessed centre disc
    float valueAngle = 0; // end of the value arc, where the pointer sits
    juce::Point<float> pointer; // centre of the pointer dot
    float pointerRadius = 0;

    /** The geometry for a slider drawn into (x, y, width, height). */
    static RotaryGeometry of (juce::Rectangle<float> bounds, float sliderPos, float startAngle, float endAngle);
};

/** Face colour of a text button: lit when toggled on, brightened when hovered, then darkened when pressed. */
juce::Colour textButtonFace (bool on, bool highlighted, bool down);

/** Face colour of a pill toggle: the highlight only brightens the off face. */
juce::Colour toggleFace (bool on, bool highlighted);

/** The editor's look and feel: the palette, one embedded typeface for all text,
    and custom knobs, combo boxes, buttons, toggles and popup menus.

    While any instance exists, the newest one is also the framework's default
    look and feel: fonts that are not built straight from the embedded typeface
    (bold ones, the framework's own sans-serif ones in menus and dialogs) are
    resolved through the default look and feel, and would otherwise come out in
    a system font. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    /** The embedded "Bricolage Grotesque ExtraBold" typeface, created on first use and shared. */
    static juce::Typeface::Ptr typeface();

    /** A font of the embedded typeface; weights above 599 carry the bold flag. */
    static juce::Font font (float height, int weight);

    /** Draws slider grey (its arc and its value) while the signal path it sets is switched off. */
    static void showPathOff (juce::Slider& slider, bool off);

    /** True while slider is drawn as the control of a path that is off. */
    static bool isPathOff (const juce::Slider& slider);

    /** The smallest text height at the 100 % size: 9 px at the smallest window. */
    static constexpr float smallestText = 12.0f;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawAsHighlighted, bool shouldDrawAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawAsHighlighted,
                           bool shouldDrawAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    /** One line, squeezed a little and then cut with an ellipsis: a long preset name never wraps. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawAsHighlighted,
                         bool shouldDrawAsDown) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    void setPaletteColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

/** The look of the header's small buttons (A/B, copy, undo, redo): a smaller caption. */
class SmallButtonLookAndFeel : public LookAndFeel
{
public:
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};

} // namespace tui
