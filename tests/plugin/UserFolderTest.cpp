// The user preset folder as hosts and users leave it: not there at all, a
// link to a big tree or back into itself, thousands of files. The plug-in
// makes the folder only when a preset is saved, reads it only when asked and
// only within its bounds, and says in the list's notes which bound it reached.

#include "PresetsTestSupport.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <unistd.h>

using namespace presets_test;

namespace
{
juce::File home() { return juce::File (juce::String (testing_support::temporaryHome())); }
juce::File musicFolder() { return home().getChildFile ("Music"); }
juce::File outsideFolder() { return home().getChildFile ("Outside"); }

/** Removes what a test left in the temporary home; links are removed, never followed. */
void removeScratch()
{
    std::error_code ignored;
    for (const auto& folder : { musicFolder(), outsideFolder() })
        std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
}

void link (const juce::String& target, const juce::File& at)
{
    at.getParentDirectory().createDirectory();
    ASSERT_EQ (::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
}

/** count small preset files "<prefix><n>.teskpreset" in folder. */
void writePresets (const juce::File& folder, const juce::String& prefix, int count)
{
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (
            folder.getChildFile (prefix + juce::String (i) + ".teskpreset").replaceWithText ("<Preset decay=\"2\"/>"));
}

int userCount (const tesk::Presets& presets) { return (int) presets.entries().size() - presets.factoryCount(); }

class UserFolder : public ::testing::Test
{
protected:
    void SetUp() override { removeScratch(); }
    void TearDown() override { removeScratch(); }
};

TEST_F (UserFolder, TheProcessorAsHostsDriveItNeitherMakesNorReadsTheFolder)
{
    struct Case
    {
        const char* damage;
        std::function<void (TeskReverbProcessor&)> drive;
    };
    const Case cases[] = {
        { "every plug-in scan made the preset folder", [] (TeskReverbProcessor&) {} },
        { "every instance read the folder on the host's thread",
          [] (TeskReverbProcessor& p) {
              // As an LV2 host drives an instance: activate, run, save, restore, deactivate.
              p.prepareToPlay (48000, 256);
              juce::AudioBuffer<float> buffer (2, 256);
              buffer.clear();
              juce::MidiBuffer midi;
              p.processBlock (buffer, midi);
              juce::MemoryBlock state;
              p.getStateInformation (state);
              p.setStateInformation (state.getData(), (int) state.getSize());
              p.processBlock (buffer, midi);
              p.releaseResources();
          } },
        { "a restored state naming a user preset read the folder",
          [] (TeskReverbProcessor& p) {
              const juce::String xml = "<TeskReverb presetName=\"Mine\"><PARAM id=\"decay\" value=\"3\"/></TeskReverb>";
              juce::MemoryBlock blob;
              p.copyXmlToBinary (*juce::parseXML (xml), blob);
              p.setStateInformation (blob.getData(), (int) blob.getSize());
          } },
    };

    for (const auto& c : cases)
    {
        removeScratch();
        {
            TeskReverbProcessor p;
            c.drive (p);
            EXPECT_EQ (p.presets.entries().size(), 37u) << c.damage; // the factory list, there at once
        }
        EXPECT_FALSE (musicFolder().exists()) << c.damage;

        writePresets (tesk::Presets::userFolder(), "Mine", 1);
        link (tesk::Presets::userFolder().getFullPathName(), tesk::Presets::userFolder().getChildFile ("loop"));
        TeskReverbProcessor p;
        c.drive (p);
        EXPECT_EQ (userCount (p.presets), 0) << c.damage;
        EXPECT_FALSE (p.presets.hasUserList()) << c.damage;
    }
}

TEST_F (UserFolder, ScansStayWithinTheirBoundsAndSaySo)
{
    struct Case
    {
        const char* damage;
        std::function<void (const juce::File& folder)> make;
        tesk::PresetScanLimits limits;
        int listed;
        juce::StringArray notes;
    };
    const tesk::PresetScanLimits defaults;
    const Case cases[] = {
        { "a link to a big tree read all of it",
          [] (const juce::File& folder) {
              for (int i = 0; i < 40; ++i)
                  writePresets (outsideFolder().getChildFile ("Big/" + juce::String (i)), "p", 50);
              link (outsideFolder().getChildFile ("Big").getFullPathName(), folder.getChildFile ("Big"));
          },
          { 1000, 500, 8 },
          // 1 link + 40 folders + 459 presets are the 500 entries read.
          459,
          { "Stopped reading the preset folder after 500 items" } },
        { "many files were all listed",
          [] (const juce::File& folder) { writePresets (folder, "p", 1001); },
          defaults,
          1000,
          { "Showing the first 1000 user presets" } },
        { "a link cycle kept the scan going",
          [] (const juce::File& folder) {
              writePresets (folder, "top", 1);
              writePresets (folder.getChildFile ("A"), "a", 1);
              link ("..", folder.getChildFile ("A/up"));
              link (".", folder.getChildFile ("A/self"));
              link (folder.getFullPathName(), folder.getChildFile ("root"));
          },
          defaults,
          2,
          {} },
        { "a deep chain of folders was read to any depth",
          [] (const juce::File& folder) {
              auto level = folder;
              for (int i = 1; i <= 10; ++i)
                  writePresets (level = level.getChildFile ("L" + juce::String (i)), "deep", 1);
          },
          defaults,
          8,
          { "Folders more than 8 levels down are not read" } },
        { "presets linked in from another disk were lost",
          [] (const juce::File& folder) {
              writePresets (outsideFolder().getChildFile ("Disk"), "far", 3);
              writePresets (outsideFolder().getChildFile ("Disk/Sub"), "sub", 1);
              link (outsideFolder().getChildFile ("Disk").getFullPathName(), folder.getChildFile ("Disk"));
          },
          defaults,
          4,
          {} },
    };

    for (const auto& c : cases)
    {
        removeScratch();
        const auto folder = tesk::Presets::userFolder();
        folder.createDirectory();
        c.make (folder);

        TeskReverbProcessor p;
        p.presets.setScanLimits (c.limits);
        p.presets.rescan();
        EXPECT_EQ (userCount (p.presets), c.listed) << c.damage;
        EXPECT_EQ (p.presets.scanNotes(), c.notes) << c.damage;

        std::set<juce::String> paths;
        for (int i = p.presets.factoryCount(); i < (int) p.presets.entries().size(); ++i)
        {
            const auto& file = p.presets.entries()[(size_t) i]->file;
            EXPECT_TRUE (file.existsAsFile()) << c.damage << ": " << file.getFullPathName();
            EXPECT_TRUE (paths.insert (file.getFullPathName()).second)
                << c.damage << ": listed twice " << file.getFullPathName();
        }
    }
}

TEST_F (UserFolder, LinkedPresetsKeepTheLinksNameAsTheirCategory)
{
    writePresets (outsideFolder().getChildFile ("Disk/Sub"), "sub", 1);
    writePresets (outsideFolder().getChildFile ("Disk"), "far", 1);
    link (outsideFolder().getChildFile ("Disk").getFullPathName(), tesk::Presets::userFolder().getChildFile ("Linked"));
    TeskReverbProcessor p;
    p.presets.rescan();
    auto& presets = p.presets;
    ASSERT_GE (presets.indexOf ("far0"), 0);
    ASSERT_GE (presets.indexOf ("sub0"), 0);
    EXPECT_EQ (presets.entries()[(size_t) presets.indexOf ("far0")]->category, "Linked");
    EXPECT_EQ (presets.entries()[(size_t) presets.indexOf ("sub0")]->category, "Sub");
    ASSERT_TRUE (presets.load (presets.indexOf ("sub0")));
}

/** Takes the background scan in once it is done; false after ten seconds. */
bool waitForBackgroundScan (tesk::Presets& presets)
{
    for (int i = 0; i < 1000; ++i)
    {
        if (presets.takeBackgroundScan())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return false;
}

TEST_F (UserFolder, ABackgroundScanListsTheFolderAndTheCurrentEntryFollowsItsFile)
{
    writePresets (tesk::Presets::userFolder(), "B", 1);
    TeskReverbProcessor p;
    auto& presets = p.presets;
    presets.rescan();
    ASSERT_TRUE (presets.load (presets.indexOf ("B0")));

    writePresets (tesk::Presets::userFolder(), "A", 2); // sorted before B0, which moves down the list
    presets.startBackgroundScan();
    EXPECT_EQ (userCount (presets), 1); // the list stays as it is until the scan is taken in
    ASSERT_TRUE (waitForBackgroundScan (presets));
    EXPECT_EQ (userCount (presets), 3);
    EXPECT_EQ (presets.currentIndex(), presets.indexOf ("B0"));
    EXPECT_EQ (presets.currentName(), "B0");

    tesk::Presets::userFolder().getChildFile ("B0.teskpreset").deleteFile();
    presets.startBackgroundScan();
    ASSERT_TRUE (waitForBackgroundScan (presets));
    EXPECT_EQ (userCount (presets), 2);
    EXPECT_EQ (presets.currentIndex(), -1); // no entry is current: none of them was loaded
    EXPECT_EQ (presets.currentName(), "B0");
}

TEST_F (UserFolder, SavingAPresetMakesTheFolder)
{
    TeskReverbProcessor p;
    ASSERT_TRUE (p.presets.saveUserPreset ("First").wasOk());
    EXPECT_TRUE (tesk::Presets::userFolder().getChildFile ("First.teskpreset").existsAsFile());
    EXPECT_EQ (p.presets.currentIndex(), p.presets.indexOf ("First"));
    EXPECT_EQ (userCount (p.presets), 1);
}

TEST_F (UserFolder, AFolderThatCannotBeMadeFailsTheSaveAndNamesIt)
{
    // Not a permission (the tests may run as root): a plain file stands where a folder should be.
    ASSERT_TRUE (musicFolder().createDirectory());
    ASSERT_TRUE (musicFolder().getChildFile ("Tesk").replaceWithText ("x"));
    TeskReverbProcessor p;
    const auto result = p.presets.saveUserPreset ("First");
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (tesk::Presets::userFolder().getFullPathName()))
        << result.getErrorMessage();
    EXPECT_EQ (p.presets.currentName(), "Kestrin Signature");
}
} // namespace
