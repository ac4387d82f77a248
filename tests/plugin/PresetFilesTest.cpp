// Writing and reading preset files through the library itself: the saved
// document, names that make no file or point elsewhere, files that cannot be
// written, and files to load that are missing or not XML.

#include "PresetsTestSupport.h"

using tesk::Param;
using namespace presets_test;

namespace
{

// The members are built before SetUp() runs, so the processor exists before the base class has
// prepared the folder. The rescan in SetUp() brings the list in line with the folder as the base
// class leaves it.
class PresetFiles : public UserFolderTest
{
protected:
    TeskReverbProcessor proc;
    // Refers into proc, which therefore has to be declared first.
    tesk::Presets& presets = proc.presets;

    void SetUp() override
    {
        UserFolderTest::SetUp();
        presets.rescan();
    }

    /** A folder of the temporary home outside the user preset folder, emptied first. */
    static juce::File elsewhere()
    {
        auto dir = juce::File (juce::String (testing_support::temporaryHome())).getChildFile ("elsewhere");
        // A second call would delete whatever the first one's caller wrote, so a test calls this
        // once and keeps the File it derives from it.
        dir.deleteRecursively();
        dir.createDirectory();
        return dir;
    }
};

TEST_F (PresetFiles, SavedPresetCarriesEveryParameterAndReloadsTheMix)
{
    setPlain (proc, Param::type, 4);
    setPlain (proc, Param::decay, 3.5f);
    setPlain (proc, Param::dryDb, -12);
    setPlain (proc, Param::wetDb, -3);
    setPlain (proc, Param::dryOn, 0);
    // The host parameter is a switch from 0 to 1, while the file stores the word length: 1 is
    // written as 64 and read back as 1.
    setPlain (proc, Param::precision, 1);

    // Outer spaces are trimmed from the name and the file name; the inner one stays.
    ASSERT_TRUE (presets.saveUserPreset ("  My Mix  ").wasOk());
    const auto file = folder().getChildFile ("My Mix.teskpreset");
    ASSERT_TRUE (file.existsAsFile());

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Preset");
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));
    // The name comes first, then all 25 parameters in the order of Param. A new or moved parameter
    // has to be added here as well.
    EXPECT_EQ (names.joinIntoString (" "),
               "name type decay size diffusion density attack spread predelay ratio_lo ratio_mid ratio_hi "
               "xover_lo xover_hi width modulation echo_int echo_size locut hicut quality precision dry_db "
               "wet_db dry_on wet_on");
    EXPECT_EQ (xml->getStringAttribute ("name"), "My Mix");
    EXPECT_EQ (xml->getDoubleAttribute ("precision"), 64.0);
    EXPECT_EQ (xml->getDoubleAttribute ("type"), 4.0);
    EXPECT_EQ (xml->getDoubleAttribute ("dry_on"), 0.0);
    // Compared with the parameter's own value and not with -12, because the trip through the
    // host's 0 to 1 range may leave a small rounding difference. The file has to hold exactly what
    // the parameter holds.
    EXPECT_EQ (xml->getDoubleAttribute ("dry_db"), (double) plain (proc, Param::dryDb));
    EXPECT_FALSE (xml->hasAttribute ("category"));
    // Saved files have CR LF line ends and an empty line after the declaration, while the built-in
    // preset document must have no CR at all.
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset "));

    // The new entry is listed and current.
    EXPECT_EQ (presets.currentName(), "My Mix");
    ASSERT_EQ ((int) presets.entries().size(), presets.factoryCount() + 1);
    // User entries follow the factory ones, so the first user preset sits at index factoryCount().
    EXPECT_EQ (presets.currentIndex(), presets.factoryCount());

    // A factory preset leaves the mix alone; the user preset brings it back.
    setPlain (proc, Param::dryDb, 0);
    setPlain (proc, Param::dryOn, 1);
    setPlain (proc, Param::precision, 0);
    // This also replaces the type and decay, so the checks at the end show that the user preset
    // restores the sound as well as the mix.
    ASSERT_TRUE (presets.load (1));
    EXPECT_NEAR (plain (proc, Param::dryDb), 0.0f, 1e-3);
    ASSERT_TRUE (presets.load (presets.factoryCount()));
    EXPECT_NEAR (plain (proc, Param::dryDb), -12.0f, 1e-3);
    EXPECT_NEAR (plain (proc, Param::wetDb), -3.0f, 1e-3);
    EXPECT_EQ (plain (proc, Param::dryOn), 0.0f);
    EXPECT_EQ (plain (proc, Param::precision), 1.0f);
    EXPECT_EQ (plain (proc, Param::type), 4.0f);
    EXPECT_NEAR (plain (proc, Param::decay), 3.5f, 1e-4);
}

