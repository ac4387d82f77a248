/*
 * Drives the editor's preset row on a real processor: the menu, the arrows, the save dialog,
 * loading from a file, reset and the name on the button. Menus are built as data and flattened to
 * text lines, so they are compared without being opened, while dialogs open for real and are
 * closed through exitModalState. The tests share one user preset folder on disk, which the fixture
 * deletes before and after a test. Clicks and dialog results arrive through the message loop, so
 * the helpers and tests run it for a short while before they look.
 */
#include "editor/PluginEditor.h"
#include "support/ProcessorInternals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{

/** One line per menu item: "id text", "-" for a separator, "[text]" then indented items for a submenu;
    a trailing "*" marks a tick, "(off)" a disabled item. */
void describe (const juce::PopupMenu& menu, std::vector<std::string>& out, const std::string& indent = {})
{
    // Without its recursive flag the iterator stays on one level. Submenus are reached only
    // through the call below, which is what gives their items two more spaces of indent.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.push_back (indent + "-");
        else if (item.subMenu != nullptr)
        {
            out.push_back (indent + "[" + item.text.toStdString() + "]");
            describe (*item.subMenu, out, indent + "  ");
        }
        else
            out.push_back (indent + std::to_string (item.itemID) + " " + item.text.toStdString()
                           + (item.isTicked ? " *" : "") + (item.isEnabled ? "" : " (off)"));
    }
}

std::vector<std::string> describe (const juce::PopupMenu& menu)
{
    std::vector<std::string> out;
    describe (menu, out);
    return out;
}

/** The entry indexes of a preset menu's items, top to bottom through the submenus. */
std::vector<int> menuEntryOrder (const juce::PopupMenu& menu)
{
    std::vector<int> order;
    // The recursive iterator goes down into a submenu at the place where it stands, so the order
    // is the one the eye follows. Commands (1 and 2) and notes (-1 and -2) fall below firstEntryId
    // and drop out; id 1004 gives entry index 4.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID >= TeskReverbEditor::firstEntryId)
            order.push_back (it.getItem().itemID - TeskReverbEditor::firstEntryId);
    return order;
}

struct PresetRowTest : ::testing::Test
{
    // The body runs after the members are built, so the list may already hold files from the
    // folder; the rescan after the deletion drops them.
    PresetRowTest()
    {
        folder.deleteRecursively();
        processor.presets.rescan();
    }

    ~PresetRowTest() override { folder.deleteRecursively(); }

    // The order of these members matters: editor and presets refer to processor, so it must be
    // built before them and destroyed after them.
    TeskReverbProcessor processor;
    TeskReverbEditor editor { processor };
    tesk::Presets& presets = processor.presets;
    juce::File folder = tesk::Presets::userFolder();

    /** The modal dialog open after the message loop has run a little, or nullptr. */
    static juce::AlertWindow* openDialog()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        // The cast gives nullptr both when nothing is modal and when the modal component is not an
        // alert window.
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    /** The dialog's read-only text (the reason a name was refused), empty when it has none. */
    static juce::String textBlockOf (juce::AlertWindow& dialog)
    {
        for (auto* child : dialog.getChildren())
            if (auto* text = dynamic_cast<juce::TextEditor*> (child); text != nullptr && text->isReadOnly())
                return text->getText();
        return {};
    }

    /** Types name into the save dialog and presses Save; the dialog that follows, or nullptr. */
    juce::AlertWindow* saveAs (const juce::String& name)
    {
        // triggerClick only posts the click; the dialog exists once openDialog has run the loop.
        editor.saveButton.triggerClick();
        auto* dialog = openDialog();
        // This nullptr looks the same as a save that went through, so callers that expect nullptr
        // also check the saved file or the name shown.
        if (dialog == nullptr)
            return nullptr;
        dialog->getTextEditor ("name")->setText (name);
        // Result 1 is Save and 0 is Cancel. The result is acted on from the message loop, so the
        // last openDialog finds the name dialog again with a reason, the question about replacing,
        // or nothing when the name was accepted.
        dialog->exitModalState (1);
        return openDialog();
    }

