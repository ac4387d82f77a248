#pragma once

#include "plugin/HostParameters.h"
#include "plugin/Presets.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tesk
{

/** The plug-in's state blob: the parameter tree and the current preset name,
    written from the parameters and restored into them. */
class PluginState
{
public:
    PluginState (juce::AudioProcessorValueTreeState& tree, HostParameters& parameters, Presets& presets);

    /** Writes the state blob of the parameters and the preset name into dest. */
    void write (juce::MemoryBlock& dest) const;

    /** Restores a state blob; false (and nothing changed) when it is not a state this plug-in wrote. */
    bool restore (const void* data, int size);

private:
    juce::AudioProcessorValueTreeState& apvts;
    HostParameters& hostParameters;
    Presets& presets;
};

} // namespace tesk