TEST_F (PresetFiles, FileSavedAnywhereLoadsBackEveryValueIntoAnotherInstance)
{
    // The fixed seed makes the engine deliver the same sequence on each run, so a failure can be
    // repeated.
    std::mt19937 rng (5);
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        auto* parameter = (&proc.hostParameters.parameter (p));
        parameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
    }
    const auto file = elsewhere().getChildFile ("Round Trip.teskpreset");
    // The stored name differs from the file name on purpose: the other instance must show "Trip",
    // which proves that loadFile() prefers the attribute.
    ASSERT_TRUE (presets.saveFile (file, "Trip").wasOk());
    EXPECT_EQ (presets.entries().size(), (size_t) presets.factoryCount()); // not a user preset: no new entry

    TeskReverbProcessor other;
    ASSERT_TRUE (other.presets.loadFile (file).wasOk());
    EXPECT_EQ (other.presets.currentName(), "Trip");
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        // Exact equality is intended. The text in the file must keep enough digits for each float
        // to come back unchanged.
        EXPECT_EQ (plain (other, p), plain (proc, p)) << tesk::paramInfo (p).id;
    }
}

TEST_F (PresetFiles, SavingUnderAnExistingNameReplacesTheFileAndKeepsOneEntry)
{
    setPlain (proc, Param::decay, 2.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Same").wasOk());
    write ("Other.teskpreset", "<Preset decay=\"3\"/>");
    setPlain (proc, Param::decay, 7.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Same").wasOk());

    const auto file = folder().getChildFile ("Same.teskpreset");
    EXPECT_NEAR (juce::parseXML (file)->getDoubleAttribute ("decay"), 7.0, 1e-4);
    int matches = 0;
    // Entries are matched by file and not by name; factory entries have an empty File and cannot
    // match.
    for (const auto& e : presets.entries())
        matches += e->file == file ? 1 : 0;
    EXPECT_EQ (matches, 1);
    EXPECT_EQ (presets.entries()[(size_t) presets.currentIndex()]->file, file);
    // The two files are Same and Other. A temporary file left over from the replacement would make
    // it three.
    EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, true).size(), 2);
}

TEST_F (PresetFiles, NamesWithoutALegalFileNameWriteNothing)
{
    presets.setCurrentName ("Before");
    const int count = (int) presets.entries().size();
    // Each name consists of spaces and characters that are not allowed in file names, so nothing
    // is left after the clean-up.
    for (const char* name : { "", "    ", "///", "?*:<>|", " \\ " })
    {
        const auto result = presets.saveUserPreset (name);
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_TRUE (result.getErrorMessage().contains ("no file name")) << result.getErrorMessage();
        // Folders are counted too, so a path separator in a name may not leave a directory behind
        // either.
        EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << name;
        EXPECT_EQ (presets.currentName(), "Before");
        EXPECT_EQ ((int) presets.entries().size(), count);
    }
}

TEST_F (PresetFiles, NoNameWritesOutsideThePresetFolder)
{
    // Three levels up from Music/Tesk/TeskReverb/Presets is the Music folder, so the search at the
    // end covers everything below it.
    const auto home = folder().getParentDirectory().getParentDirectory().getParentDirectory();
    for (const char* name : { "../../evil", "a/b", "..", "/tmp/evil" })
    {
        ASSERT_TRUE (presets.saveUserPreset (name).wasOk()) << name;
        // Separators are dropped, not followed: "a/b" becomes ab.teskpreset, and ".." becomes the
        // ordinary file name "...teskpreset". The unaltered name survives in the attribute and as
        // the current name.
        const auto written = folder().getChildFile (juce::File::createLegalFileName (name) + ".teskpreset");
        ASSERT_TRUE (written.existsAsFile()) << name;
        EXPECT_EQ (written.getParentDirectory(), folder());
        EXPECT_EQ (juce::parseXML (written)->getStringAttribute ("name"), name); // the name itself is unchanged
        EXPECT_EQ (presets.currentName(), name);
    }
    for (const auto& f : home.findChildFiles (juce::File::findFiles, true, "*evil*"))
        EXPECT_EQ (f.getParentDirectory(), folder()) << f.getFullPathName();
    // The real /tmp lies outside the tree searched above and needs its own check.
    EXPECT_FALSE (juce::File ("/tmp/evil.teskpreset").exists());
}

