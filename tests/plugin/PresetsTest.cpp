/*
 * Checks the preset library from its built-in XML document to the values that reach the host
 * parameters and the engine. The factory tests fix the order, attributes and start-up choice of
 * the built-in presets, which occupy the first 37 places of the list. The user tests write files
 * into a temporary home, build a processor, call rescan() and then find entries by name, because
 * user entries follow the factory ones in sorted order. Scanning lists files without reading their
 * contents; load() reads them, and a failed load must leave the current entry and the values
 * alone. Two rules run through the file: a missing sound value falls back to its default, while a
 * missing mix value keeps what is set.
 */
#include "PresetsTestSupport.h"
#include "support/ProcessorInternals.h"

#include "BinaryData.h"

#include <unistd.h>

using tesk::Param;
using namespace presets_test;

namespace
{
// The levels and switches of the dry and wet signal. Factory presets carry none of these four
// attributes, so loading one must not move them.
const Param mixParams[] = { Param::dryDb, Param::wetDb, Param::dryOn, Param::wetOn };

bool isMix (Param p) { return std::find (std::begin (mixParams), std::end (mixParams), p) != std::end (mixParams); }

/** Moves every parameter away from its default (booleans flipped), mix included. */
void setAwayFromDefaults (TeskReverbProcessor& proc)
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        const auto& range = (&proc.hostParameters.parameter (p))->getNormalisableRange();
        // The default is stored as a position from 0 to 1 and has to be converted back before it
        // can be compared with the end of the range. A width default of 160 moves to 180; a switch
        // that defaults to 1 is already at its end and moves to 0.
        const float def = (&proc.hostParameters.parameter (p))
                              ->convertFrom0to1 ((&proc.hostParameters.parameter (p))->getDefaultValue());
        setPlain (proc, p, def == range.end ? range.start : range.end);
    }
}

// The attributes go in as they are, so a caller has to escape special characters itself.
juce::String presetFile (const juce::String& attributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset " + attributes + "/>\n";
}
} // namespace

TEST (PresetLibrary, FactoryTableInOrder)
{
    TeskReverbProcessor proc;
    const auto& presets = proc.presets;
    // The position in this table is the index passed to load(), and other tests rely on fixed
    // places such as 0 and 36. Inserting a preset in the middle moves the ones after it.
    const char* expected[][2] = {
        { "", "Default" },
        { "Vocals", "Silk Plate" },
        { "Vocals", "Warm Vocal Hall" },
        { "Vocals", "Pop Vocal Room" },
        { "Vocals", "Ballad Cathedral" },
        { "Vocals", "Airy Double" },
        { "Vocals", "Rap Booth" },
        { "Vocals", "Echo Hall Vocal" },
        { "Drums", "Tight Snare Room" },
        { "Drums", "Big Snare Hall" },
        { "Drums", "Gated Punch" },
        { "Drums", "Kick Space" },
        { "Drums", "Overhead Ambience" },
        { "Drums", "Slap Wall" },
        { "Drums", "Percussion Garage" },
        { "Instruments", "Piano Studio" },
        { "Instruments", "Concert Grand Hall" },
        { "Instruments", "Acoustic Guitar" },
        { "Instruments", "Clean Guitar Spring" },
        { "Instruments", "Strings Long Hall" },
        { "Instruments", "Brass Stage" },
        { "Instruments", "Synth Pad Cloud" },
        { "Spaces", "Small Living Room" },
        { "Spaces", "Wooden Studio" },
        { "Spaces", "Club Stage" },
        { "Spaces", "Concert Hall" },
        { "Spaces", "Stone Church" },
        { "Spaces", "Parking Garage" },
        { "Spaces", "Forest Clearing" },
        { "Creative", "Endless Shimmer" },
        { "Creative", "Reverse Swell" },
        { "Creative", "Metal Resonator" },
        { "Creative", "Lo-Fi Tape Room" },
        { "Creative", "Arena Delay Wash" },
        { "Creative", "Flutter Box" },
        { "Creative", "Mono Spring" },
        { "Signature", "Kestrin Signature" },
    };

    ASSERT_EQ (presets.factoryCount(), 37);
    // User files may follow the factory entries, so the total is only bounded from below. These
    // assertions also protect the indexing in the loop.
    ASSERT_GE (presets.entries().size(), 37u);
    for (size_t i = 0; i < 37; ++i)
    {
        const auto& e = *presets.entries()[i];
        EXPECT_EQ (e.category, expected[i][0]) << i;
        EXPECT_EQ (e.name, expected[i][1]) << i;
        EXPECT_TRUE (e.factory);
        // A factory entry holds its parsed XML and no file. A user entry is the reverse: a file
        // and a null xml.
        EXPECT_EQ (e.file, juce::File());
        ASSERT_NE (e.xml, nullptr);
        // Default has just its category and name. The others add the 21 parameters outside the
        // mix: 25 - 4 + 2 = 23.
        EXPECT_EQ (e.xml->getNumAttributes(), i == 0 ? 2 : 23) << i;
        if (i > 0)
        {
            EXPECT_EQ (e.xml->getStringAttribute ("quality"), "1") << i;
            EXPECT_EQ (e.xml->getStringAttribute ("precision"), "32") << i;
        }
        for (const auto* mix : { "dry_db", "wet_db", "dry_on", "wet_on" })
            EXPECT_FALSE (e.xml->hasAttribute (mix)) << i;
    }

    struct Value
    {
        int index;
        const char* id;
        const char* text;
    };
    // The raw attribute text is compared, so "2.0" and "2" count as different here even though
    // they load as the same number.
    const Value values[] = {
        { 18, "decay", "2.0" },     { 29, "decay", "30.0" },   { 25, "ratio_hi", "0.65" },
        { 36, "ratio_mid", "1.2" }, { 36, "ratio_hi", "0.1" }, { 35, "width", "0" },
        { 10, "attack", "90" },     { 31, "hicut", "18000" },  { 1, "type", "11" },
    };
    for (const auto& v : values)
        EXPECT_EQ (presets.entries()[(size_t) v.index]->xml->getStringAttribute (v.id), v.text) << v.index << v.id;
}

