#include "tools/render/AudioFiles.h"

#include "tools/render/FloatWavHeader.h"
#include "tools/render/Paths.h"

#include "plugin/SmallFileReading.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace render
{

namespace
{
// The temporary output that an interrupt must remove. It is named here before
// it is created, so that no moment passes with the file there and not named;
// its name holds the process id, so that what the handler may remove of a
// name not yet created by this run is at most a leftover of an earlier run
// that had the same id. Written only outside the handler, read by it, on
// whichever thread the signal lands (async-signal-safe: a fixed buffer and a
// lock-free flag).
char pendingPath[PATH_MAX + 1] {};
std::atomic<int> hasPending { 0 };
static_assert (std::atomic<int>::is_always_lock_free);

void setPending (const juce::File& file)
{
    hasPending = 0;
    std::strncpy (pendingPath, nativePath (file).c_str(), PATH_MAX);
    hasPending = 1;
}

void clearPending() { hasPending = 0; }

// A signal handler: C linkage, internal to this file.
extern "C"
{
static void removePendingAndDie (int sig)
{
    if (hasPending.load() != 0)
        ::unlink (pendingPath);
    std::signal (sig, SIG_DFL);
    std::raise (sig);
}
}

/** A reader of the tool's own finished output, as other programs read it. */
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::String error;
    const int fd = ::open (nativePath (file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return SndfileReader::open (fd, error);
}

/** A seekable output stream on an open file (taken over), buffered, for a
    file named by bytes that need not be UTF-8. */
class DescriptorOutputStream : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (int f) : fd (f) { pending.reserve (bufferBytes); }
    ~DescriptorOutputStream() override
    {
        flush();
        ::close (fd);
    }

    void flush() override
    {
        for (size_t done = 0; ok && done < pending.size();)
        {
            const auto n = ::write (fd, pending.data() + done, pending.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += ok ? static_cast<size_t> (n) : 0;
        }
        pending.clear();
    }

    bool write (const void* data, size_t bytes) override
    {
        if (pending.size() + bytes > bufferBytes)
            flush();
        const auto* p = static_cast<const char*> (data);
        pending.insert (pending.end(), p, p + bytes);
        return ok;
    }

    juce::int64 getPosition() override { return ::lseek (fd, 0, SEEK_CUR) + static_cast<juce::int64> (pending.size()); }

    bool setPosition (juce::int64 position) override
    {
        flush();
        return ok && ::lseek (fd, position, SEEK_SET) == position;
    }

private:
    static constexpr size_t bufferBytes = 1 << 16;
    const int fd;
    std::vector<char> pending;
    bool ok = true; ///< false after a failed write: the rest is dropped and the read-back check fails
};

/** The framework's format for a container name ("WAV file"), or null. */
juce::AudioFormat* formatNamed (const juce::String& name)
{
    for (auto* format : audioFormats())
        if (format->getFormatName() == name)
            return format;
    return nullptr;
}

/** True when f exists (links followed). */
bool exists (const juce::File& f)
{
    struct stat info
    {
    };
    return ::stat (nativePath (f).c_str(), &info) == 0;
}

/** True when f is of the file type kind (S_IFDIR, S_IFREG), links followed. */
bool isKind (const juce::File& f, mode_t kind)
{
    struct stat info
    {
    };
    return ::stat (nativePath (f).c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

/** True when path names something that exists but is no regular file, links followed. */
bool isSpecialFile (const juce::File& f)
{
    struct stat info
    {
    };
    return ::stat (nativePath (f).c_str(), &info) == 0 && ! S_ISREG (info.st_mode) && ! S_ISDIR (info.st_mode);
}

/** True when path is a link whose target does not exist. */
bool isDanglingLink (const juce::File& f)
{
    struct stat info
    {
    };
    return ::lstat (nativePath (f).c_str(), &info) == 0 && S_ISLNK (info.st_mode)
           && ::stat (nativePath (f).c_str(), &info) != 0;
}

/** A new empty file with a short hidden name in folder, created with the user's default permissions
    and already named for the interrupt handler; an invalid file when none could be made. */
juce::File createTemporaryIn (const juce::File& folder)
{
    juce::Random random;
    const auto ownId = juce::String::toHexString (static_cast<int> (::getpid()));
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name =
            ".teskreverb-" + ownId + "-" + juce::String::toHexString (random.nextInt (0x10000)).paddedLeft ('0', 4);
        const auto candidate = folder.getChildFile (name);
        setPending (candidate);
        const int fd = ::open (nativePath (candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            ::close (fd);
            return candidate;
        }
        clearPending();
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
    if (::stat (nativePath (original).c_str(), &info) != 0)
        return;
    const auto native = nativePath (path);
    const auto* raw = native.c_str();
    // Only root may give a file away; anyone else keeps at most the group. Either is best effort.
    const bool ownerKept =
        ::chown (raw, info.st_uid, info.st_gid) == 0 || ::chown (raw, static_cast<uid_t> (-1), info.st_gid) == 0;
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
    const int fd = tesk::openRegularFile (nativePath (fileFor (path)).c_str(), error);
    if (fd < 0)
        return juce::Result::fail ("cannot read " + path + ": " + error);

    out.reader = SndfileReader::open (fd, error);
    if (out.reader == nullptr)
        return juce::Result::fail (path + ": " + error);
    out.format = formatNamed (out.reader->containerName());

    const auto channels = static_cast<int> (out.reader->numChannels);
    if (channels < 1 || channels > 2)
        return juce::Result::fail (path + ": " + juce::String (channels)
                                   + " channels; only mono and stereo files are read");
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
        return juce::Result::fail ("--bits 32f needs a WAV output (" + format.getFormatName()
                                   + " stores 16 or 24 bits)");
    return juce::Result::fail (format.getFormatName() + " cannot store " + sampleFormatName (sampleFormat)
                               + "-bit samples");
}

juce::Result checkOutputTarget (const juce::File& target, const juce::String& path)
{
    if (isKind (target, S_IFDIR))
        return juce::Result::fail ("cannot write " + path + ": it is a folder");
    if (isSpecialFile (target))
        return juce::Result::fail ("cannot write " + path
                                   + ": not a regular file (a device, pipe or socket); name a file");
    if (isDanglingLink (target))
        return juce::Result::fail ("cannot write " + path + ": it is a link to a missing file");
    if (! isKind (target.getParentDirectory(), S_IFDIR))
        return juce::Result::fail ("cannot write " + path + ": the folder "
                                   + target.getParentDirectory().getFullPathName() + " does not exist");
    if (exists (target) && ::access (nativePath (target).c_str(), W_OK) != 0)
        return juce::Result::fail ("cannot write " + path + ": permission denied");
    return juce::Result::ok();
}

SafeOutputFile::SafeOutputFile (const juce::File& target)
    : targetFile (target),
      resolvedFile (exists (target) ? juce::File (canonicalPath (target)) : target),
      temporary (createTemporaryIn (resolvedFile.getParentDirectory()))
{
}

SafeOutputFile::~SafeOutputFile()
{
    if (! committed && temporary != juce::File())
        ::unlink (nativePath (temporary).c_str());
    clearPending();
}

std::unique_ptr<juce::OutputStream> SafeOutputFile::createStream (juce::String& error)
{
    if (temporary == juce::File())
    {
        error = "cannot write " + targetFile.getFullPathName() + ": cannot create a file in "
                + resolvedFile.getParentDirectory().getFullPathName();
        return nullptr;
    }
    const int fd = ::open (nativePath (temporary).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
    {
        error = "cannot write " + targetFile.getFullPathName() + ": " + juce::String (std::strerror (errno));
        return nullptr;
    }
    return std::make_unique<DescriptorOutputStream> (fd);
}

std::unique_ptr<juce::AudioFormatWriter> SafeOutputFile::createWriter (juce::AudioFormat& format, double rate,
                                                                       int channels, SampleFormat sampleFormat,
                                                                       juce::String& error)
{
    auto stream = createStream (error);
    if (stream == nullptr)
        return nullptr;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), rate, static_cast<unsigned int> (channels), bitsOf (sampleFormat), {}, 0));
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
    if (floatWav && ! completeFloatWavHeader (nativePath (temporary).c_str(), expectedFrames))
        return failure ("the header could not be completed");
    // Read the finished file back: a short write (full disk) shows up here.
    auto check = readerFor (temporary);
    if (check == nullptr || check->lengthInSamples != expectedFrames
        || static_cast<int> (check->numChannels) != expectedChannels)
        return failure ("the written file is incomplete");
    check.reset();
    return replaceTarget();
}

juce::Result SafeOutputFile::commitBytes (juce::int64 expectedBytes)
{
    struct stat info
    {
    };
    if (::stat (nativePath (temporary).c_str(), &info) != 0 || info.st_size != expectedBytes)
        return failure ("the written file is incomplete");
    return replaceTarget();
}

juce::Result SafeOutputFile::replaceTarget()
{
    if (isKind (resolvedFile, S_IFREG))
        copyModeAndOwner (resolvedFile, temporary);
    if (::rename (nativePath (temporary).c_str(), nativePath (resolvedFile).c_str()) != 0)
        return failure ("rename failed: " + juce::String (std::strerror (errno)));
    committed = true;
    clearPending();
    return juce::Result::ok();
}

juce::Result SafeOutputFile::failure (const juce::String& why) const
{
    return juce::Result::fail ("cannot write " + targetFile.getFullPathName() + ": " + why);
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
