/*
 * Runs the render tool as a child process and gives tests the means to make its input and examine
 * its output. The waiting run goes through a shell command line and collects both output streams
 * from files beside the working folder; the other start spawns the tool directly and hands its
 * process id to the caller. Test audio is written and read back through the formats the renderer's
 * own code registers, and folders made for a test are deleted with their owner.
 */
#include "ToolRunner.h"

#include "support/TestHome.h"
#include "tools/render/AudioFiles.h"
#include "tools/render/Paths.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace render_test
{

namespace
{
// A quote inside s closes the string, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'. Spaces and $ stay literal, and an empty argument still arrives as one, ''.
std::string shellQuoted (const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return q + "'";
}

/** The bytes of file as they are (the tool echoes file names that need not be UTF-8). */
std::string bytesOf (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

juce::AudioFormat* formatFor (const juce::File& file, juce::AudioFormatManager& manager)
{
    return manager.findFormatForFileExtension (file.getFileExtension());
}

} // namespace

juce::StringArray Run::errLines() const
{
    juce::StringArray lines;
    lines.addLines (render::argumentText (err.c_str()));
    // Drops blank lines too, so a trailing newline adds no entry to a line count.
    lines.removeEmptyStrings();
    return lines;
}

Run runTool (const juce::File& dir, const std::vector<std::string>& args, long addressSpaceKb)
{
    // Kept beside dir, not in it, so the captures never show up in Scratch::fileNames(). Their
    // names depend on dir alone, so runs in one folder must not overlap.
    const auto outFile = dir.getSiblingFile (dir.getFileName() + ".stdout");
    const auto errFile = dir.getSiblingFile (dir.getFileName() + ".stderr");

    std::string command = "cd " + shellQuoted (dir.getFullPathName().toStdString()) + " && ";
    // Set in the shell and inherited by the tool; if cd or ulimit fails, the && chain ends before
    // the tool starts.
    if (addressSpaceKb > 0)
        command += "ulimit -v " + std::to_string (addressSpaceKb) + " && ";
    command +=
        "env -u DISPLAY HOME=" + shellQuoted (testing_support::temporaryHome()) + " " + shellQuoted (TESK_RENDER_TOOL);
    for (const auto& a : args)
        command += " " + shellQuoted (a);
    command += " > " + shellQuoted (outFile.getFullPathName().toStdString()) + " 2> "
               + shellQuoted (errFile.getFullPathName().toStdString()) + " < /dev/null";

    Run run;
    const int status = std::system (command.c_str());
    // A shell reports a tool killed by signal 11 as exit status 139; the second branch gives the
    // same number when the signal ends the shell process itself.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.out = bytesOf (outFile);
    run.err = bytesOf (errFile);
    outFile.deleteFile();
    errFile.deleteFile();
    return run;
}

// The caller has to reap the child. Unlike runTool, this passes on the test's own environment,
// HOME and DISPLAY included.
pid_t startTool (const juce::File& dir, const std::vector<std::string>& args, int stderrFd)
{
    std::vector<std::string> argvStrings { TESK_RENDER_TOOL };
    argvStrings.insert (argvStrings.end(), args.begin(), args.end());
    // Points into argvStrings, which must not change until the spawn is done.
    std::vector<char*> argv;
    for (auto& a : argvStrings)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    if (stderrFd >= 0)
        posix_spawn_file_actions_adddup2 (&actions, stderrFd, 2);
    else
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child inherits the working directory, so the whole test process moves to dir for the
    // spawn and then back.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    dir.setAsCurrentWorkingDirectory();
    pid_t pid = -1;
    posix_spawn (&pid, TESK_RENDER_TOOL, &actions, nullptr, argv.data(), environ);
    cwd.setAsCurrentWorkingDirectory();
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

Scratch::Scratch() : dir (testing_support::makeScratchFolder ("teskreverb-render-test")) {}

Scratch::~Scratch()
{
    // Must match the prefix given in the constructor; a dir that was pointed elsewhere is not
    // deleted.
    if (dir.isDirectory() && dir.getFileName().startsWith ("teskreverb-render-test-"))
        dir.deleteRecursively();
}

juce::StringArray Scratch::fileNames() const
{
    juce::StringArray names;
    for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    // Case-sensitive, so "B" comes before "a" whatever order the file system lists them in.
    names.sort (false);
    return names;
}

void writeTestFile (const juce::File& file, const TestSignal& s)
{
    auto* format = formatFor (file, render::audioFormats());
    jassert (format != nullptr);
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // The writer owns the stream only once it was created, hence get() here and release()
    // afterwards.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), s.rate, static_cast<unsigned int> (s.channels), s.bits, {}, 0));
    jassert (writer != nullptr);
    stream.release();

    juce::AudioBuffer<float> audio (s.channels, s.frames);
    audio.clear();
    // The fixed seed makes every run write the same noise, within ±0.2: a draw of 0.75 gives 0.1.
    juce::Random random (42);
    for (int c = 0; c < s.channels; ++c)
        for (int i = 0; i < std::min (s.burstFrames, s.frames); ++i)
            audio.setSample (c, i, 0.2f * (random.nextFloat() * 2 - 1));
    writer->writeFromAudioSampleBuffer (audio, 0, s.frames);
}

AudioFile readAudio (const juce::File& file)
{
    AudioFile result;
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (! file.existsAsFile())
        return result;
    // Formats are tried by content, not extension. Each gets a new stream, because a failed
    // attempt deletes the one it was given.
    for (auto* format : render::audioFormats())
        if (! reader)
            reader.reset (format->createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return result;
    result.ok = true;
    result.formatName = reader->getFormatName();
    result.rate = reader->sampleRate;
    result.channels = static_cast<int> (reader->numChannels);
    result.bits = static_cast<int> (reader->bitsPerSample);
    result.isFloat = reader->usesFloatingPointData;
    result.audio.setSize (result.channels, static_cast<int> (reader->lengthInSamples));
    reader->read (&result.audio, 0, result.audio.getNumSamples(), 0, true, true);
    return result;
}

std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

juce::Image pngImage (const std::string& bytes)
{
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    juce::PNGImageFormat png;
    if (! png.canUnderstand (stream))
        return {};
    // The signature check has moved the read position.
    stream.setPosition (0);
    return png.decodeImage (stream);
}

} // namespace render_test
