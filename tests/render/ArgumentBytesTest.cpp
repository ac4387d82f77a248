// Arguments are bytes: a file name works whatever its bytes, and text that is
// compared (preset names, parameter values, options) is never read past its end.

#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace render_test;

namespace
{
const std::string latin1Cafe = "caf\xe9"; // "café" in ISO-8859-1: not UTF-8

// Only dir passes through juce::String; name is appended as raw bytes. A juce::String holds its
// text as UTF-8, so a name such as latin1Cafe could lose its 0xe9 byte on the way through
// getChildFile.
std::string pathIn (const juce::File& dir, const std::string& name)
{
    return dir.getFullPathName().toStdString() + "/" + name;
}

/** The bytes of the file at path, as named by its bytes; empty when it is not there. */
std::string bytesAt (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

const std::string pngMagic = "\x89PNG";
} // namespace

TEST (ArgumentBytes, TextThatIsNotUtf8IsAnErrorOfOneLine)
{
    struct Case
    {
        const char* fault;
        std::vector<std::string> args;
        int exitCode;
        const char* expected;
    };
    // \xf0 announces a four-byte sequence, but only \x9f follows. A reader that trusts it takes
    // bytes 0 to 3, while the string ends with its zero at 2. A bad value exits with 1, an option
    // that does not exist with 2.
    const Case cases[] = {
        { "a preset name ending in a lead byte read past a heap buffer",
          { "--list-params", "--preset", "\xf0\x9f" },
          1,
          "unknown preset" },
        { "a choice ending in a lead byte", { "--list-params", "--set", "type=\xf0\x9f" }, 1, "unknown type" },
        { "a parameter id in Latin-1", { "--list-params", "--set", latin1Cafe + "=1" }, 1, "unknown parameter id" },
        { "an option ending in a lead byte", { "--list-params", "--\xf0\x9f" }, 2, "unknown option" },
    };
    Scratch s;
    for (const auto& c : cases)
    {
        const auto run = runTool (s.dir, c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.fault << "\n" << run.err;
        // ASSERT, not EXPECT: the next line indexes the first error line, so there has to be one.
        ASSERT_EQ (run.errLines().size(), 1) << c.fault << "\n" << run.err;
        EXPECT_TRUE (run.errLines()[0].contains (c.expected)) << c.fault << "\n" << run.err;
    }
}

TEST (ArgumentBytes, FileNamesWorkWhateverTheirBytes)
{
    struct Case
    {
        const char* fault;
        std::vector<std::string> args;
        std::string written; ///< the file the run must write, by its bytes
        const char* magic;
    };
    const auto folder = "d" + latin1Cafe;
    // The cases share one folder and run in this order: the first overwrites the Latin-1 .wav that
    // the second then reads as IN. magic may point into pngMagic, which outlives the table.
    const Case cases[] = {
        { "a Latin-1 OUT name failed with unknown output format \"av\"",
          { "in.wav", latin1Cafe + ".wav", "--tail", "0.1" },
          latin1Cafe + ".wav",
          "RIFF" },
        { "a Latin-1 IN name", { latin1Cafe + ".wav", "out.flac", "--tail", "0.1" }, "out.flac", "fLaC" },
        { "OUT in a Latin-1 folder",
          { "in.wav", folder + "/out" + latin1Cafe + ".aiff", "--tail", "0.1" },
          folder + "/out" + latin1Cafe + ".aiff",
          "FORM" },
        { "a Latin-1 --ir name",
          { "--ir", "ir" + latin1Cafe + ".wav", "--seconds", "0.1" },
          "ir" + latin1Cafe + ".wav",
          "RIFF" },
        { "a Latin-1 --preset-file name",
          { "in.wav", "preset.wav", "--tail", "0.1", "--preset-file", latin1Cafe + ".teskpreset" },
          "preset.wav",
          "RIFF" },
        { "a Latin-1 --plot name was written under its UTF-8 reading",
          { "--plot", latin1Cafe + ".png", "--seconds", "0.2" },
          latin1Cafe + ".png",
          pngMagic.c_str() },
        { "--plot in a Latin-1 folder",
          { "--plot", folder + "/p" + latin1Cafe + ".png", "--seconds", "0.2" },
          folder + "/p" + latin1Cafe + ".png",
          pngMagic.c_str() },
    };

    Scratch s;
    writeTestFile (s.dir.getChildFile ("in.wav"), {});
    // Files with Latin-1 names are made through the standard library, which on POSIX hands the
    // bytes on unchanged. in.wav must exist before it is copied, and the folder before a run
    // writes into it.
    std::filesystem::copy_file (pathIn (s.dir, "in.wav"), pathIn (s.dir, latin1Cafe + ".wav"));
    std::filesystem::create_directory (pathIn (s.dir, folder));
    // The unnamed stream is closed at the end of the statement, so the preset is complete on disk
    // before the first run.
    std::ofstream (pathIn (s.dir, latin1Cafe + ".teskpreset")) << "<Preset name=\"x\" decay=\"2\"/>";

    for (const auto& c : cases)
    {
        const auto run = runTool (s.dir, c.args);
        EXPECT_EQ (run.exitCode, 0) << c.fault << "\n" << run.err;
        const auto written = bytesAt (pathIn (s.dir, c.written));
        // When the file is missing, written is empty and substr (0, 4) gives an empty string, so
        // this fails as a plain mismatch and does not throw.
        EXPECT_EQ (written.substr (0, 4), c.magic) << c.fault;
        // One side is a std::string, so this compares the text and not the pointers.
        if (c.magic == pngMagic)
        {
            EXPECT_TRUE (pngImage (written).isValid()) << c.fault << ": a PNG the framework reads back";
        }
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
        const auto shownName = c.written.substr (c.written.rfind ('/') + 1);
        EXPECT_NE (run.err.find ("wrote"), std::string::npos) << c.fault;
        EXPECT_NE (run.err.find (shownName), std::string::npos) << c.fault << ": the name is shown by its bytes\n"
                                                                << run.err;
    }
}
