// A knob's text box as a musician uses it: click the value, type, press
// Return. What is typed reads as the value it says, with the knob's own text
// and the usual short forms; beyond the range it clamps; text that cannot be
// read leaves the knob where it was.

#include "editor/EditorSize.h"
#include "editor/PluginEditor.h"
#include "plugin/ParameterText.h"

#include <gtest/gtest.h>

using tesk::Param;

namespace
{

struct KnobTextBoxTest : ::testing::Test
{
    KnobTextBoxTest() { tui::EditorSize::settingsFile().deleteFile(); }
    ~KnobTextBoxTest() override { tui::EditorSize::settingsFile().deleteFile(); }

    TeskReverbProcessor processor;
    TeskReverbEditor editor { processor };

    /** The text box under p's knob: what it shows. */
    juce::String shown (Param p)
    {
        auto& slider = editor.knob (p).slider;
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();
        return {};
    }

    /** Opens p's text box, types text over what it shows and presses Return. */
    void type (Param p, const juce::String& text)
    {
        auto& slider = editor.knob (p).slider;
        slider.showTextBox();
        juce::TextEditor* field = nullptr;
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                field = label->getCurrentTextEditor();
        ASSERT_NE (field, nullptr) << tesk::paramInfo (p).id;
        field->setText (text, true);
        field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The field hands its text on from the message loop, as it does for a key press.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
            {
                EXPECT_EQ (label->getCurrentTextEditor(), nullptr) << tesk::paramInfo (p).id << ": still editing";
            }
    }

    double plain (Param p) { return processor.hostParameters.plain (p); }
    juce::String text (Param p) { return tesk::parameterText (p, plain (p)); }
};

TEST_F (KnobTextBoxTest, EveryKnobTakesItsOwnTextBackAtItsBoundsAndMiddle)
{
    for (const auto& place : TeskReverbEditor::knobPlaces())
    {
        const auto p = place.param;
        const auto& info = tesk::paramInfo (p);
        for (const double v : { info.min, 0.5 * (info.min + info.max), info.max })
        {
            processor.hostParameters.setPlain (p, v);
            const auto own = shown (p);
            SCOPED_TRACE (std::string (info.id) + " " + own.toStdString());
            ASSERT_EQ (own, tesk::parameterText (p, v));
            processor.hostParameters.setPlain (p, info.def == v ? info.max : info.def);
            type (p, own);
            EXPECT_EQ (text (p), own);
            EXPECT_EQ (shown (p), own);
        }
    }
}

TEST_F (KnobTextBoxTest, TypedFormsMeanWhatTheySay)
{
    struct Case
    {
        Param p;
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        { Param::hiCut, "8 k", "8.00 kHz" },   { Param::hiCut, "8k", "8.00 kHz" },
        { Param::hiCut, "8 kHz", "8.00 kHz" }, { Param::hiCut, "8.5k", "8.50 kHz" },
        { Param::hiCut, "8000", "8.00 kHz" },  { Param::hiCut, "Off", "Off" },
        { Param::hiCut, "100 kHz", "Off" },    { Param::xoverLo, "1k", "1.00 kHz" },
        { Param::xoverHi, "1k", "1.00 kHz" },  { Param::loCut, "off", "Off" },
        { Param::decay, "1500 ms", "1.50 s" }, { Param::decay, "90", "40.0 s" },
        { Param::predelay, "1 s", "1000 ms" }, { Param::echoSize, "0.2 s", "200 ms" },
        { Param::dryDb, "-inf", "-inf dB" },   { Param::wetDb, "-6 dB", "-6.0 dB" },
        { Param::wetDb, "+20", "6.0 dB" },     { Param::diffusion, "45%", "45 %" },
        { Param::ratioMid, "1.2x", "1.20x" },  { Param::width, "200", "180\xc2\xb0" },
    };
    for (const auto& c : cases)
    {
        type (c.p, c.typed);
        EXPECT_EQ (text (c.p), juce::String (juce::CharPointer_UTF8 (c.result)))
            << tesk::paramInfo (c.p).id << " \"" << c.typed << "\"";
    }
}

TEST_F (KnobTextBoxTest, TextThatCannotBeReadLeavesTheKnobWhereItWas)
{
    const std::pair<Param, double> knobs[] = {
        { Param::hiCut, 6500.0 }, { Param::decay, 3.3 }, { Param::dryDb, -12.0 }, { Param::predelay, 40.0 }
    };
    for (const auto& [p, v] : knobs)
    {
        processor.hostParameters.setPlain (p, v);
        const auto before = text (p);
        for (const char* typed : { "abc", "", "0x10", "1e3", "loud" })
        {
            type (p, typed);
            EXPECT_EQ (text (p), before) << tesk::paramInfo (p).id << " \"" << typed << "\"";
            EXPECT_EQ (shown (p), before) << tesk::paramInfo (p).id << " \"" << typed << "\"";
        }
    }
}

} // namespace