TEST_F (PresetFiles, FailedWriteChangesNothingAndNamesTheFile)
{
    // A non-empty folder where the file should go cannot be replaced by the file.
    write ("Blocked.teskpreset/keep.txt", "keep");
    presets.rescan();
    // The pair of index 2 and "Before" matches no entry in the list, so a failed save that reloads
    // or reselects anything would show.
    presets.setCurrent (2, "Before");
    const int count = (int) presets.entries().size();

    const auto result = presets.saveUserPreset ("Blocked");
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (folder().getChildFile ("Blocked.teskpreset").getFullPathName()))
        << result.getErrorMessage();
    EXPECT_EQ (presets.currentName(), "Before");
    EXPECT_EQ (presets.currentIndex(), 2);
    EXPECT_EQ ((int) presets.entries().size(), count);
    EXPECT_TRUE (folder().getChildFile ("Blocked.teskpreset").isDirectory());
}

TEST_F (PresetFiles, FileUnderAFileCannotBeWritten)
{
    // Not a permission (the tests may run as root): a plain file stands where the folder should be.
    const auto notAFolder = elsewhere().getChildFile ("plain.txt");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    const auto target = notAFolder.getChildFile ("Never.teskpreset");

    const auto result = presets.saveFile (target, "Never");
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (target.getFullPathName())) << result.getErrorMessage();
    EXPECT_FALSE (target.exists());
    // The file standing in the way must not be replaced by a folder to make room for the target.
    EXPECT_EQ (notAFolder.loadFileAsString(), "x");
}

TEST_F (PresetFiles, LoadingAFileAppliesItWithoutTouchingTheListOrTheCurrentEntry)
{
    ASSERT_TRUE (presets.load (5));
    const int count = (int) presets.entries().size();
    const auto outside = elsewhere().getChildFile ("Night Drive.teskpreset");
    outside.replaceWithText ("<Preset decay=\"6.5\" dry_db=\"-20\"/>");

    ASSERT_TRUE (presets.loadFile (outside).wasOk());
    EXPECT_EQ (presets.currentName(), "Night Drive"); // no "name" attribute: the file name
    // Entry 5 stays selected although the name now comes from the loaded file; the index and the
    // name are separate state.
    EXPECT_EQ (presets.currentIndex(), 5);
    EXPECT_EQ ((int) presets.entries().size(), count);
    EXPECT_NEAR (plain (proc, Param::decay), 6.5f, 1e-4);
    EXPECT_NEAR (plain (proc, Param::dryDb), -20.0f, 1e-3);

    // The attribute wins over the file name here. Entries of the user folder work the other way
    // round: load() shows their file name.
    outside.replaceWithText ("<Preset name=\"Called This\" decay=\"1\"/>");
    ASSERT_TRUE (presets.loadFile (outside).wasOk());
    EXPECT_EQ (presets.currentName(), "Called This");
}

TEST_F (PresetFiles, MissingFolderOrUnparsableFileChangesNothingAndSaysWhy)
{
    setPlain (proc, Param::decay, 4.0f);
    presets.setCurrentName ("Before");
    const struct
    {
        juce::File file;
        const char* why;
    } cases[] = {
        { write ("junk.teskpreset", "this is not xml <<<"), "" },
        { folder().getChildFile ("missing.teskpreset"), "no such file" },
        { folder(), "it is a folder" },
    };
    for (const auto& c : cases)
    {
        const auto result = presets.loadFile (c.file);
        EXPECT_TRUE (result.failed()) << c.file.getFullPathName();
        // The message begins with the full path, then a colon and the reason, so a user can tell
        // which file failed.
        EXPECT_TRUE (result.getErrorMessage().startsWith (c.file.getFullPathName() + ": ")) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (c.why)) << result.getErrorMessage();
        EXPECT_EQ (presets.currentName(), "Before");
        EXPECT_NEAR (plain (proc, Param::decay), 4.0f, 1e-4);
    }
}

} // namespace
