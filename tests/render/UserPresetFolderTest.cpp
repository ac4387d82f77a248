// The renderer and the user preset folder: it never makes the folder, reads
// it only for the preset list or a preset no factory preset is called, and
// then within the plug-in's bounds, saying when one was reached.

#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace render_test;

namespace
{
// The tests mean something only while this is the folder the tool finds under the HOME that
// runTool sets.
juce::File musicFolder() { return juce::File::getSpecialLocation (juce::File::userMusicDirectory); }
juce::File presetFolder() { return musicFolder().getChildFile ("Tesk/TeskReverb/Presets"); }

/** The music and outside folders of the test's home, removed (links not followed) before and after. */
struct CleanHome
{
    // Tests declare this first, so it is destroyed last, and leftovers of an aborted run cannot
    // reach the next test.
    CleanHome() { clear(); }
    ~CleanHome() { clear(); }
    static void clear()
    {
        // Keeps a failed removal from throwing, which would end the program when it happens in the
        // destructor.
        std::error_code ignored;
        for (const auto& folder : { musicFolder(), outside() })
            std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
    }
    static juce::File outside() { return musicFolder().getSiblingFile ("Outside"); }
};

// Makes prefix0 to prefix(count - 1). A failed ASSERT leaves only this helper; the calling test
// goes on.
void writePresets (const juce::File& folder, const juce::String& prefix, int count)
{
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (
            folder.getChildFile (prefix + juce::String (i) + ".teskpreset").replaceWithText ("<Preset decay=\"2\"/>"));
}

int userLines (const std::string& out)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (out.c_str())))
        count += line.contains ("  user ") ? 1 : 0;
    return count;
}

TEST (UserPresetFolder, TheRendererNeverMakesTheFolder)
{
    const CleanHome home;
    Scratch s;
    writeTestFile (s.dir.getChildFile ("in.wav"), {});
    // A listing, a render with a named preset and a name that matches nothing. Exit codes are not
    // checked, as only the folder matters here.
    const std::vector<std::vector<std::string>> runs = { { "--list-presets" },
                                                         { "in.wav", "out.wav", "--preset", "Gated Punch", "--quiet" },
                                                         { "in.wav", "out2.wav", "--preset", "no such preset" } };
    for (const auto& args : runs)
    {
        runTool (s.dir, args);
        // Looks at the top folder, so making just a parent of the preset folder fails as well.
        EXPECT_FALSE (musicFolder().exists()) << args[0];
    }
}

TEST (UserPresetFolder, TheListStopsAtItsBoundAndSaysSo)
{
    const CleanHome home;
    // One more than the 1000 listed, the smallest number that goes over the bound.
    writePresets (presetFolder(), "p", 1001);
    Scratch s;
    const auto run = runTool (s.dir, { "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (userLines (run.out), 1000);
    EXPECT_NE (run.out.find ("\nShowing the first 1000 user presets\n"), std::string::npos)
        << run.out.substr (run.out.size() - 200);
}

TEST (UserPresetFolder, APresetBehindALinkToAnotherFolderRenders)
{
    const CleanHome home;
    writePresets (CleanHome::outside().getChildFile ("Disk"), "Far", 1);
    presetFolder().createDirectory();
    ASSERT_EQ (::symlink (CleanHome::outside().getChildFile ("Disk").getFullPathName().toRawUTF8(),
                          presetFolder().getChildFile ("Disk").getFullPathName().toRawUTF8()),
               0);
    // The path runs through the first link, so "up" is created in Outside/Disk and its ".." means
    // Outside. A scan that follows links can then go Disk/up/Disk/up without end unless it stops
    // itself.
    ASSERT_EQ (::symlink ("..", presetFolder().getChildFile ("Disk/up").getFullPathName().toRawUTF8()),
               0); // a loop too
    Scratch s;
    writeTestFile (s.dir.getChildFile ("in.wav"), {});
    // Without --quiet, because the check on stderr below needs the preset's name printed.
    const auto run = runTool (s.dir, { "in.wav", "out.wav", "--preset", "Far0" });
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (s.dir.getChildFile ("out.wav").existsAsFile());
    EXPECT_NE (run.err.find ("preset \"Far0\""), std::string::npos) << run.err;
}
} // namespace
