#include "tools/render/SndfileReader.h"

#include <sndfile.h>

#include <cstdio>
#include <unistd.h>

namespace render
{

namespace
{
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
        default:             return {};
    }
}

unsigned int bitsOf (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:  return 32;
        case SF_FORMAT_DOUBLE: return 64;
        default:               return 16;
    }
}

/** Bytes the header of a WAV or AIFF file declares for its audio beyond what
    the file holds, from libsndfile's log of the chunk it shortened
    ("data : 192000 (should be 4000)"); 0 when it shortened none. */
juce::int64 missingAudioBytes (SNDFILE* file)
{
    char log[16384] {};
    sf_command (file, SFC_GET_LOG_INFO, log, sizeof (log));
    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (log)))
    {
        const auto trimmed = line.trim();
        if (! (trimmed.startsWith ("data ") || trimmed.startsWith ("SSND ")) || ! trimmed.contains ("(should be"))
            continue;
        const auto declared = trimmed.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        const auto present = trimmed.fromFirstOccurrenceOf ("(should be", false, false).trim().getLargeIntValue();
        return juce::jmax<juce::int64> (0, declared - present);
    }
    return 0;
}
} // namespace

std::unique_ptr<SndfileReader> SndfileReader::open (int fd, juce::String& error)
{
    SF_INFO info {};
    auto* file = sf_open_fd (fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr)
    {
        ::close (fd);
        error = "unknown or damaged audio file (WAV, AIFF and FLAC are read)";
        return nullptr;
    }

    const auto container = containerOf (info.format);
    if (container.isEmpty() || info.frames < 0)
    {
        sf_close (file);
        error = "unknown or damaged audio file (WAV, AIFF and FLAC are read)";
        return nullptr;
    }

    std::unique_ptr<SndfileReader> reader (new SndfileReader (file, container));
    reader->sampleRate = info.samplerate;
    reader->numChannels = static_cast<unsigned int> (juce::jmax (0, info.channels));
    reader->bitsPerSample = bitsOf (info.format);
    reader->usesFloatingPointData = true;
    reader->lengthInSamples = info.frames;
    reader->availableFrames = info.frames;
    reader->declaredFrames = info.frames;
    const auto blockAlign = static_cast<juce::int64> (juce::jmax (1, info.channels)) * ((reader->bitsPerSample + 7) / 8);
    reader->declaredFrames += missingAudioBytes (file) / blockAlign;
    return reader;
}

SndfileReader::SndfileReader (SNDFILE* f, const juce::String& formatName)
    : juce::AudioFormatReader (nullptr, formatName), file (f)
{
}

SndfileReader::~SndfileReader() { sf_close (file); }

bool SndfileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    const auto channels = static_cast<int> (numChannels);
    const auto wanted = static_cast<int> (juce::jlimit<juce::int64> (0, numSamples, availableFrames - startSampleInFile));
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