    juce::RangedAudioParameter& param (const char* id)
    {
        return processor.hostParameters.parameter (tesk::paramWithId (id));
    }
    float plain (const char* id) { return processor.hostParameters.hostValue (tesk::paramWithId (id)).load(); }
    // setValueNotifyingHost takes a value from 0 to 1, so the plain one goes through the
    // parameter's own range first. The round trip can round, which is why tests compare values set
    // here with a small tolerance.
    void setPlain (const char* id, float v) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (v)); }

    // Writes a file under the user folder, making subfolders as needed, since the fixture has
    // deleted the folder itself. The default content has no name attribute, so the preset goes by
    // its file name. The list does not know the file until a rescan; loadPresetFile needs none.
    juce::File writeUserFile (const juce::String& relativePath, const juce::String& content = "<Preset decay=\"3\"/>")
    {
        auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    /** A hand-made list of entries: (category, name, factory). */
    static tesk::Presets::List entriesOf (std::initializer_list<std::tuple<const char*, const char*, bool>> list)
    {
        // Only the fields the menu shows are filled in, with no preset behind them, so such a list
        // serves to build menus and not to load from.
        tesk::Presets::List entries;
        for (const auto& [category, name, factory] : list)
        {
            auto e = std::make_unique<tesk::Presets::Entry>();
            e->category = category;
            e->name = name;
            e->factory = factory;
            entries.push_back (std::move (e));
        }
        return entries;
    }
};

TEST_F (PresetRowTest, MenuWithoutUserPresetsOffersNoneYet)
{
    const auto lines = describe (TeskReverbEditor::buildPresetMenu (presets.entries(), 0));

    // "Default" first, then the factory categories in ascending order.
    ASSERT_GE (lines.size(), 7u);
    EXPECT_EQ (lines[0], "1000 Default *");
    std::vector<std::string> submenus;
    for (const auto& l : lines)
        if (l.front() == '[')
            submenus.push_back (l);
    EXPECT_EQ (submenus, (std::vector<std::string> { "[Creative]", "[Drums]", "[Instruments]", "[Signature]",
                                                     "[Spaces]", "[Vocals]" }));

    // Safe to take five lines from the end because of the size check above. With no user entries
    // and no notes, a disabled line stands where the User submenu would be.
    const std::vector<std::string> tail (lines.end() - 5, lines.end());
    EXPECT_EQ (tail, (std::vector<std::string> { "-", "-1 User presets: none yet (off)", "-", "1 Load preset file...",
                                                 "2 Show user preset folder" }));
}

TEST_F (PresetRowTest, MenuGroupsFactoryAndUserEntriesByCategoryWithIdsFromTheListIndex)
{
    // Categories are sorted but ids keep the list index: Mine is at index 5 and gets 1005, Also
    // Mine is at 8 and gets 1008. Inside a category the list order stays, so Plate (1) comes
    // before Hall (3). User entries without a category come before the category submenus.
    const auto entries = entriesOf ({ { "", "Default", true },
                                      { "Vocals", "Plate", true },
                                      { "Drums", "Room", true },
                                      { "Vocals", "Hall", true },
                                      { "drums", "lower case sorts after upper", true },
                                      { "", "Mine", false },
                                      { "Pads", "Wide", false },
                                      { "Keys", "Soft", false },
                                      { "", "Also Mine", false } });

    const std::vector<std::string> expected {
        "1000 Default",
        "[Drums]",
        "  1002 Room",
        "[Vocals]",
        "  1001 Plate",
        "  1003 Hall",
        "[drums]",
        "  1004 lower case sorts after upper",
        "-",
        "[User]",
        "  1005 Mine",
        "  1008 Also Mine",
        "  [Keys]",
        "    1007 Soft *",
        "  [Pads]",
        "    1006 Wide",
        "-",
        "1 Load preset file...",
        "2 Show user preset folder",
    };
    // Index 7 is Soft, two submenus deep, so the tick must be found by index and not by place in
    // the menu.
    EXPECT_EQ (describe (TeskReverbEditor::buildPresetMenu (entries, 7)), expected);
}

