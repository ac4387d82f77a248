/*
 * Tests the undo history and the two setting slots through a real processor and editor. Edits go
 * in as parameter gestures, made-up mouse drags, key presses or calls on the editor; the outcome
 * is read back as parameter values, preset name, live slot and history size. Each test gets a
 * fresh fixture, and within a test the order of steps matters, since every undo or redo is judged
 * against a state captured earlier.
 */
#include "editor/EditorSize.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using tesk::Param;

namespace
{

struct EditSessionTest : ::testing::Test
{
    EditSessionTest() { tui::EditorSize::settingsFile().deleteFile(); }

    // Declared before the editor, which is built on it and so must be destroyed first; session
    // refers to a member of the processor.
    TeskReverbProcessor processor;
    TeskReverbEditor editor { processor };
    tesk::EditSession& session = processor.editSession;

    juce::RangedAudioParameter& param (Param p) { return processor.hostParameters.parameter (p); }
    // The value in the parameter's own units, where getValue() gives it normalised to 0..1.
    float plain (Param p) { return param (p).convertFrom0to1 (param (p).getValue()); }

    /** Sets p as one edit of the editor's controls would: one gesture. */
    void edit (Param p, float value)
    {
        auto& q = param (p);
        // The begin and end calls are what make this an undo step: a bare setValueNotifyingHost
        // counts as automation and leaves the history alone.
        q.beginChangeGesture();
        q.setValueNotifyingHost (q.convertTo0to1 (value));
        q.endChangeGesture();
    }

    /** What the user sees of a session: every value, the preset name and the live slot. */
    struct Seen
    {
        std::array<float, tesk::numParams> values;
        juce::String presetName;
        int slot;
        // Floats are compared exactly on purpose: undo has to bring back the very value, not one
        // close to it.
        bool operator== (const Seen& o) const
        {
            return values == o.values && presetName == o.presetName && slot == o.slot;
        }
        // Found by GoogleTest when a comparison fails. It prints three of the values, so a
        // difference in any other parameter fails the test without showing in the message.
        friend void PrintTo (const Seen& s, std::ostream* out)
        {
            *out << "\"" << s.presetName << "\", slot " << s.slot << ", decay " << s.values[Param::decay] << ", size "
                 << s.values[Param::size] << ", width " << s.values[Param::width];
        }
    };

    Seen seen() { return { values(), processor.presets.currentName(), session.activeSlot() }; }

    std::array<float, tesk::numParams> values()
    {
        std::array<float, tesk::numParams> v {};
        for (int i = 0; i < tesk::numParams; ++i)
            v[(size_t) i] = param (static_cast<Param> (i)).getValue();
        return v;
    }

    /** Drags the impulse view sideways by dx pixels in steps, as the mouse would. */
    void dragImpulseView (float dx)
    {
        auto& view = editor.impulseView;
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> start { 100, 60 };
        const auto at = [&] (juce::Point<float> pos) {
            // Every event carries the same press position and time, so the view can work out the
            // distance dragged; the last argument says whether the mouse has moved from there.
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, {}, 0, 0, 0, 0, 0, &view,
                                     &view, now, start, now, 1, pos != start);
        };
        view.mouseDown (at (start));
        // With dx = 120 the pointer goes from x = 100 to 220 in ten steps of 12 pixels, and is
        // released where the last step ended.
        for (int i = 1; i <= 10; ++i)
            view.mouseDrag (at (start + juce::Point<float> (dx * (float) i / 10, 0)));
        view.mouseUp (at (start + juce::Point<float> (dx, 0)));
    }
};

