#pragma once

#include "tools/render/CommandLine.h"
#include "tools/render/SndfileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace render
{

/** The formats the tool reads and writes: WAV, AIFF, FLAC. */
juce::AudioFormatManager& audioFormats();

/** An opened input file. */
struct InputFile
{
    std::unique_ptr<SndfileReader> reader;
    juce::AudioFormat* format = nullptr; ///< the writer for the same container
};

/** Opens path (links followed; only a regular file) as a mono or stereo WAV,
    RF64, AIFF or FLAC file; fails with one line. */
juce::Result openInput (const juce::String& path, InputFile& out);

/** The format OUT's extension names; without an extension, fallback (may be null). */
juce::Result outputFormatFor (const juce::File& target, juce::AudioFormat* fallback, juce::AudioFormat*& out);

/** The output sample format that keeps what the input holds, within what format can write. */
SampleFormat sampleFormatFor (const juce::AudioFormatReader& reader, juce::AudioFormat& format);

/** Fails when format cannot store the sample format. */
juce::Result checkSampleFormat (juce::AudioFormat& format, SampleFormat sampleFormat);

/** Bits per sample as the writers take it. */
int bitsOf (SampleFormat f);

/** Refuses targets that are folders or anything else but a regular file (after
    following links), or whose folder does not exist. (That no output is an
    input or another output is checkRunFiles' job.) */
juce::Result checkOutputTarget (const juce::File& target, const juce::String& path);

/** An output written to a hidden temporary file beside the target and renamed
    over it only on commit, so a failed or interrupted run leaves no partial
    file behind. A target that is a link is written through: the file it
    points to is replaced and the link kept. A replaced file keeps its mode
    (and its owner, where the user may set it). The temporary name is short,
    so it fits wherever the target's name does. SIGINT, SIGTERM and SIGHUP
    remove the temporary file at any moment, its creation included (see
    installInterruptCleanup). */
class SafeOutputFile
{
public:
    explicit SafeOutputFile (const juce::File& target);
    ~SafeOutputFile();

    /** Opens a buffered stream on the temporary file, for a file of any kind;
        null with error filled on failure. */
    std::unique_ptr<juce::OutputStream> createStream (juce::String& error);

    /** Opens a writer on the temporary file; null with error filled on failure. */
    std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format, double rate, int channels,
                                                           SampleFormat sampleFormat, juce::String& error);

    /** Completes a float WAV's header, checks the finished temporary file (the
        writer must be gone) and renames it onto the target. */
    juce::Result commit (juce::int64 expectedFrames, int expectedChannels);

    /** Checks that the finished temporary file (the stream must be gone) holds
        expectedBytes, so a short write fails, and renames it onto the target. */
    juce::Result commitBytes (juce::int64 expectedBytes);

    const juce::File& target() const { return targetFile; }

private:
    juce::Result replaceTarget();
    juce::Result failure (const juce::String& why) const;

    juce::File targetFile; ///< as named
    juce::File resolvedFile; ///< what is replaced: the target with links followed
    juce::File temporary;
    bool committed = false;
    bool floatWav = false; ///< its header needs completing before the commit

    JUCE_DECLARE_NON_COPYABLE (SafeOutputFile)
};

/** Installs SIGINT/SIGTERM handlers that delete the pending temporary output and
    then die of the same signal. */
void installInterruptCleanup();

} // namespace render
