// Bad input: one clear line on stderr and a non-zero exit; no output file, no
// leftover temporary file, the input never overwritten, also when interrupted.

#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace render_test;

namespace
{
struct ErrorCase
{
    std::vector<std::string> args;
    const char* expected; ///< text the one error line contains
};

/** A folder with a stereo in.wav, a mono mono.wav, a text file and a 3-channel file. */
struct ErrorFixture : Scratch
{
    ErrorFixture()
    {
        writeTestFile (dir.getChildFile ("in.wav"), {});
        TestSignal three;
        three.channels = 3;
        writeTestFile (dir.getChildFile ("three.wav"), three);
        dir.getChildFile ("notes.wav").replaceWithText ("these are not samples\n");
        // In the layout that stateBlob builds in HostileInputTest.cpp, the four bytes after "VC2!"
        // are a size. Here they are " but", which read little-endian is about 1.95 billion, in a
        // file of 25 bytes.
        dir.getChildFile ("garbage.state").replaceWithText ("VC2! but nothing after it");
        dir.getChildFile ("broken.teskpreset").replaceWithText ("plain text, not XML");
        // Well-formed XML that even holds a Preset element, so only the name of the root can be
        // the reason to refuse it.
        dir.getChildFile ("other.teskpreset").replaceWithText ("<Presets><Preset name=\"x\"/></Presets>");
        dir.getChildFile ("sub").createDirectory();
        // Taken last, when the folder is complete: a file added after this would count as
        // something the tool left behind.
        inputBytes = fileBytes (dir.getChildFile ("in.wav"));
        before = fileNames();
    }

    std::string inputBytes;
    juce::StringArray before;
};
} // namespace

TEST (Errors, EveryErrorIsOneLineAndANonZeroExitAndWritesNothing)
{
    // Several number cases are texts that strtod would take, so only a stricter reading refuses
    // them: 0x1p15 is 32768, inside the 8000 to 384000 allowed for --rate, and 1e1 is 10.
    const ErrorCase cases[] = {
        { { "missing.wav", "out.wav" }, "no such file" },
        { { "sub", "out.wav" }, "folder" },
        { { "notes.wav", "out.wav" }, "unknown or damaged audio file" },
        { { "three.wav", "out.wav" }, "only mono and stereo" },
        { { "in.wav", "out.mp3" }, "unknown output format" },
        { { "in.wav", "out.flac", "--bits", "32f" }, "32f needs a WAV" },
        { { "in.wav", "nowhere/out.wav" }, "does not exist" },
        { { "in.wav", "sub" }, "folder" },
        { { "in.wav", "out.wav", "--preset", "No Such Preset Anywhere" }, "unknown preset" },
        { { "in.wav", "out.wav", "--set", "decy=3" }, "unknown parameter id \"decy\"; did you mean \"decay\"" },
        { { "in.wav", "out.wav", "--set", "decay=long" }, "bad value for decay" },
        { { "in.wav", "out.wav", "--set", "decay" }, "ID=VALUE" },
        { { "in.wav", "out.wav", "--set", "type=Hal" }, "did you mean \"Hall\"" },
        { { "in.wav", "out.wav", "--set", "precision=48" }, "32 or 64" },
        { { "in.wav", "out.wav", "--set", "dry_on=maybe" }, "on or off" },
        { { "in.wav", "out.wav", "--state", "missing.state" }, "no such file" },
        { { "in.wav", "out.wav", "--state", "garbage.state" }, "not a TeskReverb state file" },
        { { "in.wav", "out.wav", "--preset-file", "broken.teskpreset" }, "not a preset file" },
        { { "in.wav", "out.wav", "--preset-file", "other.teskpreset" }, "root element \"Presets\"" },
        { { "in.wav", "out.wav", "--preset-file", "missing.teskpreset" }, "no such file" },
        { { "in.wav", "out.wav", "--block", "0" }, "--block" },
        { { "in.wav", "out.wav", "--bits", "12" }, "16, 24 or 32f" },
        { { "in.wav", "out.wav", "--tail", "-1" }, "--tail" },
        { { "in.wav", "out.wav", "--tail", "100000" }, "too long" },
        { { "in.wav", "out.wav", "--prest", "Hall" }, "did you mean \"--preset\"" },
        { { "in.wav" }, "missing OUT" },
        { { "in.wav", "out.wav", "extra.wav" }, "too many" },
        { {}, "nothing to do" },
        { { "--ir", "ir.wav", "--rate", "1000" }, "outside 8000 to 384000" },
        { { "--ir", "ir.wav", "--seconds", "0" }, "--seconds" },
        { { "--ir", "ir.wav", "--seconds", "0x10" }, "--seconds expects" },
        { { "--ir", "ir.wav", "--seconds", "1e1" }, "--seconds expects" },
        { { "--ir", "ir.wav", "--seconds", "1.2.3" }, "--seconds expects" },
        { { "--ir", "ir.wav", "--seconds", "." }, "--seconds expects" },
        { { "--ir", "ir.wav", "--rate", "0x1p15" }, "--rate expects" },
        { { "--ir", "ir.wav", "--rate", "infinity" }, "--rate expects" },
        { { "in.wav", "out.wav", "--block", "0x100" }, "--block expects" },
        { { "in.wav", "out.wav", "--tail", "0X1" }, "--tail expects" },
        { { "--analyze", "--set" }, "needs a value" },
        { { "--json" }, "--json needs --analyze" },
    };

    // One fixture serves the whole table. That works because no case may add or change a file, so
    // each one starts from the same folder.
    ErrorFixture f;
    for (const auto& c : cases)
    {
        const auto run = runTool (f.dir, c.args);
        std::string cmd;
        for (const auto& a : c.args)
            cmd += a + " ";
        EXPECT_NE (run.exitCode, 0) << cmd;
        ASSERT_EQ (run.errLines().size(), 1) << cmd << "\n" << run.err;
        EXPECT_TRUE (run.errLines()[0].startsWith ("teskreverb-render: ")) << run.err;
        EXPECT_TRUE (run.errLines()[0].contains (c.expected)) << cmd << "\n" << run.err;
        // This compares names only; the contents of in.wav are compared once, after the loop.
        EXPECT_EQ (f.fileNames(), f.before) << cmd << ": no output and no temporary file";
    }
    EXPECT_EQ (fileBytes (f.dir.getChildFile ("in.wav")), f.inputBytes);
}

