/*
 * Builds real processors and editors and checks them through GoogleTest: they are resized, given
 * parameter values or mouse events, and then compared by bounds, pixels, text and parameter
 * values. The tests share one thing outside their own objects, the settings file that holds the
 * last chosen scale, so it is deleted around each test that opens an editor. Expected positions
 * and live components meet through common string names, and the scaled checks reuse the same table
 * multiplied by the scale. Where the editor reacts on a timer or through posted messages, the test
 * has to run the message loop before it looks at the result.
 */
#include "editor/EditorSize.h"
#include "editor/PluginEditor.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ProcessorInternals.h"
#include "support/PngFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace
{

/** Every test's editor opens at the 100 % size, and leaves none remembered for later tests. */
struct ForgetRememberedSize
{
    ForgetRememberedSize() { tui::EditorSize::settingsFile().deleteFile(); }
    ~ForgetRememberedSize() { tui::EditorSize::settingsFile().deleteFile(); }
};

// Gives each test its own processor and open editor. The members are built from top to bottom and
// destroyed in reverse, and the tests rely on that order.
struct EditorTest : ::testing::Test
{
    // Must stay the first member: the old settings file has to be gone before the editor opens and
    // picks its size, and the second deletion has to come after the editor is destroyed.
    ForgetRememberedSize fresh;
    TeskReverbProcessor processor;
    // Holds on to the processor above, so it has to be declared after it and is destroyed before
    // it.
    TeskReverbEditor editor { processor };

    // Takes the short text id, such as "dry_on", and returns the live host parameter. Tests write
    // to it as a host would, with normalised values from 0 to 1, and read back what the editor's
    // controls have written.
    juce::RangedAudioParameter& param (const char* id)
    {
        return processor.hostParameters.parameter (tesk::paramWithId (id));
    }
};

// One row of the expected layout, in pixels at 100 %. The name is the key into componentsByName,
// so both spellings have to match.
struct Bounds
{
    const char* name;
    int x, y, w, h;
};

// The window at its fixed size of 1120 x 680.
const Bounds expectedLayout[] = {
    { "precisionToggle", 1024, 20, 76, 28 }, { "qualityBox", 874, 16, 140, 36 },
    { "updateButton", 754, 19, 110, 30 },    { "presetPrev", 234, 16, 36, 36 },
    { "presetButton", 276, 16, 324, 36 },    { "presetNext", 606, 16, 36, 36 },
    { "saveButton", 650, 16, 64, 36 },       { "spaceCard", 20, 72, 320, 300 },
    { "typePrev", 36, 112, 34, 34 },         { "typeBox", 76, 112, 208, 34 },
    { "typeNext", 290, 112, 34, 34 },        { "sizeKnob", 36, 154, 144, 101 },
    { "widthKnob", 180, 154, 144, 101 },     { "diffusionKnob", 36, 255, 144, 101 },
    { "densityKnob", 180, 255, 144, 101 },   { "timeCard", 20, 388, 320, 272 },
    { "decayKnob", 36, 438, 144, 196 },      { "predelayKnob", 180, 428, 144, 108 },
    { "attackKnob", 180, 536, 72, 108 },     { "spreadKnob", 252, 536, 72, 108 },
    { "impulseView", 356, 72, 428, 250 },    { "toneCard", 356, 338, 428, 322 },
    { "toneView", 372, 378, 396, 148 },      { "ratioLoKnob", 372, 534, 79, 110 },
    { "ratioMidKnob", 451, 534, 79, 110 },   { "ratioHiKnob", 530, 534, 79, 110 },
    { "xoverLoKnob", 609, 534, 79, 110 },    { "xoverHiKnob", 688, 534, 79, 110 },
    { "characterCard", 800, 72, 300, 160 },  { "echoIntKnob", 816, 112, 89, 104 },
    { "echoSizeKnob", 905, 112, 89, 104 },   { "modulationKnob", 994, 112, 89, 104 },
    { "filterCard", 800, 248, 300, 160 },    { "loCutKnob", 816, 288, 134, 104 },
    { "hiCutKnob", 950, 288, 134, 104 },     { "outputCard", 800, 424, 300, 236 },
    { "dryKnob", 816, 464, 101, 156 },       { "wetKnob", 917, 464, 101, 156 },
    { "dryToggle", 838, 621, 56, 22 },       { "wetToggle", 939, 621, 56, 22 },
    { "inMeter", 1026, 464, 26, 180 },       { "outMeter", 1058, 464, 26, 180 },
};

// Pairs each name in expectedLayout with the live component. The pointers are not owned and last
// no longer than the editor. A component added to the table needs an entry here too, or the
// fixed-size test stops at its count check.
std::map<juce::String, juce::Component*> componentsByName (TeskReverbEditor& e)
{
    return { { "precisionToggle", &e.precisionToggle },
             { "qualityBox", &e.qualityBox },
             { "updateButton", &e.updateButton },
             { "presetPrev", &e.presetPrev },
             { "presetButton", &e.presetButton },
             { "presetNext", &e.presetNext },
             { "saveButton", &e.saveButton },
             { "spaceCard", &e.spaceCard },
             { "typePrev", &e.typePrev },
             { "typeBox", &e.typeBox },
             { "typeNext", &e.typeNext },
             { "sizeKnob", &e.knob (tesk::Param::size) },
             { "widthKnob", &e.knob (tesk::Param::width) },
             { "diffusionKnob", &e.knob (tesk::Param::diffusion) },
             { "densityKnob", &e.knob (tesk::Param::density) },
             { "timeCard", &e.timeCard },
             { "decayKnob", &e.knob (tesk::Param::decay) },
             { "predelayKnob", &e.knob (tesk::Param::predelay) },
             { "attackKnob", &e.knob (tesk::Param::attack) },
             { "spreadKnob", &e.knob (tesk::Param::spread) },
             { "impulseView", &e.impulseView },
             { "toneCard", &e.toneCard },
             { "toneView", &e.toneView },
             { "ratioLoKnob", &e.knob (tesk::Param::ratioLo) },
             { "ratioMidKnob", &e.knob (tesk::Param::ratioMid) },
             { "ratioHiKnob", &e.knob (tesk::Param::ratioHi) },
             { "xoverLoKnob", &e.knob (tesk::Param::xoverLo) },
             { "xoverHiKnob", &e.knob (tesk::Param::xoverHi) },
             { "characterCard", &e.characterCard },
             { "echoIntKnob", &e.knob (tesk::Param::echoInt) },
             { "echoSizeKnob", &e.knob (tesk::Param::echoSize) },
             { "modulationKnob", &e.knob (tesk::Param::modulation) },
             { "filterCard", &e.filterCard },
             { "loCutKnob", &e.knob (tesk::Param::loCut) },
             { "hiCutKnob", &e.knob (tesk::Param::hiCut) },
             { "outputCard", &e.outputCard },
             { "dryKnob", &e.knob (tesk::Param::dryDb) },
             { "wetKnob", &e.knob (tesk::Param::wetDb) },
             { "dryToggle", &e.dryToggle },
             { "wetToggle", &e.wetToggle },
             { "inMeter", &e.inMeter },
             { "outMeter", &e.outMeter } };
}

// Compares whole rectangles with the table. The two size assertions come first because the table
// holds for 1120 x 680 alone; at another size each row would fail and hide the real cause.
TEST_F (EditorTest, EveryComponentSitsWhereTheLayoutPutsItAtTheFixedSize)
{
    ASSERT_EQ (editor.getWidth(), 1120);
    ASSERT_EQ (editor.getHeight(), 680);
    EXPECT_TRUE (editor.isResizable());

    auto components = componentsByName (editor);
    for (const auto& b : expectedLayout)
    {
        // Checked before the lookup below, because operator[] on a map would insert a null pointer
        // for an unknown name and the getBounds call would then crash instead of naming the row.
        ASSERT_EQ (components.count (b.name), 1u) << b.name;
        EXPECT_EQ (components[b.name]->getBounds(), juce::Rectangle<int> (b.x, b.y, b.w, b.h)) << b.name;
    }
}

// Covers windows far smaller than the layout's fixed margins and gaps, down to 0 x 0, where
// subtracting them from the available space could go below zero.
TEST_F (EditorTest, SmallerSizesGiveNoNegativeSizes)
{
    for (auto size : { juce::Point<int> (0, 0), { 30, 20 }, { 200, 90 }, { 400, 300 }, { 700, 120 } })
    {
        // Plain setSize does not go through the constrainer, so these sizes reach the layout as
        // given, although setBoundsConstrained would have raised them to 840 x 510.
        editor.setSize (size.x, size.y);
        for (auto& [name, c] : componentsByName (editor))
        {
            EXPECT_GE (c->getWidth(), 0) << name << " at " << size.toString();
            EXPECT_GE (c->getHeight(), 0) << name << " at " << size.toString();
        }
    }
}

TEST_F (EditorTest, LayoutScalesExactlyAtEveryMenuSize)
{
    // These factors have exact binary values and give whole window sizes, for example 1120 * 0.75
    // = 840 and 680 * 0.75 = 510, so the window size and getScale can be compared without a
    // tolerance.
    for (auto scale : { 0.75f, 1.5f, 2.0f })
    {
        editor.setScale (scale);
        ASSERT_EQ (editor.getWidth(), juce::roundToInt (1120 * scale));
        ASSERT_EQ (editor.getHeight(), juce::roundToInt (680 * scale));
        EXPECT_EQ (editor.getScale(), scale);

        auto components = componentsByName (editor);
        for (const auto& b : expectedLayout)
        {
            auto* c = components[b.name];
            // Maps the component's own rectangle through its parents into editor coordinates, so
            // any transform on the way is included. Floats are needed: the Size knob's height of
            // 101 becomes 151.5 at 150 %, which an integer rectangle could not hold.
            const auto shown = editor.getLocalArea (c, c->getLocalBounds().toFloat());
            const juce::Rectangle<float> expected (b.x * scale, b.y * scale, b.w * scale, b.h * scale);
            // Adds the absolute error of all four edges, so a shift to the left cannot cancel one
            // to the right, and a wrong width or height shows up in the right or bottom edge.
            const auto offBy = std::abs (shown.getX() - expected.getX()) + std::abs (shown.getY() - expected.getY())
                               + std::abs (shown.getRight() - expected.getRight())
                               + std::abs (shown.getBottom() - expected.getBottom());
            EXPECT_LT (offBy, 1e-3f) << b.name << " at " << scale;
        }
    }
}

// Reads the menu without opening it. The list of ticked items is compared as a whole, so a missing
// tick and a second tick both fail.
TEST_F (EditorTest, SizeMenuOffersTheStepsAndTicksTheCurrentOne)
{
    editor.setScale (1.25f);
    juce::StringArray items, ticked;
    const auto menu = editor.buildSizeMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSectionHeader)
        {
            items.add (it.getItem().text);
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        }
    EXPECT_EQ (items, juce::StringArray ({ "75 %", "100 %", "125 %", "150 %", "200 %" }));
    EXPECT_EQ (ticked, juce::StringArray ({ "125 %" }));
}

