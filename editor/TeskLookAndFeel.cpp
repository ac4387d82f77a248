/*
 * Draws the editor's controls in one palette and one embedded typeface. Constructing a look and
 * feel fills in the colours, adds the instance to a shared list and makes it the framework's
 * default; destroying it hands that role back to the newest one left. JUCE then calls the draw
 * methods, which take their colours from small face functions and, for knobs, their measurements
 * from a geometry computed apart from the drawing. A knob's grey state is kept in the slider's own
 * properties, so the static setter and the draw method need no other shared state.
 */
#include "editor/TeskLookAndFeel.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tui
{

namespace
{
// Rounded ends reach half the stroke width past both ends of the path.
juce::PathStrokeType arcStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

/** Holds the embedded typeface until the framework shuts down. A plain static
    would outlive the framework's leak checks and be reported as leaked glyphs. */
class EmbeddedTypeface : private juce::DeletedAtShutdown
{
public:
    // Clears the singleton pointer, so that getInstance() cannot return the deleted object.
    ~EmbeddedTypeface() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor (
        BinaryData::BricolageGrotesqueExtraBold_ttf, (size_t) BinaryData::BricolageGrotesqueExtraBold_ttfSize);

    // With false, getInstance() may build the object again after it was deleted, for instance when
    // the framework is shut down and started again in the same process.
    JUCE_DECLARE_SINGLETON (EmbeddedTypeface, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypeface)

/** The live instances, newest last; the newest is the framework default. */
std::vector<LookAndFeel*>& liveInstances()
{
    // Built on the first call, so it exists by the time any constructor registers itself, whatever
    // the order of static initialisation.
    static std::vector<LookAndFeel*> instances;
    return instances;
}
} // namespace

// Works from the largest centred square inside the bounds, less a 3 px margin. Bounds of 86 x 100
// give a square of 80 at (3, 10), a thickness of 5.6, an arc radius of 34.4, a disc radius of
// 26.56 and a pointer dot of radius 2.8 about 18 px from the centre. The arc radius is that of the
// stroke's middle line, so its outer edge lies at 37.2, inside the square's half of 40.
RotaryGeometry RotaryGeometry::of (juce::Rectangle<float> bounds, float sliderPos, float startAngle, float endAngle)
{
    RotaryGeometry r;
    const auto b = bounds.reduced (3.0f);
    const float size = std::min (b.getWidth(), b.getHeight());
    r.square = { b.getX() + (b.getWidth() - size) / 2, b.getY() + (b.getHeight() - size) / 2, size, size };
    r.centre = r.square.getCentre();
    // The 3 px minimum takes over for squares under about 43 px, where 7 % would be too thin to
    // read.
    r.thickness = std::max (0.07f * size, 3.0f);
    // Radii are floored at 0 so a knob too small for its face draws nothing odd.
    r.arcRadius = std::max (size / 2 - r.thickness, 0.0f);
    r.discRadius = std::max (r.arcRadius - 1.4f * r.thickness, 0.0f);
    r.valueAngle = startAngle + sliderPos * (endAngle - startAngle);
    r.pointer = r.centre.getPointOnCircumference (0.68f * r.discRadius, r.valueAngle);
    r.pointerRadius = std::max (0.035f * size, 2.2f);
    return r;
}

// Hover and press add up: a pressed button under the mouse is first brightened, then darkened, so
// the order of the two steps affects the shade.
juce::Colour textButtonFace (bool on, bool highlighted, bool down)
{
    auto face = on ? Colours::flare : Colours::well;
    if (highlighted)
        face = face.brighter (0.06f);
    if (down)
        face = face.darker (0.12f);
    return face;
}

juce::Colour toggleFace (bool on, bool highlighted)
{
    if (on)
        return Colours::flare;
    return highlighted ? Colours::line.brighter (0.15f) : Colours::line;
}

// The typeface and colours are set before the instance becomes the default, so nothing is resolved
// through a half-prepared one. The typeface cache is cleared last, because faces cached under the
// previous default would otherwise go on being used.
LookAndFeel::LookAndFeel()
{
    setDefaultSansSerifTypeface (typeface());
    setPaletteColours();

    liveInstances().push_back (this);
    juce::LookAndFeel::setDefaultLookAndFeel (this);
    juce::Typeface::clearTypefaceCache();
}

// Leaves the list first, so that live.back() cannot be this object. With A made before B,
// destroying B makes A the default again, while destroying A first leaves B in place. When the
// list is empty, nullptr sends JUCE back to its built-in default instead of a dangling pointer.
LookAndFeel::~LookAndFeel()
{
    auto& live = liveInstances();
    live.erase (std::remove (live.begin(), live.end(), this), live.end());
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (live.empty() ? nullptr : live.back());
}

void LookAndFeel::setPaletteColours()
{
    const auto clear = juce::Colours::transparentBlack;
    setColour (juce::ResizableWindow::backgroundColourId, Colours::coal);
    setColour (juce::Label::textColourId, Colours::ink);
    setColour (juce::Slider::textBoxTextColourId, Colours::ink);
    setColour (juce::Slider::textBoxOutlineColourId, clear);
    setColour (juce::Slider::textBoxBackgroundColourId, clear);
    // The cast picks the overload that takes alpha as 0 to 255; the float one expects 0 to 1. 0x59
    // is 89 of 255, about 35 %.
    setColour (juce::Slider::textBoxHighlightColourId, Colours::flare.withAlpha ((juce::uint8) 0x59));
    setColour (juce::TextEditor::backgroundColourId, Colours::well);
    setColour (juce::TextEditor::textColourId, Colours::ink);
    setColour (juce::TextEditor::outlineColourId, Colours::line);
    setColour (juce::TextEditor::focusedOutlineColourId, Colours::flare);
    setColour (juce::ComboBox::backgroundColourId, Colours::well);
    setColour (juce::ComboBox::textColourId, Colours::ink);
    setColour (juce::ComboBox::outlineColourId, Colours::line);
    setColour (juce::PopupMenu::backgroundColourId, Colours::ash);
    setColour (juce::PopupMenu::textColourId, Colours::ink);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colours::flare.withAlpha ((juce::uint8) 0x38));
    setColour (juce::PopupMenu::highlightedTextColourId, Colours::ink);
    setColour (juce::PopupMenu::headerTextColourId, Colours::dust);
    setColour (juce::TextButton::buttonColourId, Colours::well);
    setColour (juce::TextButton::textColourOffId, Colours::ink);
    // Dark text, because the face behind it is the bright accent while the button is on.
    setColour (juce::TextButton::textColourOnId, Colours::coal);
    setColour (juce::AlertWindow::backgroundColourId, Colours::ash);
    setColour (juce::AlertWindow::textColourId, Colours::ink);
    setColour (juce::AlertWindow::outlineColourId, Colours::line);
    setColour (juce::TooltipWindow::backgroundColourId, Colours::ash);
    setColour (juce::TooltipWindow::textColourId, Colours::ink);
    setColour (juce::TooltipWindow::outlineColourId, Colours::dust);
}

juce::Typeface::Ptr LookAndFeel::typeface() { return EmbeddedTypeface::getInstance()->face; }

// The weight is only a threshold, not a scale: 400 and 500 give the same font, and 600 sets the
// bold flag. Setting that flag makes the font look its typeface up again, which ends in
// getTypefaceForFont() of the default look and feel.
juce::Font LookAndFeel::font (float height, int weight)
{
    juce::Font f (typeface());
    f.setHeight (height);
    if (weight > 599)
        f.setStyleFlags (f.getStyleFlags() | juce::Font::bold);
    return f;
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& f)
{
    // A bold font of the embedded face has lost its typeface and keeps only the
    // family name, so that name maps back to the embedded face as well.
    const auto name = f.getTypefaceName();
    // Catches both JUCE's placeholder name for the default sans-serif and the embedded face's real
    // name. A font of any other name is left to JUCE.
    if (name == juce::Font::getDefaultSansSerifFontName() || name == typeface()->getName())
        return typeface();
    return LookAndFeel_V4::getTypefaceForFont (f);
}

// The colour passed in is ignored, so a buttonColourId set on a single button does not change its
// face; only the on, hover and down states do.
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawAsHighlighted, bool shouldDrawAsDown)
{
    // Half a pixel inwards puts the middle of the 1 px outline on pixel centres, so it stays sharp
    // and is not clipped at the edge.
    const auto r = button.getLocalBounds().toFloat().reduced (0.5f);
    const bool on = button.getToggleState();

    g.setColour (textButtonFace (on, shouldDrawAsHighlighted, shouldDrawAsDown));
    g.fillRoundedRectangle (r, 10.0f);

    // On wins over hover: a lit button keeps its accent outline under the mouse.
    g.setColour (on ? Colours::flare : shouldDrawAsHighlighted ? Colours::dust : Colours::line);
    g.drawRoundedRectangle (r, 10.0f, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int) { return font (14, 500); }

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // A virtual call, so a subclass that overrides only the font changes both the caption's size
    // and the inset worked out from it below.
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    // Looked up through the button, so a colour set on one button still overrides the palette.
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId);
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The framework's indents, so that short labels on small buttons keep their room.
    const int corner = std::min (button.getHeight(), button.getWidth()) / 2;
    // On an 80 x 30 button with a 14 px font, corner is 15, the inset is min(8, 2 + 7) = 8 and
    // yInset is min(4, 9) = 4, which leaves 64 x 22 for the text. On small buttons the corner term
    // is the lower one and gives the caption more width.
    const int inset = std::min (juce::roundToInt (font.getHeight() * 0.6f), 2 + corner / 2);
    const int yInset = std::min (4, button.proportionOfHeight (0.3f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (inset, yInset),
                      juce::Justification::centred, 1, 0.7f);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawAsHighlighted, bool)
{
    const auto r = button.getLocalBounds().toFloat().reduced (1.0f);
    const bool on = button.getToggleState();

    g.setColour (toggleFace (on, shouldDrawAsHighlighted));
    g.fillRoundedRectangle (r, r.getHeight() / 2);
    if (! on) // an outline and bright text: off, but as clickable as on
    {
        g.setColour (shouldDrawAsHighlighted ? Colours::ink : Colours::dust);
        g.drawRoundedRectangle (r, r.getHeight() / 2, 1.0f);
    }

    // The lamp: filled while on, an empty ring while off.
    const float lamp = std::min (8.0f, r.getHeight() * 0.4f);
    // The lamp sits at the centre of the pill's left round end, half a height from the edge. It is
    // 8 px wide from a pill height of 20 and shrinks with lower ones.
    const auto lampArea =
        juce::Rectangle<float> (lamp, lamp).withCentre ({ r.getX() + r.getHeight() / 2, r.getCentreY() });
    g.setColour (on ? Colours::coal : Colours::dust);
    if (on)
        g.fillEllipse (lampArea);
    else
        g.drawEllipse (lampArea.reduced (0.5f), 1.2f);

    g.setColour (on ? Colours::coal : Colours::ink);
    g.setFont (font (12, 600));
    g.drawText (button.getButtonText(), r.withTrimmedLeft (lamp + 4), juce::Justification::centred, true);
}