TEST (Errors, NeverOverwritesTheInputHoweverItIsNamed)
{
    ErrorFixture f;
    // The link text is relative and is resolved from the folder the link lies in, so it names the
    // in.wav beside it.
    ASSERT_EQ (::symlink ("in.wav", f.dir.getChildFile ("link.wav").getFullPathName().toRawUTF8()), 0);
    // A hard link is a second name for the same inode. Resolving paths cannot show that hard.wav
    // and in.wav are one file; comparing device and inode can.
    ASSERT_EQ (::link (f.dir.getChildFile ("in.wav").getFullPathName().toRawUTF8(),
                       f.dir.getChildFile ("hard.wav").getFullPathName().toRawUTF8()),
               0);
    ASSERT_TRUE (f.dir.getChildFile ("kept.teskpreset").replaceWithText ("<Preset name=\"Kept\"/>"));
    ASSERT_TRUE (f.dir.getChildFile ("ir.wav").replaceWithText ("an earlier response"));
    const auto absolute = f.dir.getChildFile ("in.wav").getFullPathName().toStdString();
    // link.wav and hard.wav need no entry of their own, since writing through either would change
    // in.wav.
    const auto bytesBefore = [&f] {
        std::vector<std::string> all;
        for (const auto* name : { "in.wav", "kept.teskpreset", "ir.wav" })
            all.push_back (fileBytes (f.dir.getChildFile (name)));
        return all;
    };
    const auto before = bytesBefore();

    struct Case
    {
        std::vector<std::string> args;
        std::vector<const char*> named; ///< the two names the error line gives
    };
    // out.wav does not exist in these runs, so OUT out.wav with --plot sub/../out.wav has no inode
    // to compare and must be matched by its resolved path. Outputs are also paired with each other
    // and with --preset-file, not only with IN. absolute has to outlive the table, which keeps its
    // c_str().
    const Case cases[] = {
        { { "in.wav", "in.wav" }, { "in.wav" } },
        { { "in.wav", "./in.wav" }, { "in.wav", "./in.wav" } },
        { { "in.wav", "sub/../in.wav" }, { "in.wav", "sub/../in.wav" } },
        { { "in.wav", absolute }, { "in.wav", absolute.c_str() } },
        { { "in.wav", "link.wav" }, { "in.wav", "link.wav" } },
        { { "in.wav", "hard.wav" }, { "in.wav", "hard.wav" } },
        { { "in.wav", "out.wav", "--ir", "./in.wav" }, { "IN in.wav", "--ir ./in.wav" } },
        { { "in.wav", "out.wav", "--plot", "in.wav" }, { "IN in.wav", "--plot in.wav" } },
        { { "in.wav", "out.wav", "--plot", "link.wav" }, { "IN in.wav", "--plot link.wav" } },
        { { "in.wav", "out.wav", "--plot", "hard.wav" }, { "IN in.wav", "--plot hard.wav" } },
        { { "in.wav", "out.wav", "--plot", "sub/../out.wav" }, { "OUT out.wav", "--plot sub/../out.wav" } },
        { { "in.wav", "out.wav", "--ir", "out.wav" }, { "OUT out.wav", "--ir out.wav" } },
        { { "--ir", "ir.wav", "--plot", "ir.wav" }, { "--ir ir.wav", "--plot ir.wav" } },
        { { "--ir", "./ir.wav", "--plot", "ir.wav", "--analyze" }, { "--ir ./ir.wav", "--plot ir.wav" } },
        { { "--plot", "kept.teskpreset", "--preset-file", "kept.teskpreset" },
          { "--preset-file kept.teskpreset", "--plot kept.teskpreset" } },
        { { "in.wav", "kept.teskpreset", "--preset-file", "./kept.teskpreset" },
          { "--preset-file ./kept.teskpreset", "OUT kept.teskpreset" } },
    };
    for (const auto& c : cases)
    {
        std::string cmd;
        for (const auto& a : c.args)
            cmd += a + " ";
        const auto run = runTool (f.dir, c.args);
        // The clash is a fault of the command line, so it exits with 2, as an unknown option does,
        // and not with the 1 of a bad file.
        EXPECT_EQ (run.exitCode, 2) << cmd;
        ASSERT_EQ (run.errLines().size(), 1) << cmd << run.err;
        EXPECT_TRUE (run.errLines()[0].contains ("same file")) << cmd << run.err;
        for (const auto* name : c.named)
            EXPECT_TRUE (run.errLines()[0].contains (name)) << cmd << ": " << name << " in " << run.err;
        EXPECT_EQ (bytesBefore(), before) << cmd;
        // Where OUT itself is usable and only --ir or --plot clashes, the refusal has to come
        // before OUT is rendered.
        EXPECT_FALSE (f.dir.getChildFile ("out.wav").exists()) << cmd;
    }
    const auto inputRefused = runTool (f.dir, { "in.wav", "link.wav" });
    EXPECT_TRUE (inputRefused.errLines()[0].contains ("refusing to overwrite the input")) << inputRefused.err;
}