TEST_F (EditorTest, ResizingKeepsTheAspectRatioBetween75And200Percent)
{
    EXPECT_TRUE (editor.isResizable());
    // Asked for sizes too small, too large and out of proportion, as a host or the corner handle would.
    struct Case
    {
        juce::Rectangle<int> asked;
        int width, height;
    };
    // A request of 100 x 100 ends at the lower limit of 75 %, 840 x 510, and 5000 x 5000 at the
    // upper limit of 200 %, 2240 x 1360. The third, 1680 x 1020, is exactly 150 % and must pass
    // through unchanged.
    for (const auto& c : { Case { { 0, 0, 100, 100 }, 840, 510 }, Case { { 0, 0, 5000, 5000 }, 2240, 1360 },
                           Case { { 0, 0, 1680, 1020 }, 1680, 1020 } })
    {
        editor.setBoundsConstrained (c.asked);
        EXPECT_EQ (editor.getWidth(), c.width) << c.asked.toString();
        EXPECT_EQ (editor.getHeight(), c.height) << c.asked.toString();
    }

    editor.setBoundsConstrained ({ 0, 0, 1400, 700 }); // too flat: the constrainer restores the proportions
    // The request has a ratio of 2.0 and the layout one of about 1.647. Which side gives way is
    // left open; the tolerance allows for rounding to whole pixels.
    EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 1120.0 / 680.0, 0.01);
    EXPECT_NEAR (editor.getScale(), editor.getWidth() / 1120.0f, 0.01f);
}