TEST (PresetLibrary, FactoryDocumentLayout)
{
    const auto text = juce::String::fromUTF8 (BinaryData::Presets_xml, BinaryData::Presets_xmlSize);
    EXPECT_FALSE (text.containsChar ('\r'));

    juce::StringArray lines;
    lines.addLines (text);
    lines.removeEmptyStrings();
    // One line each for the declaration, the comment, the opening tag and the closing tag, plus 37
    // presets, makes 41. Preset i therefore stands on line i + 3, counted from 0.
    ASSERT_EQ (lines.size(), 41);
    EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_TRUE (lines[1].startsWith ("<!--") && lines[1].endsWith ("-->"));
    EXPECT_EQ (lines[2], "<Presets>");
    EXPECT_EQ (lines[3], "  <Preset category=\"\" name=\"Default\"/>");
    EXPECT_TRUE (lines[4].startsWith ("  <Preset category=\"Vocals\" name=\"Silk Plate\" type=\"11\" decay=\"2.2\""));
    EXPECT_TRUE (lines[4].endsWith ("hicut=\"11000\" ratio_mid=\"1\" quality=\"1\" precision=\"32\"/>"));
    EXPECT_EQ (lines[40], "</Presets>");
}

TEST (PresetLibrary, StartsWithKestrinSignature)
{
    TeskReverbProcessor proc;
    EXPECT_EQ (proc.presets.currentName(), "Kestrin Signature");
    EXPECT_EQ (proc.presets.currentIndex(), 36);

    struct Value
    {
        Param p;
        float v;
    };
    // The precision attribute "32" arrives as 0, because the host parameter is a switch. The mix
    // values come from the parameter defaults, since the preset has none.
    const Value values[] = {
        { Param::type, 6 },        { Param::decay, 5.0f },   { Param::size, 55 },     { Param::attack, 100 },
        { Param::ratioMid, 1.2f }, { Param::ratioHi, 0.1f }, { Param::echoInt, 100 }, { Param::echoSize, 420 },
        { Param::width, 180 },     { Param::precision, 0 },  { Param::quality, 1 },   { Param::dryDb, 0 },
        { Param::wetDb, 0 },       { Param::dryOn, 1 },      { Param::wetOn, 1 },
    };
    for (const auto& v : values)
        EXPECT_NEAR (plain (proc, v.p), v.v, 1e-4f) << tesk::paramInfo (v.p).id;
    // No audio block is processed in this test, so the start-up preset must already have reached
    // the engine when the constructor returns.
    EXPECT_EQ (tesk::ProcessorInternals::engine (proc).parameter (Param::type), 6);
    EXPECT_DOUBLE_EQ (tesk::ProcessorInternals::engine (proc).parameter (Param::echoSize), 420);
}

