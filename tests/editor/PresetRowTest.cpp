#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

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

    /** Replaces the list by hand-made entries: (category, name, factory). */
    void useEntries (std::initializer_list<std::tuple<const char*, const char*, bool>> list)
    {
        presets.entries.clear();
        presets.factoryCount = 0;
        for (const auto& [category, name, factory] : list)
        {
            auto e = std::make_unique<Presets::Entry>();
            e->category = category;
            e->name = name;
            e->factory = factory;
            presets.factoryCount += factory ? 1 : 0;
            presets.entries.push_back (std::move (e));
        }
    }
};

TEST_F (PresetRowTest, MenuWithoutUserPresetsOffersNoneYet)
{
    presets.current = 0;
    const auto lines = describe (TeskReverbEditor::buildPresetMenu (presets));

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
    useEntries ({ { "", "Default", true },
                  { "Vocals", "Plate", true },
                  { "Drums", "Room", true },
                  { "Vocals", "Hall", true },
                  { "drums", "lower case sorts after upper", true },
                  { "", "Mine", false },
                  { "Pads", "Wide", false },
                  { "Keys", "Soft", false },
                  { "", "Also Mine", false } });
    presets.current = 7;

    const std::vector<std::string> expected {
        "1000 Default",
        "[Drums]", "  1002 Room",
        "[Vocals]", "  1001 Plate", "  1003 Hall",
        "[drums]", "  1004 lower case sorts after upper",
        "-",
        "[User]", "  1005 Mine", "  1008 Also Mine",
        "  [Keys]", "    1007 Soft *",
        "  [Pads]", "    1006 Wide",
        "-", "1 Load preset file...", "2 Show user preset folder",
    };
    EXPECT_EQ (describe (TeskReverbEditor::buildPresetMenu (presets)), expected);
}

TEST_F (PresetRowTest, PreviousAndNextWrapAcrossFactoryAndUserEntries)
{
    writeUserFile ("A.teskpreset");
    writeUserFile ("B.teskpreset");
    presets.rescan();
    const int n = (int) presets.entries.size();
    ASSERT_EQ (n, presets.factoryCount + 2);

    struct Case
    {
        int from, delta, to;
    };
    const Case cases[] = { { 0, -1, n - 1 },
                           { n - 1, +1, 0 },
                           { presets.factoryCount - 1, +1, presets.factoryCount },
                           { presets.factoryCount, -1, presets.factoryCount - 1 },
                           { 3, +1, 4 } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (presets.load (c.from));
        editor.stepPreset (c.delta);
        EXPECT_EQ (presets.current, c.to) << c.from << " by " << c.delta;
        EXPECT_EQ (presets.currentName, presets.entries[(size_t) c.to]->name);
    }
}

TEST_F (PresetRowTest, NextStaysPutWhenTheNextUserFileHasGone)
{
    const auto file = writeUserFile ("A.teskpreset");
    presets.rescan();
    ASSERT_TRUE (file.deleteFile());

    ASSERT_TRUE (presets.load (presets.factoryCount - 1));
    editor.stepPreset (+1);
    editor.stepPreset (+1);
    EXPECT_EQ (presets.current, presets.factoryCount - 1);
    EXPECT_EQ (presets.currentName, presets.entries[(size_t) presets.factoryCount - 1]->name);
}