// The editor's size belongs to the user's settings and not to the project: the processor's saved
// state must be the same bytes before and after the change, while a new editor still picks the
// size up.
TEST_F (EditorTest, TheChosenSizeIsRememberedForTheNextEditorOutsideThePluginState)
{
    juce::MemoryBlock stateBefore, stateAfter;
    processor.getStateInformation (stateBefore);

    editor.setScale (1.25f);
    processor.getStateInformation (stateAfter);
    EXPECT_EQ (stateBefore, stateAfter);

    // Opened while the first editor is still alive, so the scale has to be stored when it is
    // chosen and not when an editor closes. At 1.25 the window is 1400 x 850.
    TeskReverbEditor next (processor);
    EXPECT_EQ (next.getWidth(), 1400);
    EXPECT_EQ (next.getHeight(), 850);
}

// Feeds the settings file damaged or odd contents. A finite number outside the range is pulled to
// the nearest limit, 9 to 2.0 and 0.1 to 0.75, while anything that gives no finite number falls
// back to 1.0. Note that "-inf" counts as unusable and does not become the lower limit.
TEST (EditorSizeFile, UnreadableOrOutOfRangeContentsGiveASafeScale)
{
    struct Case
    {
        const char* text;
        float scale;
    };
    // A root element with another name is ignored even though its scale would be valid, and in the
    // last row the entity must not be expanded into the 1.5 it stands for.
    const Case cases[] = {
        { "<TeskReverbEditor scale=\"1.5\"/>", 1.5f },
        { "<TeskReverbEditor scale=\"9\"/>", 2.0f },
        { "<TeskReverbEditor scale=\"0.1\"/>", 0.75f },
        { "<TeskReverbEditor scale=\"nan\"/>", 1.0f },
        { "<TeskReverbEditor scale=\"-inf\"/>", 1.0f },
        { "<TeskReverbEditor/>", 1.0f },
        { "<Other scale=\"1.5\"/>", 1.0f },
        { "not xml at all", 1.0f },
        { "<!DOCTYPE a [<!ENTITY e \"1.5\">]><TeskReverbEditor scale=\"&e;\"/>", 1.0f },
    };
    const auto file = tui::EditorSize::settingsFile();
    for (const auto& c : cases)
    {
        // The settings folder may not exist yet on a fresh machine, and writing the file needs it.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (tui::EditorSize::rememberedScale(), c.scale) << c.text;
    }
    // Removes the last test text so that later tests start at 100 %, and also covers the case of
    // no file at all.
    file.deleteFile();
    EXPECT_EQ (tui::EditorSize::rememberedScale(), 1.0f);
}