TEST (PresetLibrary, DefaultResetsAllButTheMix)
{
    TeskReverbProcessor proc;
    // Without this step, parameters already at their default would pass even if load (0) did
    // nothing.
    setAwayFromDefaults (proc);
    std::array<float, tesk::numParams> before {};
    for (int i = 0; i < tesk::numParams; ++i)
        before[(size_t) i] = plain (proc, (Param) i);

    // This preset carries no parameter attributes at all, so its whole effect comes from the rule
    // that a missing sound value means the default.
    ASSERT_TRUE (proc.presets.load (0));
    EXPECT_EQ (proc.presets.currentName(), "Default");
    EXPECT_EQ (proc.presets.currentIndex(), 0);

    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        const auto& info = tesk::paramInfo (p);
        if (isMix (p))
            EXPECT_EQ (plain (proc, p), before[(size_t) i]) << info.id;
        else if (p == Param::precision)
            EXPECT_EQ (plain (proc, p), 0.0f);
        else
            EXPECT_NEAR (plain (proc, p), info.def, 1e-4 * std::max (1.0, std::abs (info.def))) << info.id;
    }
}

TEST (PresetLibrary, FactoryPresetsLeaveTheMixAlone)
{
    TeskReverbProcessor proc;
    setPlain (proc, Param::dryDb, -20);
    setPlain (proc, Param::wetDb, -7);
    setPlain (proc, Param::dryOn, 0);
    setPlain (proc, Param::wetOn, 0);
    // One processor goes through the whole list, so a small drift in the mix on each load would
    // add up and be noticed.
    for (int i = 0; i < proc.presets.factoryCount(); ++i)
    {
        ASSERT_TRUE (proc.presets.load (i));
        EXPECT_NEAR (plain (proc, Param::dryDb), -20, 1e-3) << i;
        EXPECT_NEAR (plain (proc, Param::wetDb), -7, 1e-3) << i;
        EXPECT_EQ (plain (proc, Param::dryOn), 0) << i;
        EXPECT_EQ (plain (proc, Param::wetOn), 0) << i;
        expectAllInRange (proc);
    }
}

TEST (PresetLibrary, LoadOutsideTheListFails)
{
    TeskReverbProcessor proc;
    EXPECT_FALSE (proc.presets.load (-1));
    // The size of the list is the first index past its end. After both failures the start-up
    // preset must still be current.
    EXPECT_FALSE (proc.presets.load ((int) proc.presets.entries().size()));
    EXPECT_EQ (proc.presets.currentIndex(), 36);
    EXPECT_EQ (proc.presets.currentName(), "Kestrin Signature");
}

class UserPresets : public UserFolderTest
{
};

TEST_F (UserPresets, FolderIsUnderTheTemporaryHome)
{
    // The other tests in this suite create and delete files here, so the path has to be below the
    // temporary home and not in the user's own Music folder.
    EXPECT_EQ (folder().getFullPathName(),
               juce::String (testing_support::temporaryHome()) + "/Music/Tesk/TeskReverb/Presets");
}

