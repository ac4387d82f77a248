// Any bytes as the renderer's IN: opened as the tool opens it and read to the
// end (at most a few seconds' worth). No crash, no hang, no allocation beyond
// the file's size, and for the uncompressed containers a length never beyond
// what the file's bytes can hold.

#include "FuzzSupport.h"

#include "tools/render/AudioFiles.h"

namespace
{
constexpr int maxFramesRead = 1 << 18;

juce::File inputFile()
{
    static const auto file = juce::File::createTempFile (".wav");
    return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = inputFile();
    if (! file.replaceWithData (data, size))
        fuzzing::fail ("cannot write the input file");

    render::InputFile input;
    if (render::openInput (file.getFullPathName(), input).failed())
        return 0;

    auto& reader = *input.reader;
    if (reader.containerName() != "FLAC file"
        && reader.lengthInSamples * static_cast<juce::int64> (reader.numChannels) > static_cast<juce::int64> (size))
        fuzzing::fail ("an uncompressed file claims more frames than its bytes hold");

    juce::AudioBuffer<float> block (2, 4096);
    const auto frames = juce::jmin<juce::int64> (reader.lengthInSamples, maxFramesRead);
    for (juce::int64 position = 0; position < frames; position += block.getNumSamples())
    {
        const auto n = static_cast<int> (juce::jmin<juce::int64> (block.getNumSamples(), frames - position));
        if (! reader.read (&block, 0, n, position, true, true))
            break;
    }
    return 0;
}