// Checks the fitting arithmetic alone, without a window or a real screen, so the results do not
// depend on the machine.
TEST (EditorSizeFit, TheScaleStopsWhereTheWindowWouldLeaveTheWorkArea)
{
    struct Case
    {
        float wanted;
        juce::Rectangle<int> area;
        // Width and height that the window's frame adds around the editor. They are taken off the
        // work area before it is divided by 1120 and 680.
        juce::Point<int> frame;
        float scale;
    };
    // In the first row the width allows 1920 / 1120 = 1.714 and the height (1200 - 28) / 680 =
    // 1.724, so the smaller one wins. In the second the height allows 972 / 680 = 1.429. In the
    // fourth the width would allow just 0.714, but the lower limit of 0.75 takes priority even
    // though 840 pixels do not fit into 800.
    const Case cases[] = {
        { 2.0f, { 0, 0, 1920, 1200 }, { 0, 28 }, 1920.0f / 1120 }, // the width limits
        { 2.0f, { 0, 24, 1920, 1000 }, { 0, 28 }, (1000.0f - 28) / 680 }, // a panel takes height: the height does
        { 1.25f, { 0, 0, 1920, 1200 }, { 0, 28 }, 1.25f }, // fits: as asked
        { 2.0f, { 0, 0, 800, 600 }, { 0, 28 }, 0.75f }, // never below the smallest size
        { 9.0f, { 0, 0, 8000, 8000 }, {}, 2.0f }, // nor above the largest
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (tui::EditorSize::fittingScale (c.wanted, c.area, c.frame), c.scale)
            << c.wanted << " in " << c.area.toString();
}

// The same fitting with a real desktop window, so the result depends on the display in use. The
// assertions are therefore relations to its work area and not fixed sizes.
TEST (EditorWindow, ALargeSizeChoiceFitsTheScreenAndMovesTheWindowOntoIt)
{
    ForgetRememberedSize fresh;
    TeskReverbProcessor processor;
    juce::DocumentWindow window ("TeskReverb", juce::Colours::black, 0);
    auto* editor = new TeskReverbEditor (processor);
    // The window now owns the editor and will delete it; the raw pointer is kept for access. The
    // true makes the window take its size from the content.
    window.setContentOwned (editor, true);
    // Starts well to the right and down, so that a window growing from this corner would reach
    // past the edge of many screens unless it is also moved.
    window.setTopLeftPosition (900, 600);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // The user area leaves out taskbars and panels, which is the space the window has to stay
    // within.
    const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getBounds())->userArea;
    for (const float chosen : { 2.0f, 1.5f })
    {
        editor->setScale (chosen);
        EXPECT_TRUE (area.contains (window.getBounds())) << window.getBounds().toString() << " in " << area.toString();
        // The fitted scale may be smaller than the choice but never larger. The lower bound on the
        // next line keeps an editor that simply shrinks to its minimum from passing.
        EXPECT_LE (editor->getScale(), chosen);
        EXPECT_GE (editor->getScale(), std::min (chosen, (float) area.getWidth() / 1120) - 0.05f);
    }
    EXPECT_FLOAT_EQ (tui::EditorSize::rememberedScale(), 1.5f); // the choice, for a larger screen
    // Deletes the owned editor while the processor it refers to still exists. The editor pointer
    // must not be used after this.
    window.clearContentComponent();
}

// Needs a real window on the desktop, since a component has to be showing before it can take the
// keyboard focus.
TEST (EditorWindow, TabMovesTheFocusRingFromKnobToKnobWithoutOpeningATextBox)
{
    ForgetRememberedSize fresh;
    TeskReverbProcessor processor;
    juce::DocumentWindow window ("TeskReverb", juce::Colours::black, 0);
    auto* editor = new TeskReverbEditor (processor);
    window.setContentOwned (editor, true);
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return window.isShowing(); }));

    // The focus and the ring follow asynchronously, as the window system hands the focus over.
    auto& size = editor->knob (tesk::Param::size).slider;
    // The condition asks for the focus again on each poll, because a single request made before
    // the window is active may have no effect. It ends when the ring has followed, not just when
    // the slider has the focus.
    ASSERT_TRUE (testing_support::pumpUntil ([&] {
        if (! size.hasKeyboardFocus (false))
            size.grabKeyboardFocus();
        return editor->focusRing.target() == &size;
    }));
    EXPECT_TRUE (editor->focusRing.isVisible());
    // The ring's bounds are relative to the editor's content component, so the slider's rectangle
    // is converted into the same coordinates first.
    EXPECT_TRUE (editor->focusRing.getBounds().contains (editor->content.getLocalArea (&size, size.getLocalBounds())));

    for (int tab = 0; tab < 6; ++tab) // what the Tab key does
    {
        // The true means forwards. The current component is looked up afresh on each round, so
        // each step starts where the last one ended.
        juce::Component::getCurrentlyFocusedComponent()->moveKeyboardFocusToSibling (true);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);
        // A value label that turns into an editor on gaining the focus would put a
        // juce::TextEditor here and swallow the keys meant for the knob.
        EXPECT_EQ (dynamic_cast<juce::TextEditor*> (focused), nullptr) << "tab " << tab << " opened a text box";
        EXPECT_TRUE (testing_support::pumpUntil ([&] { return editor->focusRing.target() == focused; }, 2000))
            << "tab " << tab;
    }
    // Makes sure the steps really led away from the first knob; a focus that never moved would
    // satisfy the checks inside the loop.
    EXPECT_NE (juce::Component::getCurrentlyFocusedComponent(), &size);
    window.clearContentComponent();
}

