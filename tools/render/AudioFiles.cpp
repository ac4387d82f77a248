#include "tools/render/AudioFiles.h"

#include "tools/render/Paths.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace render
{

namespace
{
// The temporary output that an interrupt must remove; written only outside the
// handler, read by it (async-signal-safe: a fixed buffer and a flag).
char pendingPath[PATH_MAX + 1] {};
volatile std::sig_atomic_t hasPending = 0;

void setPending (const juce::File& file)
{
    hasPending = 0;
    std::strncpy (pendingPath, file.getFullPathName().toRawUTF8(), PATH_MAX);
    hasPending = 1;
}

void clearPending() { hasPending = 0; }

extern "C" void removePendingAndDie (int sig)
{
    if (hasPending != 0)
        ::unlink (pendingPath);
    std::signal (sig, SIG_DFL);
    std::raise (sig);
}

/** A reader from whichever format takes the file's contents, whatever its name. */
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file, juce::AudioFormat** formatOut = nullptr)
{
    for (auto* format : audioFormats())
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return nullptr;
        if (auto* reader = format->createReaderFor (stream.release(), true))
        {
            if (formatOut != nullptr)
                *formatOut = format;
            return std::unique_ptr<juce::AudioFormatReader> (reader);
        }
    }
    return nullptr;
}

juce::String canonicalPath (const juce::File& f)
{
    char buffer[PATH_MAX + 1] {};
    if (::realpath (f.getFullPathName().toRawUTF8(), buffer) != nullptr)
        return juce::String::fromUTF8 (buffer);
    // Not there yet: the canonical folder plus the name.
    if (::realpath (f.getParentDirectory().getFullPathName().toRawUTF8(), buffer) != nullptr)
        return juce::File (juce::String::fromUTF8 (buffer)).getChildFile (f.getFileName()).getFullPathName();
    return f.getFullPathName();
}

bool sameInode (const juce::File& a, const juce::File& b)
{
    struct stat sa {}, sb {};
    return ::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool formatCanStore (juce::AudioFormat& format, SampleFormat f)
{
    if (f == SampleFormat::float32)
        return dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr;
    return format.getPossibleBitDepths().contains (bitsOf (f));
}
} // namespace

juce::AudioFormatManager& audioFormats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
    {
        manager.registerFormat (new juce::WavAudioFormat(), true);
        manager.registerFormat (new juce::AiffAudioFormat(), false);
        manager.registerFormat (new juce::FlacAudioFormat(), false);
    }
    return manager;
}

int bitsOf (SampleFormat f)
{
    switch (f)
    {
        case SampleFormat::int16:   return 16;
        case SampleFormat::int24:   return 24;
        case SampleFormat::float32: return 32;
    }
    return 24;
}

juce::Result openInput (const juce::String& path, InputFile& out)
{
    const auto file = fileFor (path);
    if (auto reason = unreadableReason (file, path); reason.isNotEmpty())
        return juce::Result::fail (reason);

    out.reader = readerFor (file, &out.format);
    if (out.reader == nullptr)
        return juce::Result::fail (path + ": unknown or damaged audio file (WAV, AIFF and FLAC are read)");

    const auto channels = static_cast<int> (out.reader->numChannels);
    if (channels < 1 || channels > 2)
        return juce::Result::fail (path + ": " + juce::String (channels) + " channels; only mono and stereo files are read");
    const double rate = out.reader->sampleRate;
    if (! (rate >= 8000 && rate <= 384000))
        return juce::Result::fail (path + ": sample rate " + juce::String (rate) + " Hz is outside 8000 to 384000 Hz");
    return juce::Result::ok();
}

