// The manual's picture of the editor: numbered markers drawn over the real
// editor at 100 %, one per group of controls the manual explains under the
// same number. The test holds that every marked control is showing inside the
// window and that no two markers cover each other, so the picture stays
// readable after a change of layout.

#include "editor/EditorSize.h"
#include "editor/PluginEditor.h"
#include "support/PngFile.h"

#include <gtest/gtest.h>

namespace
{
using tui::Colours::coal;
using tui::Colours::flare;
using tui::Colours::ink;

constexpr float markerRadius = 12;

/** A window at its default size: no size remembered from an earlier test. */
struct ForgetRememberedSize
{
    ForgetRememberedSize() { tui::EditorSize::settingsFile().deleteFile(); }
    ~ForgetRememberedSize() { tui::EditorSize::settingsFile().deleteFile(); }
};

/** Where a marker sits: just inside its control's top-right corner, or beside
    a small header control so that its text stays readable. */
enum class Place
{
    insideTopRight,
    leftOf,
    rightOf
};

struct Mark
{
    juce::Component* control;
    Place place;
};

/** The manual's numbering, in order: marker n sits on the n-th control. */
std::vector<Mark> annotatedControls (TeskReverbEditor& e)
{
    const auto inside = Place::insideTopRight;
    return { { &e.slotA, Place::leftOf },      { &e.presetButton, inside },    { &e.undoButton, Place::rightOf },
             { &e.qualityBox, Place::leftOf }, { &e.precisionToggle, inside }, { &e.spaceCard, inside },
             { &e.timeCard, inside },          { &e.impulseView, inside },     { &e.toneView, inside },
             { &e.toneCard, inside },          { &e.characterCard, inside },   { &e.filterCard, inside },
             { &e.outputCard, inside },        { &e.inMeter, inside } };
}

juce::Point<float> markerCentre (TeskReverbEditor& e, const Mark& mark)
{
    const auto area = e.getLocalArea (mark.control, mark.control->getLocalBounds()).toFloat();
    switch (mark.place)
    {
        case Place::leftOf: return { area.getX() - markerRadius - 3, area.getCentreY() };
        case Place::rightOf: return { area.getRight() + markerRadius + 3, area.getCentreY() };
        case Place::insideTopRight: break;
    }
    return { area.getRight() - markerRadius * 0.6f, area.getY() + markerRadius * 0.6f };
}

/** True when c and every component between it and the editor are visible. */
bool visibleIn (const juce::Component& editor, const juce::Component& c)
{
    for (auto* p = &c; p != &editor; p = p->getParentComponent())
        if (p == nullptr || ! p->isVisible())
            return false;
    return true;
}

void drawMarker (juce::Graphics& g, juce::Point<float> centre, int number)
{
    const auto circle = juce::Rectangle<float> (2 * markerRadius, 2 * markerRadius).withCentre (centre);
    g.setColour (coal);
    g.fillEllipse (circle.expanded (2));
    g.setColour (flare);
    g.fillEllipse (circle);
    g.setColour (ink);
    g.setFont (tui::LookAndFeel::font (14, 800));
    g.drawText (juce::String (number), circle, juce::Justification::centred, false);
}

struct AnnotatedScreenshot : ::testing::Test
{
    ForgetRememberedSize fresh;
    TeskReverbProcessor processor;
    TeskReverbEditor editor { processor };
};
} // namespace

TEST_F (AnnotatedScreenshot, MarksEveryExplainedControlWithoutOverlaps)
{
    processor.presets.setCurrentName ("Kestrin Signature");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400); // preset name, first impulse render

    auto image =
        editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::RGB);
    juce::Graphics g (image);
    const auto marks = annotatedControls (editor);
    std::vector<juce::Point<float>> centres;
    for (size_t i = 0; i < marks.size(); ++i)
    {
        const auto centre = markerCentre (editor, marks[i]);
        EXPECT_TRUE (visibleIn (editor, *marks[i].control)) << "marker " << i + 1;
        EXPECT_TRUE (editor.getLocalBounds().toFloat().reduced (markerRadius).contains (centre)) << "marker " << i + 1;
        for (size_t j = 0; j < centres.size(); ++j)
            EXPECT_GT (centre.getDistanceFrom (centres[j]), 2 * markerRadius + 4)
                << "markers " << j + 1 << " and " << i + 1;
        centres.push_back (centre);
        drawMarker (g, centre, static_cast<int> (i) + 1);
    }

    const auto dir = juce::SystemStats::getEnvironmentVariable ("TESK_SCREENSHOT_DIR", {});
    if (dir.isNotEmpty())
    {
        juce::File folder (dir);
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (testing_support::writePng (image, folder.getChildFile ("editor-annotated.png")));
    }
}