TEST_F (EditorTest, AnOffPathGreysItsKnobAndSwitchesDrawOnAndOffApart)
{
    // Parameter changes reach the greyed look through the message loop, so each change is followed
    // by a short run of it.
    const auto refresh = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (150); };
    auto& dry = editor.knob (tesk::Param::dryDb).slider;
    auto& wet = editor.knob (tesk::Param::wetDb).slider;
    // Dry is tried off and then on, while wet stays on throughout, which shows that one switch
    // does not grey the other path's knob.
    for (const bool dryOn : { false, true })
    {
        param ("dry_on").setValueNotifyingHost (dryOn ? 1.0f : 0.0f);
        param ("wet_on").setValueNotifyingHost (1.0f);
        refresh();
        EXPECT_EQ (tui::LookAndFeel::isPathOff (dry), ! dryOn);
        EXPECT_FALSE (tui::LookAndFeel::isPathOff (wet));
        EXPECT_TRUE (dry.isEnabled()) << "an off path's level can still be set";
    }

    // Off is not the dimmed look of a control that cannot be used: it keeps an outline and bright text.
    const auto picture = [this] (bool on) {
        // Sends no notification, so just the button's look changes and the precision parameter
        // stays as it was.
        editor.precisionToggle.setToggleState (on, juce::dontSendNotification);
        return editor.precisionToggle.createComponentSnapshot (editor.precisionToggle.getLocalBounds(), true, 1.0f);
    };
    const auto brightest = [] (const juce::Image& image) {
        float best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = std::max (best, image.getPixelAt (x, y).getBrightness());
        return best;
    };
    // Takes the brightest pixel of the whole button, so the outline or text counts wherever it is
    // drawn. The margin of 0.05 demands a visible difference from the dust colour.
    EXPECT_GT (brightest (picture (false)), tui::Colours::dust.getBrightness() + 0.05f);
    // The point lies near the middle of the 76 x 28 button, so the comparison sees its face and
    // not its outline.
    EXPECT_NE (picture (true).getPixelAt (40, 14), picture (false).getPixelAt (40, 14));
}

/** A renderer that notes the smallest text height it is asked to draw, in device pixels. */
struct TextHeightRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    void setFont (const juce::Font& f) override
    {
        // A font's height is in the units of the component being painted; multiplying by the
        // context's scale gives device pixels. A 12 unit font at 75 % is noted as 9. The call is
        // then passed on, so the picture is drawn as usual.
        smallest = std::min (smallest, f.getHeight() * getPhysicalPixelScaleFactor());
        juce::LowLevelGraphicsSoftwareRenderer::setFont (f);
    }
    float smallest = 1000.0f;
};

// Checks the text sizes while painting, so fonts chosen inside any paint method are covered
// without listing them.
TEST_F (EditorTest, AtTheSmallestSizeEveryTextIsAtLeastNinePixelsHigh)
{
    processor.presets.setCurrentName ("Kestrin Signature");
    // Far below the minimum, so the constrainer raises it to 840 x 510, the smallest size a user
    // can reach.
    editor.setBoundsConstrained ({ 0, 0, 10, 10 });
    ASSERT_EQ (editor.getWidth(), 840);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400); // preset name, first impulse render

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    TextHeightRecorder recorder (image);
    juce::Graphics g (recorder);
    // createComponentSnapshot would make its own graphics context, so the editor is painted by
    // hand into the one that goes through the recorder. Child components are painted along with
    // it.
    editor.paintEntireComponent (g, true);
    EXPECT_GE (recorder.smallest, 9.0f - 1e-3f);
}

TEST_F (EditorTest, AKnobsValueTextKeepsClearOfTheCaptionBelowIt)
{
    int pairs = 0;
    for (const auto& upper : editor.knobs)
        for (const auto& lower : editor.knobs)
        {
            const auto a = upper->getBounds(), b = lower->getBounds();
            // The lower knob starts at or below the upper one's bottom edge and the two overlap
            // horizontally. Knobs side by side in one row fail the first part, and a knob paired
            // with itself does too.
            const bool stacked = b.getY() >= a.getBottom() && b.getX() < a.getRight() && a.getX() < b.getRight();
            // A larger gap means the knobs are in different cards. Size ends at 154 + 101 = 255,
            // exactly where Diffusion starts, whereas Density ends at 356 and Predelay starts at
            // 428, so that pair is skipped.
            if (! stacked || b.getY() - a.getBottom() > 20)
                continue;
            ++pairs;
            // The slider's bounds are relative to its knob, so the knob's top is added to bring
            // both edges into the same coordinates.
            const auto valueBottom = a.getY() + upper->slider.getBottom();
            EXPECT_GE (b.getY() - valueBottom, 6) << upper->label << " over " << lower->label;
        }
    // Without this the test would pass if no pair were found. The layout gives four, as Predelay
    // stands over both Attack and Spread.
    EXPECT_GE (pairs, 3); // Size, Width and Predelay have knobs right under them
}

TEST_F (EditorTest, SnapshotsAtTheSmallestAndLargestSizesForALookAtTheText)
{
    processor.presets.setCurrentName ("Kestrin Signature");
    // Pictures are written just when this variable names a folder. Unset or empty, the test still
    // renders both sizes and checks their widths, 840 and 2240.
    const char* dir = std::getenv ("TESK_SCREENSHOT_DIR");
    for (const auto& [scale, name] : { std::pair { 0.75f, "editor-75.png" }, std::pair { 2.0f, "editor-200.png" } })
    {
        editor.setScale (scale);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (1120 * scale));
        if (dir == nullptr || *dir == 0)
            continue;
        juce::File folder (dir);
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (testing_support::writePng (image, folder.getChildFile (name)));
    }
}

