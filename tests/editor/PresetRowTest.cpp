#include "editor/PluginEditor.h"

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

struct PresetRowTest : ::testing::Test
{
    PresetRowTest()
    {
        folder.deleteRecursively();
        processor.presets.rescan();
    }

    ~PresetRowTest() override { folder.deleteRecursively(); }

    TeskReverbProcessor processor;
    TeskReverbEditor editor { processor };
    Presets& presets = processor.presets;
    juce::File folder = Presets::userFolder();

    juce::RangedAudioParameter& param (const char* id) { return *processor.apvts.getParameter (id); }
    float plain (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
    void setPlain (const char* id, float v) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (v)); }

    juce::File writeUserFile (const juce::String& relativePath, const juce::String& content = "<Preset decay=\"3\"/>")
    {
        auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    /** A hand-made list of entries: (category, name, factory). */
    static Presets::List entriesOf (std::initializer_list<std::tuple<const char*, const char*, bool>> list)
    {
        Presets::List entries;
        for (const auto& [category, name, factory] : list)
        {
            auto e = std::make_unique<Presets::Entry>();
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

    const std::vector<std::string> tail (lines.end() - 5, lines.end());
    EXPECT_EQ (tail, (std::vector<std::string> { "-", "-1 User presets: none yet (off)", "-", "1 Load preset file...",
                                                 "2 Show user preset folder" }));
}

TEST_F (PresetRowTest, MenuGroupsFactoryAndUserEntriesByCategoryWithIdsFromTheListIndex)
{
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
    EXPECT_EQ (describe (TeskReverbEditor::buildPresetMenu (entries, 7)), expected);
}

TEST_F (PresetRowTest, PreviousAndNextWrapAcrossFactoryAndUserEntries)
{
    writeUserFile ("A.teskpreset");
    writeUserFile ("B.teskpreset");
    presets.rescan();
    const int n = (int) presets.entries().size();
    ASSERT_EQ (n, presets.factoryCount() + 2);

    struct Case
    {
        int from, delta, to;
    };
    const Case cases[] = { { 0, -1, n - 1 },
                           { n - 1, +1, 0 },
                           { presets.factoryCount() - 1, +1, presets.factoryCount() },
                           { presets.factoryCount(), -1, presets.factoryCount() - 1 },
                           { 3, +1, 4 } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (presets.load (c.from));
        editor.stepPreset (c.delta);
        EXPECT_EQ (presets.currentIndex(), c.to) << c.from << " by " << c.delta;
        EXPECT_EQ (presets.currentName(), presets.entries()[(size_t) c.to]->name);
    }
}

TEST_F (PresetRowTest, NextStaysPutWhenTheNextUserFileHasGone)
{
    const auto file = writeUserFile ("A.teskpreset");
    presets.rescan();
    ASSERT_TRUE (file.deleteFile());

    ASSERT_TRUE (presets.load (presets.factoryCount() - 1));
    editor.stepPreset (+1);
    editor.stepPreset (+1);
    EXPECT_EQ (presets.currentIndex(), presets.factoryCount() - 1);
    EXPECT_EQ (presets.currentName(), presets.entries()[(size_t) presets.factoryCount() - 1]->name);
}

TEST_F (PresetRowTest, SavedPresetIsTickedInTheMenuAndShownOnTheButton)
{
    ASSERT_TRUE (presets.saveUserPreset ("My Mix").wasOk());
    const auto lines = describe (TeskReverbEditor::buildPresetMenu (presets.entries(), presets.currentIndex()));
    EXPECT_NE (
        std::find (lines.begin(), lines.end(), "  " + std::to_string (1000 + presets.factoryCount()) + " My Mix *"),
        lines.end());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_EQ (editor.presetButton.getButtonText(), "My Mix");
}

TEST_F (PresetRowTest, SaveDialogOffersTheCurrentNameAndSavesWhatIsTyped)
{
    presets.setCurrentName ("Kestrin Signature");
    editor.saveButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Kestrin Signature");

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
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PresetRowTest, LoadingAFileIsOneUndoStepAndAFailedLoadNone)
{
    const auto file = writeUserFile ("Night Drive.teskpreset", "<Preset decay=\"6.5\"/>");
    const auto decayBefore = plain ("decay");
    const auto steps = editor.session.historySize();

    EXPECT_FALSE (editor.loadPresetFile (folder.getChildFile ("missing.teskpreset")));
    EXPECT_EQ (editor.session.historySize(), steps);

    ASSERT_TRUE (editor.loadPresetFile (file));
    EXPECT_NEAR (plain ("decay"), 6.5f, 1e-4);
    EXPECT_EQ (editor.session.historySize(), steps + 1);
    EXPECT_EQ (editor.session.undoName(), "Preset file Night Drive");
    editor.undo();
    EXPECT_EQ (plain ("decay"), decayBefore);
}

TEST_F (PresetRowTest, MenuResultsLoadEntriesAndIgnoreDismissal)
{
    editor.handlePresetMenuResult (1000 + 36);
    EXPECT_EQ (presets.currentIndex(), 36);
    EXPECT_EQ (presets.currentName(), "Kestrin Signature");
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
    writeUserFile ("Zed.teskpreset");
    TeskReverbProcessor other;
    TeskReverbEditor otherEditor { other };
    for (int i = 0; i < 500 && other.presets.currentName() != "Zed"; ++i)
    {
        ASSERT_TRUE (other.presets.load (0));
        otherEditor.stepPreset (-1); // the last factory entry until the scan is in, then the user file
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    EXPECT_EQ (other.presets.currentName(), "Zed");
    EXPECT_EQ (other.presets.currentIndex(), other.presets.factoryCount());
}

} // namespace
