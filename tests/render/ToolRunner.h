#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>

namespace render_test
{

/** The outcome of one run of the built tool. */
struct Run
{
    int exitCode = -1;
    std::string out; ///< the bytes printed, as printed
    std::string err;

    /** The lines of stderr. */
    juce::StringArray errLines() const;
};

/** Runs teskreverb-render with args in folder dir, without a display, with the
    test's temporary HOME; waits for it. addressSpaceKb > 0 limits the tool's
    address space (RLIMIT_AS) to that many KiB. */
Run runTool (const juce::File& dir, const std::vector<std::string>& args, long addressSpaceKb = 0);

/** Starts the tool in dir without waiting, stdout to /dev/null and stderr to
    stderrFd (or /dev/null when negative); returns its process id. */
pid_t startTool (const juce::File& dir, const std::vector<std::string>& args, int stderrFd = -1);

/** A fresh empty folder for one test, removed at the end of the test. */
struct Scratch
{
    Scratch();
    ~Scratch();
    juce::File dir;

    /** dir's files (hidden ones included), names only, sorted. */
    juce::StringArray fileNames() const;
};

/** What a test audio file holds: a short noise burst at the start, then silence. */
struct TestSignal
{
    double rate = 48000;
    int channels = 2;
    int bits = 24; ///< 32 means float (WAV only)
    int frames = 24000;
    int burstFrames = 2400;
};

/** Writes a WAV, AIFF or FLAC file (by file extension) holding signal. */
void writeTestFile (const juce::File& file, const TestSignal& signal);

/** A file read back completely. */
struct AudioFile
{
    bool ok = false;
    juce::String formatName;
    double rate = 0;
    int channels = 0;
    int bits = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> audio;
};

AudioFile readAudio (const juce::File& file);

/** The file's bytes as a string, for unchanged-content checks. */
std::string fileBytes (const juce::File& file);

/** The picture PNG bytes hold, as the framework decodes it; invalid when they hold none. */
juce::Image pngImage (const std::string& bytes);

} // namespace render_test