/** A left-button event on c at pos, pressed at down, with modifiers mods. */
juce::MouseEvent pressOn (juce::Component& c, juce::Point<float> pos, juce::Point<float> down, juce::ModifierKeys mods)
{
    return testing_support::mouseAt (c, pos, down, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
}

// Compares the same 20 pixel upward drag with and without a modifier key, by how far the value
// moves.
TEST_F (EditorTest, ShiftOrCtrlDragIsFineAndTheTooltipSaysSo)
{
    auto& knob = editor.knob (tesk::Param::size);
    // A fixed size for the slider, so the press and release points used below lie inside it.
    knob.slider.setBounds (0, 0, 90, 90);
    const auto dragBy = [&knob] (juce::ModifierKeys mods) {
        // Each drag starts from the same value, 10 above the minimum, so the returned differences
        // can be compared and an upward drag has room to grow.
        knob.slider.setValue (knob.slider.getMinimum() + 10, juce::sendNotificationSync);
        const auto before = knob.slider.getValue();
        const juce::Point<float> down (45, 45), to (45, 25);
        // The knob listens to its slider's presses, after the slider itself.
        knob.slider.mouseDown (pressOn (knob.slider, down, down, mods));
        // Calling mouseDown on the slider directly does not inform its mouse listeners, so the
        // knob is told by hand. The order matters, as it is the one a real press follows.
        knob.mouseDown (pressOn (knob.slider, down, down, mods));
        knob.slider.mouseDrag (pressOn (knob.slider, to, down, mods));
        knob.slider.mouseUp (pressOn (knob.slider, to, down, mods));
        return knob.slider.getValue() - before;
    };
    const auto coarse = dragBy ({});
    // If the plain drag moved nothing, the ratio below would compare zero with zero, so the test
    // stops here.
    ASSERT_GT (coarse, 0.0);
    for (const auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier })
    {
        const auto fine = dragBy (mods);
        EXPECT_GT (fine, 0.0) << mods;
        // The fine movement times the factor should give back the plain one; the tolerance is a
        // fifth of it.
        EXPECT_NEAR (fine * tui::Knob::fineDragFactor, coarse, coarse * 0.2) << mods;
    }
    EXPECT_NEAR (dragBy ({}), coarse, 1e-9) << "the next plain drag is coarse again";
    EXPECT_TRUE (editor.describe (knob).contains ("Shift or Ctrl-drag: fine"));
}

TEST_F (EditorTest, EveryControlHasATooltipWithItsValue)
{
    auto components = componentsByName (editor);
    // These five buttons are not in the layout table and are added under their component names.
    // The names have to differ, or one entry would replace another and its control would go
    // unchecked.
    for (auto* c : std::initializer_list<juce::Component*> { &editor.slotA, &editor.slotB, &editor.copyButton,
                                                             &editor.undoButton, &editor.redoButton })
        components[c->getName()] = c;
    for (auto& [name, c] : components)
        if (dynamic_cast<tui::Card*> (c) == nullptr) // cards are decoration
        {
            EXPECT_TRUE (editor.tips.getTipFor (*c).isNotEmpty()) << name;
        }

    // The range conversion turns 3 seconds into the normalised value that the host interface
    // expects.
    param ("decay").setValueNotifyingHost (param ("decay").convertTo0to1 (3.0f));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The knob's parts show the knob's tip.
    const auto decayTip = editor.tips.getTipFor (editor.knob (tesk::Param::decay).slider);
    // Asks for the tip of the slider inside the knob. Just the start is compared, since the tip
    // goes on with further text.
    EXPECT_TRUE (decayTip.startsWith ("Decay: 3.00 s")) << decayTip;
    EXPECT_TRUE (editor.tips.getTipFor (editor.undoButton).contains ("Ctrl+Z"));
    EXPECT_TRUE (editor.tips.getTipFor (editor.redoButton).contains ("Ctrl+Y"));
    EXPECT_EQ (editor.tips.getTipFor (editor.updateButton), editor.updateButton.getTooltip());
}

// The caption takes the top 18 pixels, so a knob 12 high leaves 12 - 18 = -6 for the slider. The
// height has to be held at 0, not go negative.
TEST_F (EditorTest, KnobShorterThanItsCaptionGivesTheSliderNoHeight)
{
    editor.knob (tesk::Param::size).setSize (60, 12);
    EXPECT_EQ (editor.knob (tesk::Param::size).slider.getBounds(), juce::Rectangle<int> (0, 18, 60, 0));
}

