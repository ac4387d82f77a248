#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace bench
{

/** Stereo white noise, uniform within plus and minus level, the same on every run. */
inline juce::AudioBuffer<float> noiseBuffer (int frames, float level, juce::int64 seed)
{
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (seed);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, level * (random.nextFloat() * 2 - 1));
    return audio;
}

} // namespace bench
