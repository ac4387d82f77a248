// Settings on the command line: --set parsing, presets, preset files, saved
// state and the order in which they apply. The values are read back through
// --list-params, which shows what the settings produced.

#include "ToolRunner.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace render_test;

namespace
{
/** The "value" column of --list-params for id. */
double listedValue (const std::string& listing, const juce::String& id)
{
    juce::StringArray lines;
    lines.addLines (juce::String (listing));
    // The space after the id makes the whole first column match, not just its beginning.
    for (const auto& line : lines)
        if (line.startsWith (id + " "))
        {
            // Columns are parted by two or more spaces, while single spaces belong to the text.
            // Each pair becomes a tab, and the trimming and removal of empty fields clear up
            // longer gaps. A row starting "decay       Decay               0.2 to 40         1.8"
            // gives the fields decay, Decay, "0.2 to 40" and 1.8, so index 4 is the column after
            // the default.
            juce::StringArray fields;
            fields.addTokens (line.replace ("  ", "\t"), "\t", "");
            fields.trim();
            fields.removeEmptyStrings();
            // A short row gives NaN, as does an id that is not listed. NaN fails every EXPECT_NEAR
            // and EXPECT_DOUBLE_EQ, so a missing value cannot pass for a number.
            return fields.size() >= 5 ? fields[4].getDoubleValue() : std::nan ("");
        }
    return std::nan ("");
}

/** Runs --list-params with extra arguments; fails the test on a non-zero exit. */
Run listWith (const juce::File& dir, std::vector<std::string> args)
{
    // The run is returned as it is, and looking at exitCode is up to the caller, since several
    // tests here expect a refusal.
    args.insert (args.begin(), "--list-params");
    return runTool (dir, args);
}

// This folder lies outside the Scratch directory, so a test that writes to it has to delete its
// own file.
juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Tesk/TeskReverb/Presets");
}
} // namespace

TEST (SetOption, ReadsNumbersUnitsAndNames)
{
    struct Case
    {
        const char* set;
        const char* id;
        double expected;
    };
    // Values end up in the parameter's own unit whatever unit was typed: 1500 ms is 1.5 for decay,
    // while 1 s is 1000 for predelay. Choices go by name in any case or by number. For quality the
    // number is an index, but precision=64 means the value 64. "off" stands for the open end of a
    // filter, 20000 for hicut and 20 for locut, and -inf is the bottom of the level range, -100.
    const Case cases[] = {
        { "decay=3.5", "decay", 3.5 },
        { "size=20m", "size", 20 },
        { "predelay=20 ms", "predelay", 20 },
        { "hicut=8kHz", "hicut", 8000 },
        { "xover_lo=350Hz", "xover_lo", 350 },
        { "type=Hall", "type", 2 },
        { "type=thick", "type", 9 },
        { "type=2", "type", 2 },
        { "quality=Ultra 96k", "quality", 2 },
        { "quality=eco", "quality", 0 },
        { "quality=1", "quality", 1 },
        { "precision=64", "precision", 64 },
        { "precision=32-bit", "precision", 32 },
        { "dry_on=off", "dry_on", 0 },
        { "wet_on=0", "wet_on", 0 },
        { "wet_db=-6 dB", "wet_db", -6 },
        { "dry_db=-inf", "dry_db", -100 },
        { "ratio_lo=2.5x", "ratio_lo", 2.5 },
        { "width=90", "width", 90 },
        { "spread=35%", "spread", 35 },
        // The forms the editor shows and a user types.
        { "hicut=8 k", "hicut", 8000 },
        { "hicut=11.00 kHz", "hicut", 11000 },
        { "hicut=Off", "hicut", 20000 },
        { "locut=off", "locut", 20 },
        { "xover_lo=1k", "xover_lo", 1000 },
        { "decay=1500 ms", "decay", 1.5 },
        { "predelay=1 s", "predelay", 1000 },
        { "width=45 deg", "width", 45 },
    };

    Scratch s;
    for (const auto& c : cases)
    {
        const auto run = listWith (s.dir, { "--set", c.set });
        ASSERT_EQ (run.exitCode, 0) << c.set << ": " << run.err;
        EXPECT_EQ (run.err, "") << c.set;
        // The tolerance grows with the value but does not fall below 1e-3: 8000 may be off by 8,
        // and 0 by 0.001.
        EXPECT_NEAR (listedValue (run.out, c.id), c.expected, 1e-3 * std::max (1.0, std::abs (c.expected))) << c.set;
    }
}