// The early return makes repeated calls cheap: colours are set and a repaint is asked for only
// when the state changes. A slider without the property counts as not off, so a first call with
// false does nothing.
void LookAndFeel::showPathOff (juce::Slider& slider, bool off)
{
    if (isPathOff (slider) == off)
        return;
    slider.getProperties().set ("pathOff", off);
    // The value text greys with the arc.
    for (auto* child : slider.getChildren())
        if (auto* text = dynamic_cast<juce::Label*> (child))
            text->setColour (juce::Label::textColourId, off ? Colours::dust : Colours::ink);
    slider.repaint();
}

// A property that was not set yields an empty var, which converts to false.
bool LookAndFeel::isPathOff (const juce::Slider& slider) { return slider.getProperties()["pathOff"]; }

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (Colours::ash);
    g.setColour (Colours::line);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont() { return font (15, 400); }

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto r = juce::Rectangle<float> (0, 0, (float) width, (float) height).reduced (0.5f);
    g.setColour (Colours::well);
    g.fillRoundedRectangle (r, 10.0f);
    // With false, the mouse over a child does not count as over the box, which is why
    // positionComboBoxText() has to make the label let the mouse through.
    g.setColour (box.isMouseOver (false) ? Colours::dust : Colours::line);
    g.drawRoundedRectangle (r, 10.0f, 1.0f);

    const float w = (float) width, midY = (float) height / 2;
    juce::Path arrow;
    // A small V in the right margin: in a box of 100 x 30 it runs from (80, 13) down to (84, 17)
    // and up to (88, 13).
    arrow.startNewSubPath (w - 20, midY - 2);
    arrow.lineTo (w - 16, midY + 2);
    arrow.lineTo (w - 12, midY - 2);
    g.setColour (Colours::dust);
    g.strokePath (arrow, arcStroke (1.6f));
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&) { return font (14, 500); }

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text ends at width - 22, just short of the arrow, which starts at width - 20. Change
    // these numbers together with those in drawComboBox().
    label.setBounds (12, 1, box.getWidth() - 34, box.getHeight() - 2);
    label.setFont (font (14, 500));

    // A label that took the mouse would hide it from the box, and the hover
    // outline would go out over the text.
    // (An editable box's label takes the mouse to be typed in.)
    label.setInterceptsMouseClicks (box.isTextEditable(), box.isTextEditable());
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // At sliderPos 0 the value angle equals the start angle exactly, with no rounding, so the
    // comparison further down can test for it directly.
    const auto k = RotaryGeometry::of ({ (float) x, (float) y, (float) width, (float) height }, sliderPos,
                                       rotaryStartAngle, rotaryEndAngle);

    juce::Path track;
    track.addCentredArc (k.centre.x, k.centre.y, k.arcRadius, k.arcRadius, 0, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (Colours::line);
    g.strokePath (track, arcStroke (k.thickness));

    // A zero-length arc would still leave a round cap behind: at the start there is no value arc at all.
    if (k.valueAngle != rotaryStartAngle)
    {
        juce::Path value;
        value.addCentredArc (k.centre.x, k.centre.y, k.arcRadius, k.arcRadius, 0, rotaryStartAngle, k.valueAngle, true);
        // The gradient spans the knob's whole square rather than the arc's length, so a given spot
        // on the arc keeps its colour as the value grows.
        if (slider.isEnabled() && ! isPathOff (slider))
            g.setGradientFill (
                { Colours::flareDeep, k.square.getBottomLeft(), Colours::ember, k.square.getTopRight(), false });
        else
            g.setColour (Colours::dust);
        g.strokePath (value, arcStroke (k.thickness));
    }

    // The disc is painted after the arcs and before the pointer, which has to lie on top of it.
    const auto disc = juce::Rectangle<float> (2 * k.discRadius, 2 * k.discRadius).withCentre (k.centre);
    g.setColour (Colours::well);
    g.fillEllipse (disc);
    g.setColour (Colours::line);
    g.drawEllipse (disc, 1.2f);

    g.setColour (Colours::ink);
    g.fillEllipse (juce::Rectangle<float> (2 * k.pointerRadius, 2 * k.pointerRadius).withCentre (k.pointer));
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label and only its looks are changed here, so how the slider uses
    // it stays JUCE's affair.
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (font (13, 500));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    return label;
}

} // namespace tui