/** Records which parameters the host is told about. */
struct HostSpy : juce::AudioProcessorListener
{
    // Listens from here until it is destroyed, so a test creates it after its preparing edits to
    // keep those out of the record. The processor must outlive it.
    explicit HostSpy (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostSpy() override { processor.removeListener (this); }
    // Being a set, it counts a parameter reported twice once; the reported value is ignored.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.insert (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    juce::AudioProcessor& processor;
    std::set<int> changed;
};

TEST_F (EditSessionTest, SwitchEditSwitchBackRestoresEachSlotExactlyAndLeavesTheMix)
{
    edit (Param::decay, 3.0f);
    edit (Param::size, 20.0f);
    const auto a = values();

    editor.switchSlot(); // B starts as a copy of A
    EXPECT_EQ (session.activeSlot(), 1);
    EXPECT_EQ (values(), a);
    edit (Param::decay, 7.5f);
    edit (Param::type, 4.0f);
    edit (Param::dryDb, -12.0f); // the mix is not part of a slot
    const auto b = values();

    editor.switchSlot();
    EXPECT_EQ (session.activeSlot(), 0);
    for (int i = 0; i < tesk::numParams; ++i)
    {
        // Mix parameters keep what was last set, whichever slot is live: dryDb stays at the -12
        // set in B, while decay returns from 7.5 to A's 3.
        const auto expected = tesk::paramInfo ((Param) i).mix ? b[(size_t) i] : a[(size_t) i];
        EXPECT_EQ (values()[(size_t) i], expected) << tesk::paramInfo ((Param) i).id;
    }

    editor.switchSlot();
    EXPECT_EQ (values(), b);
}

TEST_F (EditSessionTest, SwitchTellsTheHostOfEveryValueThatChangesAndNoOther)
{
    editor.switchSlot();
    edit (Param::decay, 9.0f);
    edit (Param::hiCut, 4000.0f);

    // Created after the edits, so it hears only the switch back. B began as a copy of A, which
    // leaves decay and hiCut as the two values that differ.
    HostSpy spy (processor);
    editor.switchSlot();
    EXPECT_EQ (spy.changed,
               (std::set<int> { param (Param::decay).getParameterIndex(), param (Param::hiCut).getParameterIndex() }));
}

TEST_F (EditSessionTest, CopyPutsTheLiveSlotIntoTheOther)
{
    // Switching there and back fills B first, so the copy below has to overwrite a slot that
    // already holds settings.
    editor.switchSlot();
    editor.switchSlot(); // back on A; B holds the same settings
    edit (Param::decay, 11.0f);
    editor.copySlot();
    editor.switchSlot();
    EXPECT_FLOAT_EQ (plain (Param::decay), 11.0f);
    // B is live now, so the tip names the opposite direction to the copy just made.
    EXPECT_EQ (editor.tips.getTipFor (editor.copyButton), "Copy setting B to A");
}

TEST_F (EditSessionTest, DragPresetLoadAndSwitchUndoAndRedoInOrder)
{
    const auto start = values();
    const auto startName = processor.presets.currentName();

    // Sizes are compared with this one, so the test does not depend on how many steps the history
    // starts with.
    const size_t before = session.historySize();
    dragImpulseView (120);
    EXPECT_EQ (session.historySize(), before + 1); // the whole drag is one step
    const auto dragged = values();
    EXPECT_NE (dragged, start);

    editor.stepPreset (+1);
    const auto loaded = values();
    const auto loadedName = processor.presets.currentName();
    EXPECT_EQ (session.historySize(), before + 2); // all of a preset's values are one step
    EXPECT_EQ (session.undoName(), "Preset " + loadedName);

    editor.switchSlot();
    // Makes B differ from A, so that undoing this edit and undoing the switch before it are
    // separate steps.
    edit (Param::decay, 0.5f);
    const auto inB = values();

    const auto ctrl = juce::ModifierKeys::commandModifier;
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_EQ (values(), loaded); // the knob edit in B, then...
    editor.undo(); // ... the switch
    // B started as a copy of A, so the values are the same before and after this undo; only the
    // slot number shows that the switch was taken back.
    EXPECT_EQ (session.activeSlot(), 0);
    EXPECT_EQ (values(), loaded);
    editor.undo();
    EXPECT_EQ (values(), dragged);
    EXPECT_EQ (processor.presets.currentName(), startName);
    editor.undo();
    EXPECT_EQ (values(), start);
    EXPECT_FALSE (session.canUndo());
    EXPECT_FALSE (editor.undoButton.isEnabled());

    editor.redo();
    EXPECT_EQ (values(), dragged);
    // Redo has two shortcuts, Ctrl+Shift+Z here and Ctrl+Y below; each must report the key as
    // handled and move one step on.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('Z', ctrl | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (values(), loaded);
    EXPECT_EQ (processor.presets.currentName(), loadedName);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('y', ctrl, 0)));
    EXPECT_EQ (session.activeSlot(), 1);
    editor.redo();
    EXPECT_EQ (values(), inB);
    EXPECT_FALSE (session.canRedo());
}