TEST (Errors, AFailedRunLeavesAnExistingOutputAsItWas)
{
    ErrorFixture f;
    const auto out = f.dir.getChildFile ("out.wav");
    ASSERT_TRUE (out.replaceWithText ("the previous render"));
    // The old text must survive this: an OUT opened for writing before the arguments are checked
    // would already be cut to nothing.
    const auto run = runTool (f.dir, { "in.wav", "out.wav", "--set", "decay=forever" });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_EQ (out.loadFileAsString(), "the previous render");

    // A successful run replaces it whole.
    ASSERT_EQ (runTool (f.dir, { "in.wav", "out.wav" }).exitCode, 0);
    EXPECT_TRUE (readAudio (out).ok);
}

namespace
{
// Looks in dir itself, not below it. findFiles without ignoreHiddenFiles keeps names that begin
// with a dot in the result, and that dot is how the tests tell a temporary file.
bool hasHiddenFile (const juce::File& dir)
{
    for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, ".*"))
        if (f.getFileName().startsWith ("."))
            return true;
    return false;
}
} // namespace

TEST (Errors, AnInterruptedRenderLeavesNoOutputBehind)
{
    for (const int sig : { SIGINT, SIGTERM })
    {
        // A fresh folder for each signal, so what one run leaves cannot cause a failure in the
        // next.
        Scratch s;
        TestSignal longInput;
        // 2,880,000 frames in blocks of 4 make 720,000 blocks, so the signal has a long stretch of
        // rendering to land in.
        longInput.frames = 48000 * 60;
        writeTestFile (s.dir.getChildFile ("in.wav"), longInput);
        const auto before = s.fileNames();

        // Tiny blocks make the render slow enough to interrupt.
        const pid_t pid = startTool (s.dir, { "in.wav", "out.wav", "--block", "4", "--quiet" });
        // A pid of 0 or -1 must not reach kill: 0 would signal this test's own process group, and
        // -1 every process it may signal.
        ASSERT_GT (pid, 0);
        bool sawTemporary = false;
        // Polls up to 1000 times, 5 ms apart, so for about 5 seconds, and stops as soon as the
        // temporary file shows. The signal then lands while that file is in use.
        for (int i = 0; i < 1000 && ! sawTemporary; ++i)
        {
            sawTemporary = hasHiddenFile (s.dir);
            if (! sawTemporary)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        ::kill (pid, sig);
        // waitpid returns only once the tool has ended, so the folder is looked at after any
        // clean-up is over.
        int status = 0;
        ::waitpid (pid, &status, 0);

        EXPECT_TRUE (sawTemporary) << "the render writes to a temporary file first";
        // A handler that cleans up and then calls exit would fail here: the parent has to see a
        // death by the very signal it sent.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == sig) << "dies of the signal it got";
        EXPECT_EQ (s.fileNames(), before) << "neither OUT nor the temporary file is left";
    }
}

TEST (Errors, AnInterruptAtAnyMomentLeavesNoHiddenTemporaryFile)
{
    // The signal lands anywhere from start-up to the end of a short run: while the temporary file is
    // being made, written or renamed, or before any of it. Whatever the moment, nothing hidden is left,
    // and OUT is either not there or complete (a signal after the rename finds the render done).
    Scratch s;
    writeTestFile (s.dir.getChildFile ("in.wav"), {});
    const std::vector<std::string> args { "in.wav", "out.wav", "--tail", "0.2", "--quiet" };
    ASSERT_EQ (runTool (s.dir, args).exitCode, 0);
    // The reference for the loop. It relies on the render being the same, byte for byte, each time
    // it gets the same arguments.
    const auto complete = fileBytes (s.dir.getChildFile ("out.wav"));
    // The reference output goes before the names are listed, so that before describes a folder
    // without out.wav.
    ASSERT_TRUE (s.dir.getChildFile ("out.wav").deleteFile());
    const auto before = s.fileNames();

    // The fixed seed asks for the same delays on each test run; the point they hit in the tool
    // still depends on the machine.
    std::mt19937 random (11);
    int interrupted = 0;
    for (int run = 0; run < 60; ++run)
    {
        const pid_t pid = startTool (s.dir, args);
        ASSERT_GT (pid, 0);
        // The delays are 0 to 60 ms, so 60 runs ask for 3.6 seconds of sleep at most. A tool that
        // has already ended stays a zombie until waitpid, so pid still names it and the signal can
        // hit no other process.
        std::this_thread::sleep_for (
            std::chrono::microseconds (std::uniform_int_distribution<int> (0, 60000) (random)));
        ::kill (pid, SIGINT);
        int status = 0;
        ::waitpid (pid, &status, 0);
        // A run that finished before its signal exits normally and is not counted.
        interrupted += WIFSIGNALED (status) ? 1 : 0;

        EXPECT_FALSE (hasHiddenFile (s.dir)) << "run " << run;
        const auto out = s.dir.getChildFile ("out.wav");
        if (out.exists())
            EXPECT_EQ (fileBytes (out), complete) << "run " << run;
        else
            EXPECT_EQ (s.fileNames(), before) << "run " << run;
        // Puts back the starting state; otherwise the next run could pass with the out.wav of this
        // one.
        out.deleteFile();
    }
    RecordProperty ("interrupted", interrupted);
    // Had the tool ended before its signal in each of the 60 runs, the checks above would have
    // tested no interrupt.
    EXPECT_GT (interrupted, 0);
}
