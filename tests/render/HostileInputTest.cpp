// Files an attacker (or an accident) hands the renderer: every one ends
// quickly with one clear line, a warning with what was done, or the safe
// behaviour. Each case is named after the fault it once caused.

#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace render_test;

namespace
{
struct Hostile
{
    const char* fault;
    std::vector<std::string> args;
    const char* expected; ///< text the one error line contains
};

void writeBytes (const juce::File& file, const std::string& bytes)
{
    // ASSERT needs a function that returns void, and it leaves only this one: after a failed write
    // the caller goes on, with the failure recorded. The explicit size keeps zero bytes inside
    // bytes.
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

std::string le32 (juce::uint32 v)
{
    // Low byte first, and four characters even when some are zero: 48000 is 0xbb80 and becomes 80
    // bb 00 00.
    return { static_cast<char> (v & 0xff), static_cast<char> ((v >> 8) & 0xff), static_cast<char> ((v >> 16) & 0xff),
             static_cast<char> (v >> 24) };
}

/** A 16-bit stereo 48 kHz WAV holding dataBytes of audio, whose data chunk
    declares declaredBytes, with extraChunks between "fmt " and "data". */
std::string wav (size_t dataBytes, juce::uint32 declaredBytes, const std::string& extraChunks = {})
{
    // The length 4 is needed because these literals hold zero bytes; without it the string would
    // stop at the first one. The numbers must agree: two channels of 16 bits make 4 bytes a frame,
    // and 48000 frames a second make 192000 bytes.
    std::string fmt = "fmt " + le32 (16) + std::string ("\x01\x00\x02\x00", 4) + le32 (48000) + le32 (192000)
                      + std::string ("\x04\x00\x10\x00", 4);
    // The RIFF size is counted from the real body, so the data chunk's declaredBytes is the only
    // size here that can disagree with the file.
    std::string body = "WAVE" + fmt + extraChunks + "data" + le32 (declaredBytes) + std::string (dataBytes, '\x10');
    return "RIFF" + le32 (static_cast<juce::uint32> (body.size())) + body;
}

std::string nestedPreset (int depth)
{
    // Each level costs 7 bytes, so a depth of 100000 gives 700,029 bytes. That stays under the 1
    // MiB cap on preset files, and the XML is well formed, so the depth alone has to be the reason
    // for refusing it.
    std::string s = "<Preset name=\"deep\">";
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s + "</Preset>";
}

std::string stateBlob (const std::string& xml)
{
    // The size counts the XML only, not the zero byte that ends the blob.
    return "VC2!" + le32 (static_cast<juce::uint32> (xml.size())) + xml + std::string (1, '\0');
}

/** A folder of hostile inputs beside a good in.wav. */
struct HostileFixture : Scratch
{
    HostileFixture()
    {
        writeTestFile (dir.getChildFile ("in.wav"), {});
        writeBytes (dir.getChildFile ("deep.teskpreset"), nestedPreset (100000));
        writeBytes (dir.getChildFile ("pi.teskpreset"), "<Preset><?x?>t</Preset>");
        // The entity stands for the contents of /dev/zero, which has no end, so a parser that
        // expands it never finishes.
        writeBytes (
            dir.getChildFile ("entity.teskpreset"),
            "<?xml version=\"1.0\"?><!DOCTYPE Preset [<!ENTITY e SYSTEM \"/dev/zero\">]><Preset name=\"&e;\"/>");
        // The preset is complete before the stray \xf0, which announces three more bytes where the
        // file ends.
        writeBytes (dir.getChildFile ("lead-byte.teskpreset"), "<Preset name=\"x\" decay=\"3\"/>\xf0");
        // 3 << 20 is 3,145,728 characters in one attribute: shallow, well-formed XML that only its
        // size can rule out.
        writeBytes (dir.getChildFile ("huge.teskpreset"), "<Preset name=\"" + std::string (3 << 20, 'x') + "\"/>");
        writeBytes (dir.getChildFile ("deep.state"),
                    stateBlob ("<TeskReverb>" + nestedPreset (100000) + "</TeskReverb>"));
        writeBytes (dir.getChildFile ("huge.state"),
                    stateBlob ("<TeskReverb a=\"" + std::string (2 << 20, 'x') + "\"/>"));
        // The 400 bytes of audio are declared correctly. Only the bext chunk is wrong: it claims
        // 4,294,967,280 bytes and brings none.
        writeBytes (dir.getChildFile ("bext.wav"), wav (400, 400, "bext" + le32 (0xfffffff0)));
        // Nobody opens the other end of these pipes, so a plain open() on one waits without end.
        // The tool has to look at the kind of file before it opens it.
        for (const auto* name : { "pipe.wav", "pipe.teskpreset", "pipe.state", "pipe-out.wav" })
            ::mkfifo (dir.getChildFile (name).getFullPathName().toRawUTF8(), 0600);
        // /dev/zero is reached through a link, so looking at the link itself is not enough; the
        // kind of file it leads to decides.
        for (const auto* name : { "zero.teskpreset", "zero.state", "zero.wav" })
            EXPECT_EQ (::symlink ("/dev/zero", dir.getChildFile (name).getFullPathName().toRawUTF8()), 0) << name;
    }
};

/** The user preset folder, created for one test and removed after it, whatever happens. */
struct UserPresetFolder
{
    // folder is a member with an initialiser, so it is set before this body runs. Tests never pass
    // the folder to the tool, which has to find it by itself under the same Music folder.
    UserPresetFolder() { folder.createDirectory(); }
    // Not the framework's deleteRecursively: its scan writes past a string on a name that is not UTF-8.
    ~UserPresetFolder()
    {
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor. A link inside the folder is removed itself, not what it points to.
        std::error_code ignored;
        std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
    }
    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Tesk/TeskReverb/Presets");
};

/** The frame count of a WAV the tool wrote, or -1. */
int framesOf (const juce::File& file)
{
    const auto audio = readAudio (file);
    return audio.ok ? audio.audio.getNumSamples() : -1;
}
} // namespace

TEST (HostileInput, NamedInputsThatCannotBeUsedAreOneLineErrors)
{
    // The expected text tells which check spoke: "larger than" is the size cap, "not a regular
    // file" the kind of file, and "not a preset file" the parsing. deep.teskpreset must get as far
    // as the last one, huge.teskpreset must not.
    const Hostile cases[] = {
        { "nested preset file crashed the parser",
          { "in.wav", "out.wav", "--preset-file", "deep.teskpreset" },
          "not a preset file" },
        { "processing instruction looped forever",
          { "in.wav", "out.wav", "--preset-file", "pi.teskpreset" },
          "not a preset file" },
        { "external entity read without end",
          { "in.wav", "out.wav", "--preset-file", "entity.teskpreset" },
          "not a preset file" },
        { "a preset file over the 1 MiB cap was accepted",
          { "in.wav", "out.wav", "--preset-file", "huge.teskpreset" },
          "larger than" },
        { "a pipe as preset file blocked",
          { "in.wav", "out.wav", "--preset-file", "pipe.teskpreset" },
          "not a regular file" },
        { "a link to /dev/zero read until memory ran out",
          { "in.wav", "out.wav", "--preset-file", "zero.teskpreset" },
          "not a regular file" },
        { "a state linked to /dev/zero was read without end",
          { "in.wav", "out.wav", "--state", "zero.state" },
          "not a regular file" },
        { "IN linked to /dev/zero", { "zero.wav", "out.wav" }, "not a regular file" },
        { "nested state crashed the parser",
          { "in.wav", "out.wav", "--state", "deep.state" },
          "not a TeskReverb state file" },
        { "a large state was read whole", { "in.wav", "out.wav", "--state", "huge.state" }, "larger than" },
        { "a pipe as state blocked", { "in.wav", "out.wav", "--state", "pipe.state" }, "not a regular file" },
        { "a pipe as IN blocked in open()", { "pipe.wav", "out.wav" }, "not a regular file" },
        { "a 4 GB bext chunk dereferenced a failed allocation", { "bext.wav", "out.wav" }, "damaged audio file" },
        { "a pipe as OUT was replaced by a file", { "in.wav", "pipe-out.wav" }, "not a regular file" },
        { "a pipe as --ir was replaced by a file", { "--ir", "pipe-out.wav" }, "not a regular file" },
        { "a fractional choice index was rounded", { "in.wav", "out.wav", "--set", "type=2.5" }, "whole index" },
    };

    HostileFixture f;
    // Listed once, because no case may change the folder.
    const auto before = f.fileNames();
    for (const auto& c : cases)
    {
        const auto run = runTool (f.dir, c.args);
        EXPECT_EQ (run.exitCode, 1) << c.fault;
        ASSERT_EQ (run.errLines().size(), 1) << c.fault << "\n" << run.err;
        EXPECT_TRUE (run.errLines()[0].contains (c.expected)) << c.fault << "\n" << run.err;
        EXPECT_EQ (f.fileNames(), before) << c.fault << ": no output and no temporary file";
    }
    struct stat info
    {
    };
    // The list of names cannot show this: a regular file written in place of the pipe would have
    // the same name.
    ASSERT_EQ (::stat (f.dir.getChildFile ("pipe-out.wav").getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode)) << "the pipe OUT is left as it was";
}

TEST (HostileInput, APresetFileEndingInALeadByteLoadsWhatComesBefore)
{
    HostileFixture f;
    // --list-params needs no audio, so the exit code depends on the preset file alone.
    const auto run = runTool (f.dir, { "--list-params", "--preset-file", "lead-byte.teskpreset" });
    EXPECT_EQ (run.exitCode, 0) << run.err;
}

TEST (HostileInput, AudioThatEndsBeforeItsHeaderSaysRendersWhatIsThereWithAWarning)
{
    Scratch s;
    struct Case
    {
        const char* fault;
        std::string bytes;
        int framesThere;
    };
    // A frame is 4 bytes, so 8 bytes hold 2 frames and 4000 hold 1000, while 192000 declares
    // 48000.
    const Case cases[] = {
        { "a 54-byte WAV declaring 4 GB rendered for hours", wav (8, 0xfffffff0), 2 },
        { "a cut-short data chunk was padded with silence", wav (4000, 192000), 1000 },
    };
    for (const auto& c : cases)
    {
        writeBytes (s.dir.getChildFile ("short.wav"), c.bytes);
        const auto run = runTool (s.dir, { "short.wav", "out.wav", "--tail", "0.1", "--quiet" });
        EXPECT_EQ (run.exitCode, 0) << c.fault << "\n" << run.err;
        // --quiet is given, so the one line left is the warning: it must not be silenced with the
        // rest.
        ASSERT_EQ (run.errLines().size(), 1) << c.fault << "\n" << run.err;
        EXPECT_TRUE (run.errLines()[0].contains ("ends before its header says")) << run.err;
        // The tail of 0.1 s adds 4800 frames at 48 kHz, so the limits are 4802 and 5800. Padding
        // the second case to its declared length would give at least 48000.
        EXPECT_LE (framesOf (s.dir.getChildFile ("out.wav")), c.framesThere + 4800) << c.fault;
    }

    // A FLAC file cut in the middle: its stream header still gives the whole length.
    TestSignal signal;
    signal.frames = 48000 * 4;
    // FLAC packs silence into almost no bytes, so a quarter of the file is about a quarter of the
    // frames only when the sound runs on to the end.
    signal.burstFrames = signal.frames;
    writeTestFile (s.dir.getChildFile ("whole.flac"), signal);
    const auto bytes = fileBytes (s.dir.getChildFile ("whole.flac"));
    writeBytes (s.dir.getChildFile ("cut.flac"), bytes.substr (0, bytes.size() / 4));
    const auto run = runTool (s.dir, { "cut.flac", "out.wav", "--tail", "0", "--quiet" });
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (juce::String (run.err).contains ("ends before its header says")) << run.err;
    // Of 192000 frames about 48000 should be left, and the limit is 96000. --tail 0 keeps added
    // frames out of the count.
    EXPECT_LT (framesOf (s.dir.getChildFile ("out.wav")), signal.frames / 2);
}

TEST (HostileInput, ASampleChunkWithTwoBillionLoopsIsIgnored)
{
    Scratch s;
    // Nine fields of 4 bytes make the 36. The eighth is the loop count, 0x80000000, and no loop
    // records follow. At 24 bytes a record, the product in 32 bits wraps to 0, so a check on that
    // product would see nothing wrong.
    std::string smpl = "smpl" + le32 (36);
    for (juce::uint32 v : { 0u, 0u, 0u, 60u, 0u, 0u, 0u, 0x80000000u, 0u })
        smpl += le32 (v);
    writeBytes (s.dir.getChildFile ("loops.wav"), wav (4000, 4000, smpl));
    const auto run = runTool (s.dir, { "loops.wav", "out.wav", "--tail", "0.1", "--quiet" });
    EXPECT_EQ (run.exitCode, 0) << run.err;
    // The 4000 bytes of audio are 1000 frames, and they must come out whole whatever the smpl
    // chunk says.
    EXPECT_EQ (framesOf (s.dir.getChildFile ("out.wav")) >= 1000, true);
}

TEST (HostileOutput, ALinkedOutIsWrittenThroughAndAReplacedOutKeepsItsMode)
{
    struct Case
    {
        const char* fault;
        std::string extension;
        std::vector<std::string> args; ///< the output's name follows
        bool (*written) (const juce::File&);
    };
    // The output's name is added at the end of args, so --plot has to stand last in its case. The
    // lambdas capture nothing, which lets them convert to the plain function pointer.
    const Case cases[] = {
        { "an audio OUT", ".wav", { "in.wav" }, [] (const juce::File& f) { return framesOf (f) > 0; } },
        { "--plot replaced the link by a file and left the linked file as it was",
          ".png",
          { "--seconds", "0.2", "--plot" },
          [] (const juce::File& f) { return pngImage (fileBytes (f)).isValid(); } },
    };
    HostileFixture f;
    for (const auto& c : cases)
    {
        const auto target = f.dir.getChildFile ("sub/real" + c.extension);
        ASSERT_TRUE (target.getParentDirectory().createDirectory());
        ASSERT_TRUE (target.replaceWithText ("old"));
        // 0640 is neither the 0644 a new file gets under the common umask nor the 0600 of mkstemp,
        // so a mode taken from a temporary file would show.
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
        const auto link = f.dir.getChildFile ("link" + c.extension);
        ASSERT_EQ (::symlink (("sub/real" + c.extension).c_str(), link.getFullPathName().toRawUTF8()), 0);

        auto args = c.args;
        args.insert (args.end(), { link.getFileName().toStdString(), "--quiet" });
        const auto run = runTool (f.dir, args);
        ASSERT_EQ (run.exitCode, 0) << c.fault << "\n" << run.err;
        struct stat info
        {
        };
        // lstat describes the link itself, while stat would follow it and report a regular file
        // even when the link is intact.
        ASSERT_EQ (::lstat (link.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISLNK (info.st_mode)) << c.fault << ": the link stays a link";
        ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
        // The mask drops the file type bits and keeps the permissions.
        EXPECT_EQ (info.st_mode & 07777, 0640u) << c.fault << ": the replaced file keeps its mode";
        // Read from target and not through link, so the new contents must have reached the linked
        // file.
        EXPECT_TRUE (c.written (target)) << c.fault;

        const auto dangling = "dangling" + c.extension;
        // The folder nowhere does not exist either, so the output could not be created through
        // this link.
        ASSERT_EQ (::symlink ("nowhere/x", f.dir.getChildFile (dangling).getFullPathName().toRawUTF8()), 0);
        // Starts again from the case's own arguments, since args still holds the name of the first
        // link.
        args = c.args;
        args.push_back (dangling);
        const auto refused = runTool (f.dir, args);
        EXPECT_EQ (refused.exitCode, 1) << c.fault;
        EXPECT_TRUE (juce::String (refused.err).contains ("link to a missing file")) << c.fault << "\n" << refused.err;
    }
}

TEST (HostileOutput, AnOutNameAtTheFileSystemLimitIsWritten)
{
    HostileFixture f;
    // A temporary name made by adding anything to this one would pass the limit and could not be
    // created, so the tool cannot build it that way.
    const std::string name = std::string (251, 'n') + ".wav"; // 255 bytes, the usual NAME_MAX
    const auto run = runTool (f.dir, { "in.wav", name, "--quiet" });
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_GT (framesOf (f.dir.getChildFile (name)), 0);
}

TEST (HostileInput, AUserPresetThatCannotBeLoadedIsAnErrorNotTheStartUpPreset)
{
    Scratch s;
    writeTestFile (s.dir.getChildFile ("in.wav"), {});
    const UserPresetFolder presets;
    const auto& folder = presets.folder;
    // 1000 levels are only 7,029 bytes, so this one is refused for its depth while far below the
    // size cap.
    writeBytes (folder.getChildFile ("Too Deep.teskpreset"), nestedPreset (1000));
    writeBytes (folder.getChildFile ("Too Large.teskpreset"), "<Preset name=\"" + std::string (2 << 20, 'x') + "\"/>");
    ASSERT_EQ (::symlink ("/nonexistent/x.teskpreset",
                          folder.getChildFile ("Dangling.teskpreset").getFullPathName().toRawUTF8()),
               0);

    // These are file names without the extension, not the name attributes inside: the first file
    // calls itself "deep". The presets are therefore found, and the message is about loading and
    // not "unknown preset".
    for (const auto* name : { "Too Deep", "Too Large", "Dangling" })
    {
        const auto run = runTool (s.dir, { "in.wav", "out.wav", "--preset", name });
        EXPECT_EQ (run.exitCode, 1) << name << "\n" << run.err;
        ASSERT_EQ (run.errLines().size(), 1) << name << "\n" << run.err;
        EXPECT_TRUE (run.errLines()[0].contains ("cannot load preset \"" + juce::String (name) + "\"")) << run.err;
        EXPECT_FALSE (s.dir.getChildFile ("out.wav").exists()) << name;
    }
}

// A file name that is not UTF-8 made the framework's directory scan write past
// the end of a string; a newline in one broke the table.
TEST (HostileInput, PresetFileNamesWithNewlinesOrBadUtf8KeepTheListOneLinePerPreset)
{
    Scratch s;
    const UserPresetFolder presets;
    const auto& folder = presets.folder;
    const std::string preset = "<Preset name=\"x\" decay=\"2\"/>";
    // The first name is valid UTF-8 with a newline in it. The bytes ff and fe occur nowhere in
    // UTF-8, and f0 is followed by ".teskpreset" where continuation bytes belong.
    for (const std::string& name :
         { std::string ("Two\nLines"), std::string ("Bad\xff\xfe UTF"), std::string ("Ends\xf0") })
    {
        const auto path = folder.getFullPathName().toStdString() + "/" + name + ".teskpreset";
        // fopen takes the name byte for byte; a path built through juce::String might not keep it.
        std::FILE* out = std::fopen (path.c_str(), "w");
        ASSERT_NE (out, nullptr);
        std::fputs (preset.c_str(), out);
        std::fclose (out);
    }

    const auto run = runTool (s.dir, { "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (run.out.c_str(), static_cast<int> (run.out.size())));
    // Every line of the table up to the blank line is one whole entry.
    int userLines = 0;
    const auto lines = juce::StringArray::fromLines (juce::String::fromUTF8 (run.out.c_str()));
    // Starts at 1 to pass over the heading.
    for (int i = 1; i < lines.size() && lines[i].isNotEmpty(); ++i)
    {
        // An entry begins with a number and names its kind. Were the newline printed as it is,
        // "Lines" would start a line of its own with no number and fail here.
        const auto entry = lines[i].trimStart();
        EXPECT_TRUE (entry.initialSectionContainingOnly ("0123456789").isNotEmpty()
                     && (entry.contains ("  factory ") || entry.contains ("  user ")))
            << lines[i];
        userLines += entry.contains ("  user ") ? 1 : 0;
    }
    // The count is exact, so it holds only while the folder has no user presets beyond these
    // three.
    EXPECT_EQ (userLines, 1) << "names that are not UTF-8 are left out, the one with a newline kept\n" << run.out;
}

TEST (HostileInput, AnAnalysisLongerThanItsCapSaysWhatItMeasured)
{
    Scratch s;
    // 600 seconds at 384000 Hz ask for 230,400,000 frames. Measuring less is no error, so the exit
    // code stays 0, but the tool has to say so.
    const auto run = runTool (s.dir, { "--analyze", "--seconds", "600", "--rate", "384000", "--set", "decay=0.3" });
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (juce::String (run.err).contains ("--analyze measures at most")) << run.err;
}

TEST (HostileMemory, MemoryThatCannotBeHadIsExitOneNeverAnAbort)
{
    // Under an address space limit the tool either renders or says in one line what it had no
    // memory for and exits 1; it once let std::bad_alloc end it (exit 134) and left its temporary file.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs far more address space than any limit tried here";
#endif
    Scratch s;
    writeTestFile (s.dir.getChildFile ("in.wav"), {});
    const auto before = s.fileNames();
    int rendered = 0, refused = 0;
    // Sixteen limits, 40 to 640, each tried with an audio render and a plot, so memory can run out
    // at different points in the work.
    for (long limitMb = 40; limitMb <= 640; limitMb += 40)
    {
        for (const auto& args : { std::vector<std::string> { "in.wav", "out.wav", "--tail", "0.1", "--quiet" },
                                  std::vector<std::string> { "--plot", "out.png", "--seconds", "0.2", "--quiet" } })
        {
            // The limit is passed in KiB: 40 MB becomes 40960.
            const auto run = runTool (s.dir, args, limitMb * 1024);
            const auto out = s.dir.getChildFile (args[0] == "--plot" ? "out.png" : "out.wav");
            if (run.exitCode == 0)
            {
                ++rendered;
                EXPECT_TRUE (out.existsAsFile()) << limitMb << " MB";
                // The folder must match before again, or the next refused run would fail on a file
                // this one left.
                out.deleteFile();
                continue;
            }
            ++refused;
            EXPECT_EQ (run.exitCode, 1) << limitMb << " MB: " << run.err;
            ASSERT_EQ (run.errLines().size(), 1) << limitMb << " MB: " << run.err;
            EXPECT_TRUE (run.errLines()[0].startsWith ("teskreverb-render: not enough memory for ")) << run.err;
            EXPECT_EQ (s.fileNames(), before) << limitMb << " MB: no output, no temporary file";
        }
    }
    // Both outcomes have to occur, or the limits never crossed the tool's real need and one half
    // of the checks did not run. If that need moves outside 40 to 640 MB, the range has to move
    // with it.
    EXPECT_GT (rendered, 0);
    EXPECT_GT (refused, 0);
}