TEST_F (PresetRowTest, SavedPresetCarriesEveryParameterAndReloadsTheMix)
{
    setPlain ("type", 4);
    setPlain ("decay", 3.5f);
    setPlain ("dry_db", -12);
    setPlain ("wet_db", -3);
    param ("dry_on").setValueNotifyingHost (0.0f);
    param ("precision").setValueNotifyingHost (1.0f);

    ASSERT_TRUE (editor.saveUserPreset ("  My Mix  "));
    const auto file = folder.getChildFile ("My Mix.teskpreset");
    ASSERT_TRUE (file.existsAsFile());

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Preset");
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));
    EXPECT_EQ (names.joinIntoString (" "),
               "name type decay size diffusion density attack spread predelay ratio_lo ratio_mid ratio_hi "
               "xover_lo xover_hi width modulation echo_int echo_size locut hicut quality precision dry_db "
               "wet_db dry_on wet_on");
    EXPECT_EQ (xml->getStringAttribute ("name"), "My Mix");
    EXPECT_EQ (xml->getDoubleAttribute ("precision"), 64.0);
    EXPECT_EQ (xml->getDoubleAttribute ("type"), 4.0);
    EXPECT_EQ (xml->getDoubleAttribute ("dry_on"), 0.0);
    EXPECT_EQ (xml->getDoubleAttribute ("dry_db"), (double) plain ("dry_db"));
    EXPECT_FALSE (xml->hasAttribute ("category"));
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset "));

    // The new entry is listed, current and ticked, and the button shows its name.
    EXPECT_EQ (presets.currentName, "My Mix");
    ASSERT_EQ ((int) presets.entries.size(), presets.factoryCount + 1);
    EXPECT_EQ (presets.current, presets.factoryCount);
    const auto lines = describe (TeskReverbEditor::buildPresetMenu (presets));
    EXPECT_NE (std::find (lines.begin(), lines.end(), "  " + std::to_string (1000 + presets.factoryCount) + " My Mix *"),
               lines.end());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_EQ (editor.presetButton.getButtonText(), "My Mix");

    // A factory preset leaves the mix alone; the user preset brings it back.
    setPlain ("dry_db", 0);
    param ("dry_on").setValueNotifyingHost (1.0f);
    param ("precision").setValueNotifyingHost (0.0f);
    ASSERT_TRUE (presets.load (1));
    EXPECT_NEAR (plain ("dry_db"), 0.0f, 1e-3);
    ASSERT_TRUE (presets.load (presets.factoryCount));
    EXPECT_NEAR (plain ("dry_db"), -12.0f, 1e-3);
    EXPECT_NEAR (plain ("wet_db"), -3.0f, 1e-3);
    EXPECT_EQ (plain ("dry_on"), 0.0f);
    EXPECT_EQ (plain ("precision"), 1.0f);
    EXPECT_EQ (plain ("type"), 4.0f);
    EXPECT_NEAR (plain ("decay"), 3.5f, 1e-4);
}

TEST_F (PresetRowTest, SavingUnderAnExistingNameReplacesTheFileAndKeepsOneEntry)
{
    setPlain ("decay", 2.0f);
    ASSERT_TRUE (editor.saveUserPreset ("Same"));
    writeUserFile ("Other.teskpreset");
    setPlain ("decay", 7.0f);
    ASSERT_TRUE (editor.saveUserPreset ("Same"));

    const auto file = folder.getChildFile ("Same.teskpreset");
    EXPECT_NEAR (juce::parseXML (file)->getDoubleAttribute ("decay"), 7.0, 1e-4);
    int matches = 0;
    for (const auto& e : presets.entries)
        matches += e->file == file ? 1 : 0;
    EXPECT_EQ (matches, 1);
    EXPECT_EQ (presets.entries[(size_t) presets.current]->file, file);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true).size(), 2);
}

TEST_F (PresetRowTest, NamesWithoutALegalFileNameWriteNothing)
{
    presets.currentName = "Before";
    const int count = (int) presets.entries.size();
    for (const char* name : { "", "    ", "///", "?*:<>|", " \\ " })
    {
        EXPECT_FALSE (editor.saveUserPreset (name)) << name;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << name;
        EXPECT_EQ (presets.currentName, "Before");
        EXPECT_EQ ((int) presets.entries.size(), count);
    }
}