juce::Result outputFormatFor (const juce::File& target, juce::AudioFormat* fallback, juce::AudioFormat*& out)
{
    const auto extension = target.getFileExtension();
    if (extension.isEmpty())
    {
        out = fallback != nullptr ? fallback : audioFormats().getDefaultFormat();
        return juce::Result::ok();
    }
    out = audioFormats().findFormatForFileExtension (extension);
    if (out == nullptr)
        return juce::Result::fail ("unknown output format " + quoted (extension) + " (use .wav, .aiff, .aif or .flac)");
    return juce::Result::ok();
}

SampleFormat sampleFormatFor (const juce::AudioFormatReader& reader, juce::AudioFormat& format)
{
    SampleFormat wanted = SampleFormat::int24;
    if (reader.bitsPerSample <= 16)
        wanted = SampleFormat::int16;
    else if (reader.bitsPerSample > 24)
        wanted = SampleFormat::float32;
    return formatCanStore (format, wanted) ? wanted : SampleFormat::int24;
}

juce::Result checkSampleFormat (juce::AudioFormat& format, SampleFormat sampleFormat)
{
    if (formatCanStore (format, sampleFormat))
        return juce::Result::ok();
    if (sampleFormat == SampleFormat::float32)
        return juce::Result::fail ("--bits 32f needs a WAV output (" + format.getFormatName() + " stores 16 or 24 bits)");
    return juce::Result::fail (format.getFormatName() + " cannot store " + sampleFormatName (sampleFormat) + "-bit samples");
}

juce::Result checkOutputTarget (const juce::File& target, const juce::String& path, const juce::File* input)
{
    if (target.isDirectory())
        return juce::Result::fail ("cannot write " + path + ": it is a folder");
    if (! target.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write " + path + ": the folder " + target.getParentDirectory().getFullPathName()
                                   + " does not exist");
    if (input != nullptr && (canonicalPath (target) == canonicalPath (*input) || sameInode (target, *input)))
        return juce::Result::fail ("refusing to overwrite the input " + path + ": choose another OUT");
    if (target.exists() && ! target.hasWriteAccess())
        return juce::Result::fail ("cannot write " + path + ": permission denied");
    return juce::Result::ok();
}

SafeOutputFile::SafeOutputFile (const juce::File& target)
    : targetFile (target),
      temporary (target, juce::TemporaryFile::useHiddenFile)
{
    setPending (temporary.getFile());
}

SafeOutputFile::~SafeOutputFile()
{
    if (! committed)
        temporary.getFile().deleteFile();
    clearPending();
}

std::unique_ptr<juce::AudioFormatWriter> SafeOutputFile::createWriter (juce::AudioFormat& format, double rate,
                                                                       int channels, SampleFormat sampleFormat,
                                                                       juce::String& error)
{
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! stream->openedOk())
    {
        error = "cannot write " + targetFile.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        return nullptr;
    }
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, static_cast<unsigned int> (channels), bitsOf (sampleFormat), {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write " + format.getFormatName() + " at " + juce::String (rate) + " Hz with "
                + sampleFormatName (sampleFormat) + "-bit samples";
        return nullptr;
    }
    stream.release(); // the writer owns it now
    return writer;
}

juce::Result SafeOutputFile::commit (juce::int64 expectedFrames, int expectedChannels)
{
    // Read the finished file back: a short write (full disk) shows up here.
    const auto written = temporary.getFile();
    auto check = readerFor (written);
    if (check == nullptr || check->lengthInSamples != expectedFrames
        || static_cast<int> (check->numChannels) != expectedChannels)
        return juce::Result::fail ("cannot write " + targetFile.getFullPathName() + ": the written file is incomplete");
    check.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + targetFile.getFullPathName() + ": rename failed");
    committed = true;
    clearPending();
    return juce::Result::ok();
}

void installInterruptCleanup()
{
    struct sigaction action {};
    action.sa_handler = removePendingAndDie;
    sigemptyset (&action.sa_mask);
    ::sigaction (SIGINT, &action, nullptr);
    ::sigaction (SIGTERM, &action, nullptr);
    ::sigaction (SIGHUP, &action, nullptr);
}

} // namespace render