TEST_F (PresetRowTest, NextAndPreviousStepInTheMenusOrderAndWrap)
{
    // Written out of alphabetical order and with one file in a subfolder, so that stepping has
    // both loose and grouped user entries to pass through.
    writeUserFile ("B.teskpreset");
    writeUserFile ("Pads/A.teskpreset");
    writeUserFile ("A.teskpreset");
    presets.rescan();
    const auto listed = menuEntryOrder (TeskReverbEditor::buildPresetMenu (presets.entries(), -1));
    const int n = (int) presets.entries().size();
    // Equal sizes are needed for the wrap arithmetic below, which uses n as the length of both
    // lists.
    ASSERT_EQ ((int) listed.size(), n);

    ASSERT_TRUE (presets.load (listed.front()));
    // At step n the index n % n is 0, so the last round checks the wrap from the bottom of the
    // menu to its top.
    for (int step = 1; step <= n; ++step)
    {
        editor.stepPreset (+1);
        EXPECT_EQ (presets.currentIndex(), listed[(size_t) (step % n)]) << "step " << step;
    }
    // Backwards the wrap comes first: step 1 expects index n - 1, and step n ends at 0 again,
    // where the walk began.
    for (int step = 1; step <= n; ++step)
    {
        editor.stepPreset (-1);
        EXPECT_EQ (presets.currentIndex(), listed[(size_t) ((n - step) % n)]) << "back " << step;
    }
    EXPECT_EQ (presets.currentName(), presets.entries()[(size_t) listed.front()]->name);
}

TEST_F (PresetRowTest, NextStaysPutWhenTheNextUserFileHasGone)
{
    const auto file = writeUserFile ("A.teskpreset");
    presets.rescan();
    // Deleted after the rescan and without another one, so the list still holds an entry whose
    // file is gone.
    ASSERT_TRUE (file.deleteFile());
    const auto listed = menuEntryOrder (TeskReverbEditor::buildPresetMenu (presets.entries(), -1));
    // Factory entries come before user entries in the menu, so the last of them stands at
    // factoryCount - 1 and the missing file is next.
    const int lastFactory = listed[(size_t) presets.factoryCount() - 1];

    ASSERT_TRUE (presets.load (lastFactory));
    editor.stepPreset (+1);
    // The second press must start from the same preset as the first; a failed step that had moved
    // the position would wrap to the top here.
    editor.stepPreset (+1);
    EXPECT_EQ (presets.currentIndex(), lastFactory);
    EXPECT_EQ (presets.currentName(), presets.entries()[(size_t) lastFactory]->name);
}

TEST_F (PresetRowTest, SavedPresetIsTickedInTheMenuAndShownOnTheButton)
{
    ASSERT_TRUE (presets.saveUserPreset ("My Mix").wasOk());
    const auto lines = describe (TeskReverbEditor::buildPresetMenu (presets.entries(), presets.currentIndex()));
    // The saved preset is the only user entry, so its index equals factoryCount, and the two
    // leading spaces place it inside the User submenu.
    EXPECT_NE (
        std::find (lines.begin(), lines.end(), "  " + std::to_string (1000 + presets.factoryCount()) + " My Mix *"),
        lines.end());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_EQ (editor.presetButton.getButtonText(), "My Mix");
}

