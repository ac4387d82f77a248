#include "tools/render/SndfileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace render
{

namespace
{
const char* const unreadable = "unknown or damaged audio file (WAV, AIFF and FLAC are read)";

// libsndfile gives the largest count for a FLAC whose STREAMINFO leaves the
// length open (0, as a writer to a pipe leaves it); such a file is read to its
// end. The stand-in length leaves room for the tail to be added to it.
constexpr sf_count_t readToTheEnd = sf_count_t { 1 } << 62;

// A data size a WAV writer leaves when it cannot seek back (ffmpeg to a pipe).
constexpr juce::uint32 unknownWavSize = 0xffffffff;

/** The framework's name of the container libsndfile found, or empty for one the tool does not read. */
juce::String containerOf (int format)
{
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64: return "WAV file";
        case SF_FORMAT_AIFF: return "AIFF file";
        case SF_FORMAT_FLAC: return "FLAC file";
        default: return {};
    }
}

/** Bits per sample of the plain PCM or floating-point encodings the tool reads, else 0. */
unsigned int bitsOf (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16: return 16;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 32;
        case SF_FORMAT_DOUBLE: return 64;
        default: return 0;
    }
}

juce::uint32 le32 (const unsigned char* p) { return juce::ByteOrder::littleEndianInt (p); }
juce::uint32 be32 (const unsigned char* p) { return juce::ByteOrder::bigEndianInt (p); }
juce::uint64 le64 (const unsigned char* p) { return juce::ByteOrder::littleEndianInt64 (p); }

/** The audio length in frames that the header of a WAV, RF64 or AIFF file
    declares (0 when it cannot tell), read from the first chunks: the "data"
    chunk's size, the "ds64" chunk's data size, or the "COMM" chunk's frame count. */
juce::int64 declaredFramesOf (int fd, juce::int64 blockAlign)
{
    unsigned char head[4096] {};
    const auto n = ::pread (fd, head, sizeof (head), 0);
    if (n < 12 || blockAlign <= 0)
        return 0;
    const bool riff = std::memcmp (head, "RIFF", 4) == 0, rf64 = std::memcmp (head, "RF64", 4) == 0;
    const bool aiff = std::memcmp (head, "FORM", 4) == 0;
    for (juce::int64 at = 12; at + 8 <= n;)
    {
        const auto* chunk = head + at;
        const juce::int64 size = aiff ? be32 (chunk + 4) : le32 (chunk + 4);
        if (rf64 && std::memcmp (chunk, "ds64", 4) == 0 && at + 24 <= n)
            return static_cast<juce::int64> (std::min<juce::uint64> (le64 (chunk + 16), 1ull << 62)) / blockAlign;
        if (riff && std::memcmp (chunk, "data", 4) == 0)
            return size == unknownWavSize ? 0 : size / blockAlign;
        if (aiff && std::memcmp (chunk, "COMM", 4) == 0 && at + 14 <= n)
            return be32 (chunk + 10);
        at += 8 + size + (size & 1);
    }
    return 0;
}
/** True when the file starts as a WAV, RF64, AIFF or FLAC file does. libsndfile
    would try its other formats (MPEG among them) on anything else. */
bool hasKnownSignature (int fd)
{
    unsigned char head[12] {};
    if (::pread (fd, head, sizeof (head), 0) != static_cast<ssize_t> (sizeof (head)))
        return false;
    const auto at = [&] (int offset, const char* text) { return std::memcmp (head + offset, text, 4) == 0; };
    return ((at (0, "RIFF") || at (0, "RF64")) && at (8, "WAVE"))
           || (at (0, "FORM") && (at (8, "AIFF") || at (8, "AIFC"))) || at (0, "fLaC");
}
} // namespace

std::unique_ptr<SndfileReader> SndfileReader::open (int fd, juce::String& error)
{
    if (! hasKnownSignature (fd))
    {
        ::close (fd);
        error = unreadable;
        return nullptr;
    }

    SF_INFO info {};
    const int headerFd = ::dup (fd);
    auto* file = sf_open_fd (fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr)
    {
        ::close (headerFd);
        error = unreadable;
        return nullptr;
    }

    const auto container = containerOf (info.format);
    if (container.isEmpty() || bitsOf (info.format) == 0 || info.frames < 0)
    {
        ::close (headerFd);
        sf_close (file);
        error = unreadable;
        return nullptr;
    }

    std::unique_ptr<SndfileReader> reader (new SndfileReader (file, container));
    reader->sampleRate = info.samplerate;
    reader->numChannels = static_cast<unsigned int> (juce::jmax (0, info.channels));
    reader->bitsPerSample = bitsOf (info.format);
    reader->usesFloatingPointData = true;
    reader->knownLength = info.frames < readToTheEnd;
    reader->lengthInSamples = std::min (info.frames, readToTheEnd);
    reader->availableFrames = reader->lengthInSamples;
    const auto blockAlign = static_cast<juce::int64> (juce::jmax (1, info.channels)) * (reader->bitsPerSample / 8);
    const auto declared =
        (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? 0 : declaredFramesOf (headerFd, blockAlign);
    ::close (headerFd);
    reader->declaredFrames = std::max<juce::int64> (reader->lengthInSamples, declared);
    return reader;
}

SndfileReader::SndfileReader (SNDFILE* f, const juce::String& typeName)
    : juce::AudioFormatReader (nullptr, typeName), file (f)
{
}

SndfileReader::~SndfileReader() { sf_close (file); }

bool SndfileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    const auto channels = static_cast<int> (numChannels);
    const auto wanted =
        static_cast<int> (juce::jlimit<juce::int64> (0, numSamples, availableFrames - startSampleInFile));
    sf_count_t got = 0;
    if (wanted > 0)
    {
        if (position != startSampleInFile && sf_seek (file, startSampleInFile, SEEK_SET) < 0)
            return false;
        interleaved.resize (static_cast<size_t> (wanted) * static_cast<size_t> (channels));
        got = sf_readf_float (file, interleaved.data(), wanted);
        position = startSampleInFile + got;
        if (got < wanted) // the audio ends before the header said (or cannot be decoded further)
            availableFrames = lengthInSamples = position;
    }

    for (int c = 0; c < numDestChannels; ++c)
    {
        auto* dest = destChannels[c];
        if (dest == nullptr)
            continue;
        auto* out = reinterpret_cast<float*> (dest) + startOffsetInDestBuffer;
        const int source = juce::jmin (c, channels - 1);
        for (sf_count_t i = 0; i < got; ++i)
            out[i] = interleaved[static_cast<size_t> (i * channels + source)];
        std::fill (out + got, out + numSamples, 0.0f);
    }
    return true;
}

} // namespace render