TEST_F (UserPresets, PrecisionThreshold)
{
    write ("On.teskpreset", presetFile ("name=\"x\" precision=\"64\""));
    write ("Off.teskpreset", presetFile ("name=\"x\" precision=\"47.9\""));
    write ("Exact.teskpreset", presetFile ("name=\"x\" precision=\"48\""));
    write ("Absent.teskpreset", presetFile ("name=\"x\""));
    TeskReverbProcessor proc;
    proc.presets.rescan();

    // The threshold is 48, halfway between 32 and 64: 47.9 gives 0 and 48 gives 1. "On" is loaded
    // again just before "Absent", so the final 0 has to come from the default and cannot be left
    // over from the previous preset.
    const std::pair<const char*, float> cases[] = {
        { "On", 1 }, { "Off", 0 }, { "Exact", 1 }, { "On", 1 }, { "Absent", 0 }
    };
    for (const auto& [name, expected] : cases)
    {
        // All four files carry the name "x", so this lookup works only because entries are named
        // after their files.
        ASSERT_TRUE (proc.presets.load (proc.presets.indexOf (name))) << name;
        EXPECT_EQ (plain (proc, Param::precision), expected) << name;
    }
}

TEST_F (UserPresets, CategoriesComeFromTheContainingFolder)
{
    write ("Drums/Kits/Snare.teskpreset", presetFile ("name=\"x\""));
    write ("Top.teskpreset", presetFile ("name=\"x\""));
    write ("Notes.txt", "not a preset");
    TeskReverbProcessor proc;
    proc.presets.rescan();
    auto& presets = proc.presets;

    // 37 factory entries and two user presets; the text file is not listed.
    ASSERT_EQ (presets.entries().size(), 39u);
    const auto& snare = *presets.entries()[(size_t) presets.indexOf ("Snare")];
    const auto& top = *presets.entries()[(size_t) presets.indexOf ("Top")];
    // The category is the folder directly around the file, Kits, and not the outer Drums. A file
    // at the top level gets an empty category.
    EXPECT_EQ (snare.category, "Kits");
    EXPECT_EQ (top.category, "");
    for (const auto* e : { &snare, &top })
    {
        EXPECT_FALSE (e->factory);
        // The scan does not keep a parsed document for user files; load() goes back to the file.
        EXPECT_EQ (e->xml, nullptr);
        EXPECT_TRUE (e->file.existsAsFile());
    }
}

TEST_F (UserPresets, NaturalOrderOfPaths)
{
    write ("Pad 10.teskpreset", presetFile ("name=\"x\""));
    write ("pad 2.teskpreset", presetFile ("name=\"x\""));
    write ("Pad 1.teskpreset", presetFile ("name=\"x\""));
    TeskReverbProcessor proc;
    proc.presets.rescan();
    const auto& e = proc.presets.entries();
    ASSERT_EQ (e.size(), 40u);
    // Numbers are compared by value and case is ignored. A plain character order would put "Pad
    // 10" before "pad 2", both because 1 sorts before 2 and because capitals sort before small
    // letters.
    EXPECT_EQ (e[37]->name, "Pad 1");
    EXPECT_EQ (e[38]->name, "pad 2");
    EXPECT_EQ (e[39]->name, "Pad 10");
}

TEST_F (UserPresets, UserFileNamedLikeTheStartUpPresetDoesNotReplaceIt)
{
    write ("Kestrin Signature.teskpreset", presetFile ("name=\"x\" decay=\"0.5\""));
    TeskReverbProcessor proc;
    proc.presets.rescan();
    // The factory entry must stay selected although a user file with the same name exists. The
    // file's decay of 0.5 against the preset's 5.0 shows which one was applied.
    EXPECT_EQ (proc.presets.currentIndex(), 36);
    EXPECT_NEAR (plain (proc, Param::decay), 5.0f, 1e-4f);
}

