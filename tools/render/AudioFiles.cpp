#include "tools/render/AudioFiles.h"

#include "tools/render/FloatWavHeader.h"
#include "tools/render/Paths.h"

#include "plugin/SmallFileReading.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

// A signal handler: C linkage, internal to this file.
extern "C"
{
static void removePendingAndDie (int sig)
{
    if (hasPending != 0)
        ::unlink (pendingPath);
    std::signal (sig, SIG_DFL);
    std::raise (sig);
}
}

/** A reader of the tool's own finished output, from whichever format takes it. */
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    for (auto* format : audioFormats())
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return nullptr;
        if (auto* reader = format->createReaderFor (stream.release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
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
    struct stat sa
    {
    }, sb {};
    return ::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

/** The framework's format for a container name ("WAV file"), or null. */
juce::AudioFormat* formatNamed (const juce::String& name)
{
    for (auto* format : audioFormats())
        if (format->getFormatName() == name)
            return format;
    return nullptr;
}

/** True when path names something that exists but is no regular file, links followed. */
bool isSpecialFile (const juce::File& f)
{
    struct stat info
    {
    };
    return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode) && ! S_ISDIR (info.st_mode);
}

/** True when path is a link whose target does not exist. */
bool isDanglingLink (const juce::File& f)
{
    struct stat info
    {
    };
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode)
           && ::stat (f.getFullPathName().toRawUTF8(), &info) != 0;
}

/** A new empty file with a short hidden name in folder, created with the
    user's default permissions; an invalid file when none could be made. */
juce::File createTemporaryIn (const juce::File& folder)
{
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = ".teskreverb-" + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8);
        const auto candidate = folder.getChildFile (name);
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            ::close (fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

/** Gives the file at path the mode (and, where allowed, the owner) of the file original. */
void copyModeAndOwner (const juce::File& original, const juce::File& path)
{
    struct stat info
    {
    };
    if (::stat (original.getFullPathName().toRawUTF8(), &info) != 0)
        return;
    const auto* raw = path.getFullPathName().toRawUTF8();
    // Only root may give a file away; anyone else keeps at most the group. Either is best effort.
    const bool ownerKept = ::chown (raw, info.st_uid, info.st_gid) == 0
                           || ::chown (raw, static_cast<uid_t> (-1), info.st_gid) == 0;
    const bool modeKept = ::chmod (raw, info.st_mode & 07777) == 0;
    juce::ignoreUnused (ownerKept, modeKept);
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
        case SampleFormat::int16: return 16;
        case SampleFormat::int24: return 24;
        case SampleFormat::float32: return 32;
    }
    return 24;
}

juce::Result openInput (const juce::String& path, InputFile& out)
{
    juce::String error;
    const int fd = tesk::openRegularFile (fileFor (path), error);
    if (fd < 0)
        return juce::Result::fail ("cannot read " + path + ": " + error);

    out.reader = SndfileReader::open (fd, error);
    if (out.reader == nullptr)
        return juce::Result::fail (path + ": " + error);
    out.format = formatNamed (out.reader->containerName());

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
    if (isSpecialFile (target))
        return juce::Result::fail ("cannot write " + path + ": not a regular file (a device, pipe or socket); name a file");
    if (isDanglingLink (target))
        return juce::Result::fail ("cannot write " + path + ": it is a link to a missing file");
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
      resolvedFile (target.exists() ? juce::File (canonicalPath (target)) : target),
      temporary (createTemporaryIn (resolvedFile.getParentDirectory()))
{
    if (temporary != juce::File())
        setPending (temporary);
}

SafeOutputFile::~SafeOutputFile()
{
    if (! committed && temporary != juce::File())
        temporary.deleteFile();
    clearPending();
}

std::unique_ptr<juce::AudioFormatWriter> SafeOutputFile::createWriter (juce::AudioFormat& format, double rate,
                                                                       int channels, SampleFormat sampleFormat,
                                                                       juce::String& error)
{
    if (temporary == juce::File())
    {
        error = "cannot write " + targetFile.getFullPathName() + ": cannot create a file in "
                + resolvedFile.getParentDirectory().getFullPathName();
        return nullptr;
    }
    auto stream = std::make_unique<juce::FileOutputStream> (temporary);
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
    floatWav = sampleFormat == SampleFormat::float32 && dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr;
    return writer;
}

juce::Result SafeOutputFile::commit (juce::int64 expectedFrames, int expectedChannels)
{
    if (floatWav && ! completeFloatWavHeader (temporary.getFullPathName().toRawUTF8(), expectedFrames))
        return juce::Result::fail ("cannot write " + targetFile.getFullPathName() + ": the header could not be completed");
    // Read the finished file back: a short write (full disk) shows up here.
    auto check = readerFor (temporary);
    if (check == nullptr || check->lengthInSamples != expectedFrames
        || static_cast<int> (check->numChannels) != expectedChannels)
        return juce::Result::fail ("cannot write " + targetFile.getFullPathName() + ": the written file is incomplete");
    check.reset();

    if (resolvedFile.existsAsFile())
        copyModeAndOwner (resolvedFile, temporary);
    if (::rename (temporary.getFullPathName().toRawUTF8(), resolvedFile.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail ("cannot write " + targetFile.getFullPathName() + ": rename failed: " + juce::String (std::strerror (errno)));
    committed = true;
    clearPending();
    return juce::Result::ok();
}

void installInterruptCleanup()
{
    struct sigaction action
    {
    };
    action.sa_handler = removePendingAndDie;
    sigemptyset (&action.sa_mask);
    ::sigaction (SIGINT, &action, nullptr);
    ::sigaction (SIGTERM, &action, nullptr);
    ::sigaction (SIGHUP, &action, nullptr);
}

} // namespace render