TEST_F (PresetRowTest, SaveDialogOffersTheCurrentNameAndSavesWhatIsTyped)
{
    // Sets the name alone, without a load. The dialog offers it even though it belongs to a
    // factory preset and would be refused on Save.
    presets.setCurrentName ("Kestrin Signature");
    editor.saveButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Kestrin Signature");

    // The blanks around the name must be trimmed from both the file name and the current name.
    dialog->getTextEditor ("name")->setText ("  Typed Name ");
    dialog->exitModalState (1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (folder.getChildFile ("Typed Name.teskpreset").existsAsFile());
    EXPECT_EQ (presets.currentName(), "Typed Name");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (PresetRowTest, CancelledSaveDialogWritesNothing)
{
    editor.saveButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Not Saved");
    dialog->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Folders count here too, so a cancelled save must not leave even an empty subfolder behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PresetRowTest, LoadingAFileIsOneUndoStepAndAFailedLoadNone)
{
    const auto file = writeUserFile ("Night Drive.teskpreset", "<Preset decay=\"6.5\"/>");
    const auto decayBefore = plain ("decay");
    const auto steps = editor.session.historySize();

    EXPECT_FALSE (editor.loadPresetFile (folder.getChildFile ("missing.teskpreset")));
    EXPECT_EQ (editor.session.historySize(), steps);

    // The file has no name attribute, so the undo step below takes its name from the file, without
    // the extension.
    ASSERT_TRUE (editor.loadPresetFile (file));
    EXPECT_NEAR (plain ("decay"), 6.5f, 1e-4);
    EXPECT_EQ (editor.session.historySize(), steps + 1);
    EXPECT_EQ (editor.session.undoName(), "Preset file Night Drive");
    editor.undo();
    // Compared exactly: undo must bring back the very value that was there, not one near it.
    EXPECT_EQ (plain ("decay"), decayBefore);
}

TEST_F (PresetRowTest, MenuResultsLoadEntriesAndIgnoreDismissal)
{
    editor.handlePresetMenuResult (1000 + 36);
    EXPECT_EQ (presets.currentIndex(), 36);
    EXPECT_EQ (presets.currentName(), "Kestrin Signature");
    // None of these three picks an entry: 0 is what a dismissed menu returns, -1 is the id of a
    // disabled line, and 1000 plus the size is one past the last entry.
    editor.handlePresetMenuResult (0);
    editor.handlePresetMenuResult (-1);
    editor.handlePresetMenuResult (1000 + (int) presets.entries().size());
    EXPECT_EQ (presets.currentIndex(), 36);
}

TEST_F (PresetRowTest, MenuSaysWhatTheFolderScanLeftOut)
{
    struct Case
    {
        const char* damage;
        bool withUserEntry;
        juce::StringArray notes;
        std::vector<std::string> tail;
    };
    const Case cases[] = {
        { "a menu opened while the folder was still being read said there were no user presets",
          false,
          { "Looking for user presets..." },
          { "-", "-2 Looking for user presets... (off)", "-", "1 Load preset file...", "2 Show user preset folder" } },
        { "a list cut at a bound looked complete",
          true,
          { "Showing the first 1000 user presets", "Folders more than 8 levels down are not read" },
          { "-", "[User]", "  1001 Mine", "-2 Showing the first 1000 user presets (off)",
            "-2 Folders more than 8 levels down are not read (off)", "-", "1 Load preset file...",
            "2 Show user preset folder" } },
    };

    for (const auto& c : cases)
    {
        // The first case has no user entry, and its note takes the place of the "none yet" line;
        // in the second the notes follow the entries.
        const auto entries = c.withUserEntry ? entriesOf ({ { "", "Default", true }, { "", "Mine", false } })
                                             : entriesOf ({ { "", "Default", true } });
        const auto lines = describe (TeskReverbEditor::buildPresetMenu (entries, 0, c.notes));
        ASSERT_GE (lines.size(), c.tail.size()) << c.damage;
        EXPECT_EQ (std::vector<std::string> (lines.end() - (long) c.tail.size(), lines.end()), c.tail) << c.damage;
    }
}

// The editor reads the folder on a worker when it opens; the arrows take the
// list in once it is there, without a scan on the message thread.
TEST_F (PresetRowTest, ArrowsReachTheUserPresetsTheEditorsOwnScanFound)
{
    // Must be written before the second editor is built, because the scan that editor starts on
    // opening is the one that has to find it.
    writeUserFile ("Zed.teskpreset");
    TeskReverbProcessor other;
    TeskReverbEditor otherEditor { other };
    for (int i = 0; i < 500 && other.presets.currentName() != "Zed"; ++i)
    {
        // Going back to the first entry makes one step back land on the last entry of the menu in
        // any round, whether or not the scan is in. The loop gives up after 500 rounds of 10 ms,
        // about 5 seconds.
        ASSERT_TRUE (other.presets.load (0));
        otherEditor.stepPreset (-1); // the last factory entry until the scan is in, then the user file
        // A plain sleep dispatches no messages, so it is the step itself that has to take in the
        // finished list.
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    EXPECT_EQ (other.presets.currentName(), "Zed");
    EXPECT_EQ (other.presets.currentIndex(), other.presets.factoryCount());
}

} // namespace

TEST_F (PresetRowTest, NamesThatCannotBeSavedAsTypedReopenTheDialogWithTheReason)
{
    struct Case
    {
        juce::String typed, reasonHas;
    };
    // Three spaces trim to an empty name, 33 characters are one over the limit, and the lower-case
    // factory name shows that the comparison ignores case.
    const Case cases[] = { { "   ", "Type a name" },
                           { "Verb/Slash: test", "cannot contain / :" },
                           { juce::String::repeatedString ("x", 33), "at most 32 characters" },
                           { "kestrin signature", "factory preset" },
                           { "Default", "factory preset" },
                           { ".hidden", "dot" } };
    for (const auto& c : cases)
    {
        auto* dialog = saveAs (c.typed);
        ASSERT_NE (dialog, nullptr) << c.typed;
        EXPECT_TRUE (textBlockOf (*dialog).contains (c.reasonHas)) << textBlockOf (*dialog);
        // The dialog comes back with the typed text, trimmed, so the user can correct it; for the
        // blank case that is an empty field.
        EXPECT_EQ (dialog->getTextEditorContents ("name"), c.typed.trim());
        dialog->exitModalState (0);
        EXPECT_EQ (openDialog(), nullptr);
    }
    EXPECT_FALSE (folder.exists() && folder.getNumberOfChildFiles (juce::File::findFiles) > 0);

    // Exactly at the limit, so it is accepted: no dialog follows and the file is there.
    auto* fits = saveAs (juce::String::repeatedString ("x", 32));
    EXPECT_EQ (fits, nullptr);
    EXPECT_TRUE (folder.getChildFile (juce::String::repeatedString ("x", 32) + ".teskpreset").existsAsFile());
}

TEST_F (PresetRowTest, SavingOverAnExistingPresetAsksFirst)
{
    const auto file = writeUserFile ("My Mix.teskpreset", "<Preset name=\"My Mix\" decay=\"3\"/>");
    presets.rescan();
    // Differs from the 3 in the file, so the file's content tells whether a save has written to
    // it.
    setPlain ("decay", 7.0f);

    auto* question = saveAs ("My Mix");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Replace preset");
    question->exitModalState (0);
    EXPECT_EQ (openDialog(), nullptr);
    // The whole text is compared, so even rewriting the file with the same settings in another
    // form would show.
    EXPECT_EQ (file.loadFileAsString(), "<Preset name=\"My Mix\" decay=\"3\"/>");

    question = saveAs ("My Mix");
    ASSERT_NE (question, nullptr);
    question->exitModalState (1);
    EXPECT_EQ (openDialog(), nullptr);
    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_NEAR (saved->getDoubleAttribute ("decay"), 7.0, 1e-4);
    EXPECT_EQ (presets.currentName(), "My Mix");
}

TEST_F (PresetRowTest, TheNameIsMarkedOnceASettingDiffersUntilTheNextLoadOrSave)
{
    // Runs the loop before reading, so the button's text has time to follow the settings.
    const auto shown = [this] {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        return editor.presetButton.getButtonText();
    };
    editor.handlePresetMenuResult (1000 + 36);
    EXPECT_EQ (shown(), "Kestrin Signature");
    const auto decay = plain ("decay");
    setPlain ("decay", 9.5f);
    EXPECT_EQ (shown(), "Kestrin Signature *");
    // Putting the value back takes the mark away, so the mark comes from comparing settings with
    // the preset and not from a flag set by any change.
    setPlain ("decay", decay);
    EXPECT_EQ (shown(), "Kestrin Signature");

    setPlain ("size", 12.0f);
    EXPECT_EQ (shown(), "Kestrin Signature *");
    editor.stepPreset (0); // the same preset again
    EXPECT_EQ (shown(), "Kestrin Signature");

    // Leaves the setting changed, so the save has a mark to clear: the saved values become the
    // ones compared against.
    setPlain ("size", 14.0f);
    ASSERT_EQ (saveAs ("Marked"), nullptr);
    EXPECT_EQ (shown(), "Marked");
}

TEST_F (PresetRowTest, AFileThatIsNotAPresetSaysSoAndChangesNothing)
{
    const auto decayBefore = plain ("decay");
    const auto steps = editor.session.historySize();
    // The first file is not XML at all. The second is well-formed but has another root element,
    // and its decay of 9 would show below if it were read regardless.
    for (const auto& [name, content] : { std::pair { "notes.teskpreset", "just some words" },
                                         std::pair { "other.teskpreset", "<Project decay=\"9\"/>" } })
    {
        const auto file = writeUserFile (name, content);
        EXPECT_FALSE (editor.loadPresetFile (file));
        EXPECT_TRUE (editor.statusLine.shown().contains (name)) << editor.statusLine.shown();
        EXPECT_TRUE (editor.statusLine.isVisible());
    }
    EXPECT_EQ (plain ("decay"), decayBefore);
    EXPECT_EQ (editor.session.historySize(), steps);
}

TEST_F (PresetRowTest, ResetSetsTheStartUpValuesAsOneStepThatUndoTakesBack)
{
    setPlain ("decay", 11.0f);
    setPlain ("dry_db", -20.0f);
    // Counted after the two changes above, so the single new step belongs to the reset alone
    // although it moves several parameters.
    const auto steps = editor.session.historySize();
    editor.resetToDefaults();
    EXPECT_EQ (presets.currentName(), "Kestrin Signature");
    EXPECT_NE (plain ("decay"), 11.0f);
    EXPECT_EQ (plain ("dry_db"), (float) tesk::paramInfo (tesk::Param::dryDb).def);
    EXPECT_EQ (editor.session.historySize(), steps + 1);
    editor.undo();
    EXPECT_NEAR (plain ("decay"), 11.0f, 1e-4);
    EXPECT_NEAR (plain ("dry_db"), -20.0f, 1e-4);
}

TEST_F (PresetRowTest, ALongNameStaysOneLineInTheHeaderAndShortInTheMenu)
{
    // Sixty times five characters less the trailing blank makes 299, far more than the menu or the
    // button can show.
    const auto longName = juce::String::repeatedString ("Wide ", 60).trim();
    writeUserFile ("long.teskpreset", "<Preset name=\"" + longName + "\" decay=\"3\"/>");
    presets.rescan();
    // The 48 characters include the id and the blank after it, as trim removes only the indent; a
    // four-digit id leaves 43 for the name.
    for (const auto& line : describe (TeskReverbEditor::buildPresetMenu (presets.entries(), -1)))
        EXPECT_LE (juce::String (line).trim().length(), 48) << line;

    ASSERT_TRUE (editor.loadPresetFile (folder.getChildFile ("long.teskpreset")));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    auto& button = editor.presetButton;
    const auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
    // These starting values are the wrong way round on purpose: if no bright pixel is found,
    // bottom stays below top and the assertion fails instead of passing as a single line.
    int top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 8; x < image.getWidth() - 8; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.8f)
            {
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    ASSERT_GE (bottom, top) << "no text drawn";
    // Measures from the topmost to the lowest bright row; a second line of text would push the
    // distance past 16 pixels.
    EXPECT_LE (bottom - top, 16) << "the name wrapped onto a second line";
}