TEST_F (UserPresets, SavedPresetSetsAllValuesAndNameComesFromFile)
{
    write ("Mine.teskpreset",
           presetFile (
               "name=\"Something else\" type=\"3\" decay=\"12.5\" size=\"10\" diffusion=\"20\" density=\"30\" "
               "attack=\"40\" spread=\"50\" predelay=\"100\" ratio_lo=\"0.5\" ratio_mid=\"2\" ratio_hi=\"3\" "
               "xover_lo=\"300\" xover_hi=\"3000\" width=\"90\" modulation=\"60\" echo_int=\"70\" echo_size=\"80\" "
               "locut=\"100\" hicut=\"5000\" quality=\"2\" precision=\"64\" dry_db=\"-12\" wet_db=\"-3\" "
               "dry_on=\"0\" wet_on=\"0\""));
    TeskReverbProcessor proc;
    proc.presets.rescan();
    const int index = proc.presets.indexOf ("Mine");
    ASSERT_TRUE (proc.presets.load (index));
    EXPECT_EQ (proc.presets.currentIndex(), index);
    // Entries of the list take the file name, whatever the name attribute says. This differs from
    // loadFile(), which prefers the attribute.
    EXPECT_EQ (proc.presets.currentName(), "Mine");

    // The values follow the order of Param, not the order of attributes in the file. They are the
    // same numbers except for precision, where 64 becomes the switch value 1.
    const float expected[tesk::numParams] = { 3,  12.5f, 10, 20, 30,  40,   50, 100, 0.5f, 2,  3, 300, 3000,
                                              90, 60,    70, 80, 100, 5000, 2,  1,   -12,  -3, 0, 0 };
    // The allowed error is relative above 1, since values pass through the 0 to 1 range as floats:
    // 5000 may be off by 5.
    for (int i = 0; i < tesk::numParams; ++i)
        EXPECT_NEAR (plain (proc, (Param) i), expected[i], 1e-3f * std::max (1.0f, std::abs (expected[i])))
            << tesk::paramInfo ((Param) i).id;
}

TEST_F (UserPresets, NonFiniteValuesCountAsMissing)
{
    // 1e999 and 1e99999999999 are ordinary number texts but too large for a double, so they
    // overflow to infinity and are treated like the written "inf".
    write ("Odd.teskpreset",
           presetFile ("decay=\"nan\" size=\"inf\" predelay=\"-inf\" width=\"1e999\" spread=\"1e99999999999\" "
                       "dry_db=\"NaN\" wet_db=\"inf\" dry_on=\"nan\" wet_on=\"-inf\""));
    TeskReverbProcessor proc;
    proc.presets.rescan();
    // The mix is set away from its defaults first, which makes keeping a value distinguishable
    // from resetting it.
    setPlain (proc, Param::dryDb, -20);
    setPlain (proc, Param::wetDb, -7);
    setPlain (proc, Param::dryOn, 0);
    setPlain (proc, Param::wetOn, 0);

    ASSERT_TRUE (proc.presets.load (proc.presets.indexOf ("Odd")));
    // Sound parameters return to their defaults. The start-up preset had left decay at 5, size at
    // 55 and width at 180, so these three must really have moved.
    EXPECT_NEAR (plain (proc, Param::decay), 1.8f, 1e-4f);
    EXPECT_NEAR (plain (proc, Param::size), 40, 1e-4f);
    EXPECT_NEAR (plain (proc, Param::predelay), 0, 1e-4f);
    EXPECT_NEAR (plain (proc, Param::width), 160, 1e-4f);
    EXPECT_NEAR (plain (proc, Param::spread), 10, 1e-4f);
    // For the mix, an unusable value counts as absent, and absent means unchanged.
    EXPECT_NEAR (plain (proc, Param::dryDb), -20, 1e-3f);
    EXPECT_NEAR (plain (proc, Param::wetDb), -7, 1e-3f);
    EXPECT_EQ (plain (proc, Param::dryOn), 0);
    EXPECT_EQ (plain (proc, Param::wetOn), 0);
}