// For each knob the parameter is moved first and the slider read, then the slider is moved and the
// parameter read.
TEST_F (EditorTest, EveryKnobIsBoundToItsParameterInBothDirections)
{
    struct Row
    {
        tui::Knob& knob;
        const char* id;
        const char* caption;
        bool big;
    };
    const Row rows[] = { { editor.knob (tesk::Param::size), "size", "Size", false },
                         { editor.knob (tesk::Param::width), "width", "Width", false },
                         { editor.knob (tesk::Param::diffusion), "diffusion", "Diffusion", false },
                         { editor.knob (tesk::Param::density), "density", "Density", false },
                         { editor.knob (tesk::Param::decay), "decay", "Decay", true },
                         { editor.knob (tesk::Param::predelay), "predelay", "Predelay", false },
                         { editor.knob (tesk::Param::attack), "attack", "Attack", false },
                         { editor.knob (tesk::Param::spread), "spread", "Spread", false },
                         { editor.knob (tesk::Param::ratioLo), "ratio_lo", "Low", false },
                         { editor.knob (tesk::Param::ratioMid), "ratio_mid", "Mid", false },
                         { editor.knob (tesk::Param::ratioHi), "ratio_hi", "High", false },
                         { editor.knob (tesk::Param::xoverLo), "xover_lo", "Low / Mid", false },
                         { editor.knob (tesk::Param::xoverHi), "xover_hi", "Mid / High", false },
                         { editor.knob (tesk::Param::echoInt), "echo_int", "Echo", false },
                         { editor.knob (tesk::Param::echoSize), "echo_size", "Echo Size", false },
                         { editor.knob (tesk::Param::modulation), "modulation", "Modulation", false },
                         { editor.knob (tesk::Param::loCut), "locut", "Lo Cut", false },
                         { editor.knob (tesk::Param::hiCut), "hicut", "Hi Cut", false },
                         { editor.knob (tesk::Param::dryDb), "dry_db", "Dry", false },
                         { editor.knob (tesk::Param::wetDb), "wet_db", "Wet", false } };

    // Every row gets its own value, so two knobs bound to swapped ids would show up.
    float normalised = 0.11f;
    // Grows by 0.03 per row, from 0.11 to 0.68 for the twentieth knob, so it stays within 0 to 1
    // and away from the 0.9 used for the opposite direction.
    for (const auto& row : rows)
    {
        auto& p = param (row.id);
        EXPECT_EQ (row.knob.label, row.caption) << row.id;
        EXPECT_EQ (row.knob.big, row.big) << row.id;

        // The message loop is not run between this and the next line, so the slider has to follow
        // within the call itself.
        p.setValueNotifyingHost (normalised);
        EXPECT_NEAR (row.knob.slider.getValue(), p.convertFrom0to1 (normalised), 1e-4) << row.id;

        row.knob.slider.setValue (p.convertFrom0to1 (0.9f), juce::sendNotificationSync);
        EXPECT_NEAR (p.getValue(), 0.9f, 1e-4) << row.id;

        // The double-click value is held in the slider's own units, such as seconds or decibels,
        // so the normalised default is converted before comparing.
        EXPECT_NEAR (row.knob.slider.getDoubleClickReturnValue(), p.convertFrom0to1 (p.getDefaultValue()), 1e-6)
            << row.id;
        normalised += 0.03f;
    }

    // The dry knob returns to the host default of 0 dB, not the engine's silent default.
    EXPECT_NEAR (editor.knob (tesk::Param::dryDb).slider.getDoubleClickReturnValue(), 0.0, 1e-4);
}

// Ties the knob list to the parameter table: each place is looked up by its parameter, and the
// table names the card and the caption the editor has to match.
TEST_F (EditorTest, EveryKnobSitsInsideTheCardOfItsParameter)
{
    const std::map<tesk::CardId, juce::Component*> cards {
        { tesk::CardId::space, &editor.spaceCard },   { tesk::CardId::time, &editor.timeCard },
        { tesk::CardId::tone, &editor.toneCard },     { tesk::CardId::character, &editor.characterCard },
        { tesk::CardId::filter, &editor.filterCard }, { tesk::CardId::output, &editor.outputCard },
    };
    // Counts the places per parameter. With 20 different keys and a count of 1 for each, no
    // parameter is missing its knob through another being listed twice.
    std::map<tesk::Param, int> knobsOf;
    for (const auto& place : TeskReverbEditor::knobPlaces())
    {
        const auto& info = tesk::paramInfo (place.param);
        ++knobsOf[place.param];
        // Stops with the parameter's id if its card is not in the map, where the at call below
        // would throw.
        ASSERT_EQ (cards.count (info.card), 1u) << info.id;
        const auto& knob = editor.knob (place.param);
        EXPECT_EQ (knob.label, info.label) << info.id;
        EXPECT_TRUE (cards.at (info.card)->getBounds().contains (knob.getBounds())) << info.id;
    }
    for (const auto& [param, count] : knobsOf)
        EXPECT_EQ (count, 1) << tesk::paramInfo (param).id;
    EXPECT_EQ (knobsOf.size(), 20u);
}