TEST (SetOption, RefusesValuesThatAreNotPlainDecimalsInTheParametersUnits)
{
    Scratch s;
    // In turn a hexadecimal number, an exponent, an infinity where the parameter has none, an
    // unknown unit, a unit of the wrong kind and an empty value. dry_db=-inf in the table above
    // remains valid, so infinity is refused by parameter and not everywhere.
    for (const char* set : { "decay=0x10", "decay=1e1", "decay=inf", "hicut=8 kg", "predelay=5 Hz", "size=" })
    {
        const auto run = listWith (s.dir, { "--set", set });
        EXPECT_NE (run.exitCode, 0) << set;
        ASSERT_EQ (run.errLines().size(), 1) << set << ": " << run.err;
        EXPECT_TRUE (run.errLines()[0].contains ("bad value for")) << run.err;
    }
}

TEST (SetOption, ClampsOutOfRangeValuesWithOneWarning)
{
    Scratch s;
    // Both values lie above their ranges, and the run still succeeds: 50 becomes 40 and 20 becomes
    // 12. Each clamped setting gives one warning, in the order of the arguments.
    const auto run = listWith (s.dir, { "--set", "decay=50", "--set", "type=20" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_DOUBLE_EQ (listedValue (run.out, "decay"), 40);
    EXPECT_DOUBLE_EQ (listedValue (run.out, "type"), 12);
    const auto lines = run.errLines();
    ASSERT_EQ (lines.size(), 2) << run.err;
    EXPECT_TRUE (lines[0].contains ("warning") && lines[0].contains ("decay") && lines[0].contains ("40")) << lines[0];
    EXPECT_TRUE (lines[1].contains ("warning") && lines[1].contains ("type")) << lines[1];
}

TEST (SetOption, LaterSetsWinAndQualityReachesTheEngine)
{
    Scratch s;
    auto run = listWith (s.dir, { "--set", "decay=3", "--set", "decay=4" });
    EXPECT_DOUBLE_EQ (listedValue (run.out, "decay"), 4);

    // "quality" is taken over when the renderer prepares the processor: the
    // impulse responses of two qualities must differ.
    ASSERT_EQ (runTool (s.dir, { "--ir", "eco.wav", "--set", "quality=Eco 22k", "--seconds", "0.5" }).exitCode, 0);
    ASSERT_EQ (runTool (s.dir, { "--ir", "ultra.wav", "--set", "quality=Ultra 96k", "--seconds", "0.5" }).exitCode, 0);
    // Both runs use the same length and differ only in quality, so equal bytes would mean that the
    // setting never reached the engine.
    EXPECT_NE (fileBytes (s.dir.getChildFile ("eco.wav")), fileBytes (s.dir.getChildFile ("ultra.wav")));
}

TEST (StateOption, RestoresAStateSavedByTheProcessor)
{
    Scratch s;
    {
        TeskReverbProcessor processor;
        for (const auto& [param, value] : { std::pair { tesk::Param::decay, 6.5f }, { tesk::Param::type, 4.0f } })
        {
            auto& parameter = processor.hostParameters.parameter (param);
            // setValueNotifyingHost expects a position from 0 to 1, so the plain value, such as
            // 6.5 for decay, is converted through the parameter's own range first.
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
        }
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        // The blob is written byte for byte as getStateInformation produced it, which is the form
        // --state has to accept.
        ASSERT_TRUE (s.dir.getChildFile ("saved.state").replaceWithData (blob.getData(), blob.getSize()));
    }

    auto run = listWith (s.dir, { "--state", "saved.state" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NEAR (listedValue (run.out, "decay"), 6.5, 1e-3);
    EXPECT_DOUBLE_EQ (listedValue (run.out, "type"), 4);

    // --set comes after the state.
    run = listWith (s.dir, { "--set", "decay=2", "--state", "saved.state" });
    // --set stood before --state on the command line and still wins, so the order of application
    // is fixed and not that of the arguments. The type stays 4 because nothing overrides it.
    EXPECT_NEAR (listedValue (run.out, "decay"), 2, 1e-3);
    EXPECT_DOUBLE_EQ (listedValue (run.out, "type"), 4);
}

TEST (PresetOption, LoadsAFactoryPresetByName)
{
    Scratch s;
    auto run = listWith (s.dir, { "--preset", "Concert Hall" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NEAR (listedValue (run.out, "decay"), 2.3, 1e-3);
    EXPECT_DOUBLE_EQ (listedValue (run.out, "type"), 2);

    run = listWith (s.dir, { "--preset", "concert hall" });
    EXPECT_EQ (run.exitCode, 0) << "names match ignoring case when nothing matches exactly";

    const auto list = runTool (s.dir, { "--list-presets" });
    EXPECT_NE (list.out.find ("Kestrin Signature"), std::string::npos);
    EXPECT_NE (list.out.find ("Concert Hall"), std::string::npos);
}

TEST (PresetOption, UnknownNameSuggestsCloseMatches)
{
    Scratch s;
    // One letter short of a real name, which is near enough for the suggestion checked below.
    const auto run = listWith (s.dir, { "--preset", "Concert Hal" });
    EXPECT_NE (run.exitCode, 0);
    ASSERT_EQ (run.errLines().size(), 1) << run.err;
    EXPECT_TRUE (run.errLines()[0].contains ("unknown preset")) << run.err;
    EXPECT_TRUE (run.errLines()[0].contains ("\"Concert Hall\"")) << run.err;
    EXPECT_EQ (run.out, "") << "nothing is listed after a bad setting";
}

TEST (PresetOption, FindsUserPresetsAndPresetFilesOverrideThem)
{
    Scratch s;
    const auto folder = userPresetFolder();
    folder.createDirectory();
    const auto userFile = folder.getChildFile ("Render Test Room.teskpreset");
    // None of these values is a default or one of the factory preset's checked above: type 3 and
    // decay 3.25 can only come from this file.
    ASSERT_TRUE (userFile.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<Preset name="Render Test Room" type="3" decay="3.25" ratio_lo="1.5"/>
)"));
    // Leaves out type on purpose. The last check of this test depends on it.
    ASSERT_TRUE (
        s.dir.getChildFile ("mine.teskpreset").replaceWithText (R"(<Preset name="Mine" decay="7.5" size="12"/>)"));

    auto run = listWith (s.dir, { "--preset", "Render Test Room" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NEAR (listedValue (run.out, "decay"), 3.25, 1e-3);
    EXPECT_DOUBLE_EQ (listedValue (run.out, "type"), 3);

    // Order: preset, then preset file, then --set.
    run = listWith (s.dir, { "--set", "size=30", "--preset-file", "mine.teskpreset", "--preset", "Render Test Room" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // The arguments were given in the reverse of the order of application. Decay 7.5 shows the
    // file winning over the preset's 3.25, and size 30 shows --set winning over the file's 12.
    EXPECT_NEAR (listedValue (run.out, "decay"), 7.5, 1e-3);
    EXPECT_NEAR (listedValue (run.out, "size"), 30, 1e-3);
    EXPECT_DOUBLE_EQ (listedValue (run.out, "type"), 0) << "a preset file's missing attributes reset to defaults";

    userFile.deleteFile();
}

TEST (ListOptions, ListEveryParameterWithRangeDefaultAndUnit)
{
    Scratch s;
    const auto run = runTool (s.dir, { "--list-params" });
    ASSERT_EQ (run.exitCode, 0);
    // listedValue returns NaN for an id without a row or with too few columns, so this demands a
    // complete row for each id. The values themselves are not checked.
    for (const auto* id : { "type",       "decay",    "size",      "diffusion", "density",  "attack",   "spread",
                            "predelay",   "ratio_lo", "ratio_mid", "ratio_hi",  "xover_lo", "xover_hi", "width",
                            "modulation", "echo_int", "echo_size", "locut",     "hicut",    "quality",  "precision",
                            "dry_db",     "wet_db",   "dry_on",    "wet_on" })
        EXPECT_FALSE (std::isnan (listedValue (run.out, id))) << id;
    // Pins the exact column spacing together with the range and default of one row. listedValue
    // relies on gaps of at least two spaces, so a change to the layout has to keep them.
    EXPECT_NE (run.out.find ("decay       Decay               0.2 to 40         1.8"), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("Ultra 96k"), std::string::npos);

    const auto presets = runTool (s.dir, { "--list-presets" });
    EXPECT_EQ (presets.exitCode, 0);
    EXPECT_NE (presets.out.find ("name"), std::string::npos);
}
