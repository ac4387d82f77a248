#include "editor/TeskLookAndFeel.h"
#include "editor/Widgets.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

namespace Colours = tui::Colours;

constexpr float start = 1.25f * juce::MathConstants<float>::pi, end = 2.75f * juce::MathConstants<float>::pi;

TEST (RotaryGeometry, TrackThicknessAndPointerRadiusHaveFloors)
{
    struct Case
    {
        float side; // of the square bounds; the face is 6 px smaller
        float thickness, pointerRadius;
    };
    const Case cases[] = {
        { 20, 3.0f, 2.2f }, // tiny knob: both floors hold
        { 3.0f / 0.07f + 6, 3.0f, 2.2f }, // track floor ends here
        { 62.0f, 0.07f * 56, 2.2f }, // above the track floor, still on the pointer floor
        { 2.2f / 0.035f + 6, 0.07f * 2.2f / 0.035f, 2.2f },
        { 106, 7.0f, 3.5f }, // a big knob scales both
    };
    for (const auto& c : cases)
    {
        const auto k = tui::RotaryGeometry::of ({ 0, 0, c.side, c.side }, 0.5f, start, end);
        EXPECT_NEAR (k.thickness, c.thickness, 1e-4) << c.side;
        EXPECT_NEAR (k.pointerRadius, c.pointerRadius, 1e-4) << c.side;
    }
}

TEST (RotaryGeometry, FaceIsTheCentredSquareAndThePointerFollowsTheValue)
{
    const auto k = tui::RotaryGeometry::of ({ 10, 20, 106, 60 }, 0.0f, start, end);
    EXPECT_EQ (k.square, juce::Rectangle<float> (36, 23, 54, 54));
    EXPECT_FLOAT_EQ (k.thickness, 3.78f);
    EXPECT_FLOAT_EQ (k.arcRadius, 27 - 3.78f);
    EXPECT_FLOAT_EQ (k.discRadius, 27 - 3.78f - 1.4f * 3.78f);

    // Value 0 puts the pointer at the start angle, down and to the left of the centre.
    const float r = 0.68f * k.discRadius;
    EXPECT_NEAR (k.pointer.x, 63 - r * std::sqrt (0.5f), 1e-3);
    EXPECT_NEAR (k.pointer.y, 50 + r * std::sqrt (0.5f), 1e-3);

    const auto top = tui::RotaryGeometry::of ({ 10, 20, 106, 60 }, 0.5f, start, end);
    EXPECT_NEAR (top.pointer.x, 63, 1e-3);
    EXPECT_NEAR (top.pointer.y, 50 - r, 1e-3);
}

TEST (ButtonColours, HighlightBrightensThenPressDarkens)
{
    EXPECT_EQ (tui::textButtonFace (false, false, false), Colours::well);
    EXPECT_EQ (tui::textButtonFace (true, false, false), Colours::flare);
    EXPECT_EQ (tui::textButtonFace (false, true, false), juce::Colour (0xff1d1b18)); // 255 - (255 - c) / 1.06
    EXPECT_EQ (tui::textButtonFace (false, true, true), juce::Colour (0xff191815)); // then c / 1.12
    EXPECT_EQ (tui::textButtonFace (false, false, true), juce::Colour (0xff0e0c09));
    EXPECT_EQ (tui::textButtonFace (true, true, false), juce::Colour (0xffff682b));
}

TEST (ButtonColours, ToggleHighlightOnlyBrightensTheOffFace)
{
    EXPECT_EQ (tui::toggleFace (false, false), Colours::line);
    EXPECT_EQ (tui::toggleFace (false, true), juce::Colour (0xff4c4742)); // 255 - (255 - c) / 1.15
    EXPECT_EQ (tui::toggleFace (true, false), Colours::flare);
    EXPECT_EQ (tui::toggleFace (true, true), Colours::flare);
}

struct LookAndFeelTest : ::testing::Test
{
    tui::LookAndFeel lnf;
};

/** Counts the pixels of an image that are clearly orange (the accent gradient). */
int orangePixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            n += c.getRed() > 180 && c.getRed() - c.getBlue() > 100 && c.getAlpha() > 200 ? 1 : 0;
        }
    return n;
}

juce::Image drawKnob (tui::LookAndFeel& lnf, juce::Slider& slider, float pos)
{
    juce::Image image (juce::Image::ARGB, 80, 80, true);
    juce::Graphics g (image);
    lnf.drawRotarySlider (g, 0, 0, 80, 80, pos, start, end, slider);
    return image;
}

TEST_F (LookAndFeelTest, ValueArcIsOrangeWhenEnabledAbsentAtZeroAndDustWhenDisabled)
{
    juce::Slider slider;
    EXPECT_GT (orangePixels (drawKnob (lnf, slider, 1.0f)), 200);
    EXPECT_EQ (orangePixels (drawKnob (lnf, slider, 0.0f)), 0);

    juce::Component parent;
    parent.addAndMakeVisible (slider);
    parent.setEnabled (false);
    EXPECT_EQ (orangePixels (drawKnob (lnf, slider, 1.0f)), 0);
}

TEST_F (LookAndFeelTest, WeightsAbove599AreBoldAndEveryFontDrawsTheEmbeddedFace)
{
    const auto embedded = tui::LookAndFeel::typeface();
    ASSERT_NE (embedded, nullptr);

    const auto plain = tui::LookAndFeel::font (14, 599);
    const auto bold = tui::LookAndFeel::font (14, 600);
    EXPECT_FALSE (plain.isBold());
    EXPECT_TRUE (bold.isBold());
    EXPECT_FLOAT_EQ (bold.getHeight(), 14);

    // A bold font loses its typeface in this framework version; it must find its way back to
    // the embedded face, as must the framework's own sans-serif fonts (menus, dialogs).
    EXPECT_EQ (plain.getTypefacePtr(), embedded);
    EXPECT_EQ (bold.getTypefacePtr(), embedded);
    EXPECT_EQ (juce::Font (15.0f, juce::Font::bold).getTypefacePtr(), embedded);
    EXPECT_GT (bold.getStringWidthFloat ("TESK"), 10.0f);
}

// Regression: the combo box's hover outline went out while the mouse was over its text,
// because the text label took the mouse from the box.
TEST_F (LookAndFeelTest, ComboBoxTextLeavesTheMouseToTheBox)
{
    juce::ComboBox box;
    box.setVisible (true);
    box.setLookAndFeel (&lnf);
    box.addItem ("Hall", 1);
    box.setSelectedId (1);
    box.setBounds (0, 0, 200, 34);
    const auto centre = box.getLocalBounds().getCentre().toFloat();
    EXPECT_EQ (box.getComponentAt (centre), &box);

    box.setEditableText (true); // an editable box still takes typing in its label
    box.resized();
    EXPECT_NE (box.getComponentAt (centre), &box);
    box.setLookAndFeel (nullptr);
}

TEST (LookAndFeelDefault, LastInstanceHandsTheDefaultBackWhenItGoes)
{
    auto first = std::make_unique<tui::LookAndFeel>();
    auto second = std::make_unique<tui::LookAndFeel>();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), second.get());

    second.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first.get());
    first.reset();
    EXPECT_EQ (dynamic_cast<tui::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

} // namespace