TEST_F (EditorTest, ChoicesAndSwitchesAreBoundToTheirParameters)
{
    EXPECT_EQ (editor.typeBox.getNumItems(), 13);
    EXPECT_EQ (editor.typeBox.getItemText (12), "Tone");
    EXPECT_EQ (editor.qualityBox.getNumItems(), 3);

    param ("type").setValueNotifyingHost (param ("type").convertTo0to1 (7));
    EXPECT_EQ (editor.typeBox.getText(), "Span");
    // Combo box ids start at 1 because JUCE uses 0 for no selection, while the parameter counts
    // from 0, so id 3 has to arrive as 2.
    editor.qualityBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_NEAR (param ("quality").convertFrom0to1 (param ("quality").getValue()), 2.0f, 1e-6);

    struct Row
    {
        juce::ToggleButton& toggle;
        const char* id;
        const char* text;
    };
    for (const auto& row : { Row { editor.precisionToggle, "precision", "64-bit" },
                             Row { editor.dryToggle, "dry_on", "Dry" }, Row { editor.wetToggle, "wet_on", "Wet" } })
    {
        EXPECT_EQ (row.toggle.getButtonText(), row.text);
        // Flips whatever the switch is set to, so the test holds for either default. A switch
        // counts as on from 0.5 upwards.
        const bool before = param (row.id).getValue() >= 0.5f;
        row.toggle.setToggleState (! before, juce::sendNotificationSync);
        EXPECT_EQ (param (row.id).getValue() >= 0.5f, ! before) << row.id;
    }
}

TEST_F (EditorTest, StepTypeWrapsAroundTheThirteenRoomTypes)
{
    auto& type = param ("type");
    // Converting the normalised float back can land just under a whole number, and a plain cast
    // would turn 4.9999 into 4, so the value is rounded.
    auto typeIndex = [&] { return (int) std::lround (type.convertFrom0to1 (type.getValue())); };
    struct Case
    {
        int from, delta, to;
    };
    // The two ends wrap, 0 back to 12 and 12 on to 0, and 5 is stepped both ways to show that the
    // middle of the list moves by one.
    for (const auto& c : { Case { 0, -1, 12 }, Case { 12, +1, 0 }, Case { 5, +1, 6 }, Case { 5, -1, 4 } })
    {
        type.setValueNotifyingHost (type.convertTo0to1 ((float) c.from));
        editor.stepType (c.delta);
        EXPECT_EQ (typeIndex(), c.to) << c.from << " by " << c.delta;
    }
    type.setValueNotifyingHost (0.0f);
    // triggerClick posts the click as a message, so the type changes only once the loop below has
    // run.
    editor.typePrev.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (typeIndex(), 12);
}

// The name is changed in the processor behind the editor's back, and the button has to catch up by
// itself within the 250 ms that the loop runs.
TEST_F (EditorTest, TimerShowsThePresetNameAndKeepsTheUpdateButtonHiddenWithoutANewerVersion)
{
    processor.presets.setCurrentName ("Renamed Elsewhere");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_EQ (editor.presetButton.getButtonText(), "Renamed Elsewhere");
    EXPECT_FALSE (editor.updateButton.isVisible());
    EXPECT_TRUE (editor.updateButton.getButtonText().isEmpty());
    EXPECT_EQ (editor.updateButton.getTooltip(), "A new version of TeskReverb is available. Click to download it.");
}

TEST_F (EditorTest, RendersToAPngWithTheDarkPalette)
{
    processor.presets.setCurrentName ("Kestrin Signature");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400); // preset name, first impulse render

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // The cards start at x = 20, so x = 8 is in the bare margin and shows the window's background.
    EXPECT_EQ (image.getPixelAt (8, 300), tui::Colours::coal);
    EXPECT_EQ (image.getPixelAt (30, 90), tui::Colours::ash); // inside the Space card, left of its title

    const char* dir = std::getenv ("TESK_SCREENSHOT_DIR");
    // Falls back to the temporary folder when the variable is unset or empty, so this test writes
    // its picture on each run, unlike the other snapshot tests.
    auto folder =
        dir != nullptr && *dir != 0 ? juce::File (dir) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("editor.png");
    ASSERT_TRUE (testing_support::writePng (image, file));
    // A rough check that the file holds a detailed picture, since a single flat colour would
    // compress to far less.
    EXPECT_GT (file.getSize(), 10000);
}

TEST_F (EditorTest, RendersSharplyAt150Percent)
{
    editor.setScale (1.5f);
    processor.presets.setCurrentName ("Kestrin Signature");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 1680);
    ASSERT_EQ (image.getHeight(), 1020);
    // The same two spots as in the 100 % picture, multiplied by 1.5: (8, 300) becomes (12, 450)
    // and (30, 90) becomes (45, 135).
    EXPECT_EQ (image.getPixelAt (12, 450), tui::Colours::coal);
    EXPECT_EQ (image.getPixelAt (45, 135), tui::Colours::ash);

    // Drawn at the new size, not magnified: the Space card's 1 px outline stays a hard edge
    // (card from x = 20 at 100 %, so 30 at 150 %), where a magnified picture would smear it over two pixels.
    const int y = 300;
    // Two pixels left of the card's edge at 30 must still be pure background, and two pixels right
    // of it already pure card colour. Row 300 is y = 200 at 100 %, well away from the card's
    // corners.
    EXPECT_EQ (image.getPixelAt (28, y), tui::Colours::coal);
    EXPECT_EQ (image.getPixelAt (32, y), tui::Colours::ash);

    const char* dir = std::getenv ("TESK_SCREENSHOT_DIR");
    if (dir != nullptr && *dir != 0)
    {
        juce::File folder (dir);
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (testing_support::writePng (image, folder.getChildFile ("editor-150.png")));
    }
}

} // namespace