namespace tui
{
namespace
{
// Shared by the measuring and the drawing of a tooltip: with different heights the text would no
// longer fit its box.
constexpr float tooltipHeight = 13.0f;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    // The extra 20 px are the 10 px that drawTooltip() trims off either side; rounding up keeps
    // the last letter from being cut.
    const int w = (int) std::ceil (font (tooltipHeight, 500).getStringWidthFloat (tipText)) + 20, h = 26;
    // The tip opens towards the middle of the area. In an area from 0 to 1000, a tip 120 wide goes
    // to x = 316 for a mouse at 300, and to 668 for one at 800.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 16;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 8) : screenPos.y + 18;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto r = juce::Rectangle<float> (0, 0, (float) width, (float) height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.setFont (font (tooltipHeight, 500));
    g.drawText (text, r.reduced (10, 0), juce::Justification::centredLeft, true);
}

void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    g.setColour (isMouseOver || isMouseDragging ? Colours::ember : Colours::dust);
    const float size = (float) juce::jmin (w, h);
    // Gives three diagonals, at 0.3, 0.6 and 0.9 of the size. In a 20 x 20 corner the shortest
    // runs from (14, 18) to (18, 14).
    for (float i = 0.3f; i < 1.0f; i += 0.3f)
        g.drawLine ((float) w - size * i, (float) h - 2, (float) w - 2, (float) h - size * i, 1.5f);
}

// Instances of this class run the base constructor too, so one created last becomes the
// framework's default look and feel.
juce::Font SmallButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return font (smallestText, 500); }

} // namespace tui