TEST_F (UserPresets, OutOfRangeAndNonNumericValuesStayInRange)
{
    // 1e300 is still a finite double, so unlike 1e999 it counts as a value and is limited to the
    // range: decay becomes 40 and not its default of 1.8.
    write ("Wild.teskpreset", presetFile ("type=\"99\" decay=\"1e300\" size=\"-5\" quality=\"-3\" hicut=\"abc\" "
                                          "ratio_lo=\"0\" precision=\"1e308\" dry_db=\"-1e300\" echo_size=\"  9e9 \""));
    TeskReverbProcessor proc;
    proc.presets.rescan();
    ASSERT_TRUE (proc.presets.load (proc.presets.indexOf ("Wild")));
    expectAllInRange (proc);
    EXPECT_EQ (plain (proc, Param::type), 12);
    EXPECT_NEAR (plain (proc, Param::decay), 40, 1e-3f);
    EXPECT_NEAR (plain (proc, Param::size), 2, 1e-4f);
    EXPECT_EQ (plain (proc, Param::quality), 0);
    // Text without a number reads as 0, which is then raised to the lowest cutoff of 200. It does
    // not count as missing, so the default is not used.
    EXPECT_NEAR (plain (proc, Param::hiCut), 200, 1e-3f);
    EXPECT_NEAR (plain (proc, Param::ratioLo), 0.1f, 1e-4f);
    EXPECT_EQ (plain (proc, Param::precision), 1);
    EXPECT_NEAR (plain (proc, Param::dryDb), -100, 1e-3f);
    // Spaces around the number are accepted; 9e9 is read and then limited to 750.
    EXPECT_NEAR (plain (proc, Param::echoSize), 750, 1e-3f);
}

