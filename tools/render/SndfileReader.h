#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

struct sf_private_tag;

namespace render
{

/** Reads an audio file from outside through libsndfile, which bounds every
    length by what the file holds and never lets a metadata chunk allocate
    beyond the file (it is fuzzed upstream for exactly that). Samples come out
    as floats. A file that ends before its header says reads as far as it goes;
    shortfall() then tells how much the header promised beyond that. A length
    the header leaves open (a file written to a pipe) is read to the end. */
class SndfileReader : public juce::AudioFormatReader
{
public:
    /** Opens an already opened regular file (takes over fd); null with error
        filled when libsndfile cannot read it or it is not WAV, RF64, AIFF or FLAC. */
    static std::unique_ptr<SndfileReader> open (int fd, juce::String& error);

    ~SndfileReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** The file's container, as the framework's format name ("WAV file", "AIFF file", "FLAC file"). */
    juce::String containerName() const { return getFormatName(); }

    /** Frames the header declares beyond the end of the file's audio (0 when it holds them all);
        known at open time for WAV and AIFF, once a read reached the end for FLAC. */
    juce::int64 shortfall() const { return knownLength ? declaredFrames - availableFrames : 0; }

    /** False when the header leaves the length open (a file written to a pipe): it is read to its end. */
    bool hasKnownLength() const { return knownLength; }

    /** Frames the file actually holds, as far as known (the header's length until a read ends short). */
    juce::int64 framesPresent() const { return availableFrames; }

private:
    SndfileReader (sf_private_tag* file, const juce::String& typeName);

    sf_private_tag* file;
    bool knownLength = true; ///< false when the header leaves the length open: read to the end
    juce::int64 declaredFrames = 0;
    juce::int64 availableFrames = 0;
    juce::int64 position = 0;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (SndfileReader)
};

} // namespace render
