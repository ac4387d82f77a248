#pragma once

#include <juce_core/juce_core.h>

namespace render
{

/** Gives a finished 32-bit float WAV from the framework's writer the standard
    format chunk of a non-PCM format: its extension size (0) and a "fact" chunk
    with the frame count, which readers such as sox expect. The room comes out
    of the padding chunk the writer leaves before the format chunk, so the audio
    stays where it is. A file of another layout (RF64, WAVE_FORMAT_EXTENSIBLE)
    is left as it is; false only when the file could not be read or written. */
bool completeFloatWavHeader (const char* path, juce::int64 frames);

} // namespace render