TEST_F (UserPresets, UnreadableFilesChangeNothing)
{
    write ("Good.teskpreset", presetFile ("decay=\"3\""));
    write ("Gone.teskpreset", presetFile ("decay=\"7\""));
    write ("Garbage.teskpreset", "this is not <xml");
    write ("Empty.teskpreset", "");
    // The entity refers to itself, so a parser that expands it without a limit would never finish.
    write ("Dtd.teskpreset", "<!DOCTYPE p [<!ENTITY a \"&a;&a;\">]><Preset decay=\"&a;\"/>");
    // A hundred thousand open elements would exhaust the stack of a parser that recurses once per
    // level.
    write ("Deep.teskpreset", juce::String::repeatedString ("<a>", 100000));
    write ("Folder.teskpreset/Inner.teskpreset", presetFile ("decay=\"4\""));
    // /dev/zero never ends and the pipe has no writer, so reading either without checking the kind
    // of file would stall or fill the memory.
    ASSERT_EQ (::symlink ("/dev/zero", folder().getChildFile ("Zero.teskpreset").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (folder().getChildFile ("Pipe.teskpreset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("nowhere", folder().getChildFile ("Dangling.teskpreset").getFullPathName().toRawUTF8()), 0);

    TeskReverbProcessor proc;
    proc.presets.rescan();
    // Loading a readable preset first gives the loop a known state to compare with: decay 3, the
    // name "Good" and its index.
    ASSERT_TRUE (proc.presets.load (proc.presets.indexOf ("Good")));
    const int good = proc.presets.currentIndex();
    // Deleted after the scan, so the entry is still listed while its file is gone. load() has to
    // notice this itself.
    folder().getChildFile ("Gone.teskpreset").deleteFile();

    for (const auto* name : { "Gone", "Garbage", "Empty", "Dtd", "Deep", "Zero", "Pipe", "Dangling" })
    {
        const int index = proc.presets.indexOf (name);
        // Each unreadable file is still listed. The scan goes by name and kind and does not open
        // files to judge their contents, so the rejection has to come from load().
        ASSERT_GE (index, proc.presets.factoryCount()) << name;
        EXPECT_FALSE (proc.presets.load (index)) << name;
        EXPECT_EQ (proc.presets.currentIndex(), good) << name;
        EXPECT_EQ (proc.presets.currentName(), "Good") << name;
        EXPECT_NEAR (plain (proc, Param::decay), 3, 1e-4f) << name;
    }

    const int inner = proc.presets.indexOf ("Inner");
    ASSERT_GE (inner, 0);
    // A folder is not a preset even if its name ends like one, but its contents are scanned. Its
    // full name, extension included, becomes the category.
    EXPECT_EQ (proc.presets.entries()[(size_t) inner]->category, "Folder.teskpreset");
    EXPECT_EQ (proc.presets.indexOf ("Folder"), -1);
}

TEST_F (UserPresets, RootTagOfAUserFileIsNotExamined)
{
    // Only the attributes count when a user file is loaded, so a document with another root
    // element still applies its decay.
    write ("Other.teskpreset", "<Whatever decay=\"6\"/>");
    TeskReverbProcessor proc;
    proc.presets.rescan();
    ASSERT_TRUE (proc.presets.load (proc.presets.indexOf ("Other")));
    EXPECT_NEAR (plain (proc, Param::decay), 6, 1e-4f);
}

// Regression: a link loop in the user folder made the start-up scan recurse forever.
TEST_F (UserPresets, SymbolicLinkLoopDoesNotHangTheScan)
{
    write ("Loop/A/a.teskpreset", presetFile ("decay=\"2\""));
    write ("Loop/B/b.teskpreset", presetFile ("decay=\"3\""));
    const auto loop = folder().getChildFile ("Loop");
    // A/up leads back to Loop, B/self to B itself, and the next two links join A and B in both
    // directions. Together they give loops of one, two and more steps.
    ASSERT_EQ (::symlink ("..", loop.getChildFile ("A/up").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (".", loop.getChildFile ("B/self").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("../B", loop.getChildFile ("A/toB").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("../A", loop.getChildFile ("B/toA").getFullPathName().toRawUTF8()), 0);
    // An absolute link to the preset folder itself, so the starting folder has to be recognised as
    // already visited too.
    ASSERT_EQ (
        ::symlink (folder().getFullPathName().toRawUTF8(), loop.getChildFile ("root").getFullPathName().toRawUTF8()),
        0);

    // A linked folder outside any loop is still followed.
    const auto outside = juce::File (testing_support::temporaryHome()).getChildFile ("Elsewhere");
    outside.createDirectory();
    ASSERT_TRUE (outside.getChildFile ("far.teskpreset").replaceWithText (presetFile ("decay=\"4\"")));
    // The target lies outside the preset folder, so a scan that simply ignored links would pass
    // the loop checks but lose this file.
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(),
                          folder().getChildFile ("Linked").getFullPathName().toRawUTF8()),
               0);

    TeskReverbProcessor proc;
    proc.presets.rescan();
    auto& presets = proc.presets;
    // 37 factory entries plus a, b and far. Each file appears once although the links make a and b
    // reachable along many paths.
    ASSERT_EQ (presets.entries().size(), 40u);
    // The files are listed under their real folders and not under the links toA and toB, while a
    // folder reached only through a link takes the link's name, Linked, and not Elsewhere.
    EXPECT_EQ (presets.entries()[(size_t) presets.indexOf ("a")]->category, "A");
    EXPECT_EQ (presets.entries()[(size_t) presets.indexOf ("b")]->category, "B");
    EXPECT_EQ (presets.entries()[(size_t) presets.indexOf ("far")]->category, "Linked");
    ASSERT_TRUE (presets.load (presets.indexOf ("far")));
    EXPECT_NEAR (plain (proc, Param::decay), 4, 1e-4f);

    // A second scan must find the same files, so the folders remembered as visited may not carry
    // over from the first one.
    presets.rescan();
    EXPECT_EQ (presets.entries().size(), 40u);
    // This folder is outside the preset folder, so the test removes it itself.
    outside.deleteRecursively();
}

TEST_F (UserPresets, RescanKeepsFactoryEntriesAndDropsRemovedFiles)
{
    const auto file = write ("Temp.teskpreset", presetFile ("decay=\"3\""));
    TeskReverbProcessor proc;
    proc.presets.rescan();
    ASSERT_EQ (proc.presets.entries().size(), 38u);
    // One file is removed and one added, so the total stays at 38. The name at index 37, the first
    // user place, shows that the list was really rebuilt.
    file.deleteFile();
    write ("New.teskpreset", presetFile ("decay=\"3\""));
    proc.presets.rescan();
    ASSERT_EQ (proc.presets.entries().size(), 38u);
    EXPECT_EQ (proc.presets.entries()[37]->name, "New");
    EXPECT_EQ (proc.presets.factoryCount(), 37);
    // Factory entries keep their parsed XML through a rescan; they have no file from which it
    // could be read again.
    EXPECT_NE (proc.presets.entries()[36]->xml, nullptr);
}