TEST_F (PresetRowTest, NoNameWritesOutsideThePresetFolder)
{
    const auto home = folder.getParentDirectory().getParentDirectory().getParentDirectory();
    for (const char* name : { "../../evil", "a/b", "..", "/tmp/evil" })
    {
        ASSERT_TRUE (editor.saveUserPreset (name)) << name;
        const auto written = folder.getChildFile (juce::File::createLegalFileName (name) + ".teskpreset");
        ASSERT_TRUE (written.existsAsFile()) << name;
        EXPECT_EQ (written.getParentDirectory(), folder);
        EXPECT_EQ (juce::parseXML (written)->getStringAttribute ("name"), name); // the name itself is unchanged
        EXPECT_EQ (presets.currentName, name);
    }
    for (const auto& f : home.findChildFiles (juce::File::findFiles, true, "*evil*"))
        EXPECT_EQ (f.getParentDirectory(), folder) << f.getFullPathName();
    EXPECT_FALSE (juce::File ("/tmp/evil.teskpreset").exists());
}

TEST_F (PresetRowTest, FailedWriteChangesNothing)
{
    // A non-empty folder where the file should go cannot be replaced by the file.
    folder.getChildFile ("Blocked.teskpreset").getChildFile ("keep.txt").create();
    presets.rescan();
    presets.currentName = "Before";
    presets.current = 2;
    const int count = (int) presets.entries.size();

    EXPECT_FALSE (editor.saveUserPreset ("Blocked"));
    EXPECT_EQ (presets.currentName, "Before");
    EXPECT_EQ (presets.current, 2);
    EXPECT_EQ ((int) presets.entries.size(), count);
    EXPECT_TRUE (folder.getChildFile ("Blocked.teskpreset").isDirectory());
}

TEST_F (PresetRowTest, LoadingAFileAppliesItWithoutTouchingTheListOrTheTick)
{
    ASSERT_TRUE (presets.load (5));
    const int count = (int) presets.entries.size();
    const auto outside = folder.getParentDirectory().getChildFile ("elsewhere/Night Drive.teskpreset");
    outside.getParentDirectory().createDirectory();
    outside.replaceWithText ("<Preset decay=\"6.5\" dry_db=\"-20\"/>");

    ASSERT_TRUE (editor.loadPresetFile (outside));
    EXPECT_EQ (presets.currentName, "Night Drive"); // no "name" attribute: the file name
    EXPECT_EQ (presets.current, 5);
    EXPECT_EQ ((int) presets.entries.size(), count);
    EXPECT_NEAR (plain ("decay"), 6.5f, 1e-4);
    EXPECT_NEAR (plain ("dry_db"), -20.0f, 1e-3);

    outside.replaceWithText ("<Preset name=\"Called This\" decay=\"1\"/>");
    ASSERT_TRUE (editor.loadPresetFile (outside));
    EXPECT_EQ (presets.currentName, "Called This");
    outside.getParentDirectory().deleteRecursively();
}

TEST_F (PresetRowTest, MissingOrUnparsableFileChangesNothing)
{
    setPlain ("decay", 4.0f);
    presets.currentName = "Before";
    const auto junk = writeUserFile ("junk.teskpreset", "this is not xml <<<");
    for (const auto& file : { junk, folder.getChildFile ("missing.teskpreset"), folder })
    {
        EXPECT_FALSE (editor.loadPresetFile (file)) << file.getFullPathName();
        EXPECT_EQ (presets.currentName, "Before");
        EXPECT_NEAR (plain ("decay"), 4.0f, 1e-4);
    }
}

TEST_F (PresetRowTest, MenuResultsLoadEntriesAndIgnoreDismissal)
{
    editor.handlePresetMenuResult (1000 + 36);
    EXPECT_EQ (presets.current, 36);
    EXPECT_EQ (presets.currentName, "Kestrin Signature");
    editor.handlePresetMenuResult (0);
    editor.handlePresetMenuResult (-1);
    editor.handlePresetMenuResult (1000 + (int) presets.entries.size());
    EXPECT_EQ (presets.current, 36);
}

} // namespace