// Each step of a sequence is checked by what it leaves (values, preset name, slot), so a history that drops,
// keeps or replays the wrong step shows even where the undo and redo flags look right.
TEST_F (EditSessionTest, UndoRedoAndNewEditsLeaveTheStatesOfTheHistoryTheyFollow)
{
    const auto start = seen();
    edit (Param::decay, 3.0f);
    const auto decayed = seen();
    edit (Param::size, 20.0f);
    const auto sized = seen();
    // If the two states were equal, the checks after the undo could not tell whether the size edit
    // had been taken back.
    ASSERT_FALSE (sized == decayed);

    editor.undo();
    EXPECT_EQ (seen(), decayed);
    edit (Param::width, 40.0f); // drops the size edit from the history
    const auto widened = seen();
    // The new edit left nothing to redo, so this must change nothing.
    editor.redo();
    EXPECT_EQ (seen(), widened);
    editor.undo();
    EXPECT_EQ (seen(), decayed);
    editor.undo();
    EXPECT_EQ (seen(), start);
    editor.undo(); // nothing before the start
    EXPECT_EQ (seen(), start);
    editor.redo();
    EXPECT_EQ (seen(), decayed);
    editor.redo();
    EXPECT_EQ (seen(), widened);

    editor.stepPreset (+1);
    const auto loaded = seen();
    ASSERT_NE (loaded.presetName, start.presetName);
    editor.switchSlot();
    const auto inB = seen();
    edit (Param::decay, 0.5f);
    const auto editedInB = seen();
    ASSERT_EQ (editedInB.slot, 1);

    // Going back undoes the edit in B, then the switch, then the preset; each entry is the state
    // left after one undo.
    for (const auto* expected : { &inB, &loaded, &widened })
    {
        editor.undo();
        EXPECT_EQ (seen(), *expected);
    }
    // The same three steps forwards, starting from the state before the preset.
    for (const auto* expected : { &loaded, &inB, &editedInB })
    {
        editor.redo();
        EXPECT_EQ (seen(), *expected);
    }

    // Switching back to A is a step of its own, so the first undo below returns to B with its edit
    // still in place.
    editor.switchSlot();
    EXPECT_EQ (seen(), loaded);
    for (const auto* expected : { &editedInB, &inB, &loaded })
    {
        editor.undo();
        EXPECT_EQ (seen(), *expected);
    }

    // Back before the first switch, B was never filled: a new switch replaces the undone ones and copies A.
    editor.switchSlot();
    // Not the state with decay at 0.5: B is filled from A again instead of keeping what it held
    // before the undos.
    EXPECT_EQ (seen(), inB);
    editor.redo(); // the edit in B went with the history it followed
    EXPECT_EQ (seen(), inB);
    // Takes back the new switch; the next undo takes back the preset, showing that the steps
    // before the switch survived.
    editor.undo();
    EXPECT_EQ (seen(), loaded);
    editor.undo();
    EXPECT_EQ (seen(), widened);
}

TEST_F (EditSessionTest, AWholeKnobDragIsOneStep)
{
    auto& slider = editor.knob (tesk::Param::size).slider;
    // Gives the knob a known size, with the press at its centre.
    slider.setBounds (0, 0, 100, 100);
    const auto before = session.historySize();
    const auto startValue = plain (Param::size);
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> start { 50, 50 };
    const auto at = [&] (juce::Point<float> pos) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, {}, 0, 0, 0, 0, 0, &slider,
                                 &slider, now, start, now, 1, pos != start);
    };
    slider.mouseDown (at (start));
    // Eight moves of 5 pixels upwards, 40 in all, released at the last position.
    for (int i = 1; i <= 8; ++i)
        slider.mouseDrag (at (start - juce::Point<float> (0, 5.0f * (float) i)));
    slider.mouseUp (at (start - juce::Point<float> (0, 40)));

    // Without a changed value, the single step and the undo below would prove nothing.
    EXPECT_NE (plain (Param::size), startValue);
    EXPECT_EQ (session.historySize(), before + 1);
    editor.undo();
    EXPECT_EQ (plain (Param::size), startValue);
}

TEST_F (EditSessionTest, UndoTellsTheHostAndANewEditDropsTheRedoSteps)
{
    edit (Param::decay, 6.0f);
    // Created after the edit, so only the undo's own notification is recorded.
    HostSpy spy (processor);
    editor.undo();
    EXPECT_EQ (spy.changed, std::set<int> { param (Param::decay).getParameterIndex() });

    // The undone decay edit was waiting to be redone; a new edit has to discard it.
    edit (Param::size, 30.0f);
    EXPECT_FALSE (session.canRedo());
}

TEST_F (EditSessionTest, HistoryDoesNotGrowFromAnotherThreadOrFromAutomation)
{
    const size_t before = session.historySize();
    std::thread audio ([this] {
        // Complete gestures with values from 1.0 to 10.9, so the thread they come from is the
        // reason that they add no steps.
        for (int i = 0; i < 100; ++i)
            edit (Param::decay, 1.0f + (float) i * 0.1f);
    });
    // The thread has to finish before the history is read and before the fixture it uses goes
    // away.
    audio.join();
    param (Param::size).setValueNotifyingHost (0.3f); // host automation: no gesture
    EXPECT_EQ (session.historySize(), before);
}

TEST_F (EditSessionTest, HistoryKeepsTheLatestStepsOnly)
{
    // The values run from 1 to 20 and start over, so each edit differs from the one before; a
    // repeated value would add no step. The 50 extra edits push the history past its limit.
    for (int i = 0; i < (int) tesk::EditSession::maxSteps + 50; ++i)
        edit (Param::decay, 1.0f + (float) (i % 20));
    EXPECT_EQ (session.historySize(), tesk::EditSession::maxSteps);
}

TEST_F (EditSessionTest, AClickOrGestureThatChangesNothingAddsNoStep)
{
    const size_t before = session.historySize();
    // A complete gesture that writes the current value back.
    edit (Param::decay, plain (Param::decay));
    editor.slotA.triggerClick(); // A is live already
    // triggerClick only posts the click, so the message loop has to run before the click can have
    // any effect.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (session.historySize(), before);
}

} // namespace
