#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace hosting
{

enum class Format
{
    vst3,
    lv2
};

/** "VST3" or "LV2". */
const char* nameOf (Format);

/** A new instance of the built plug-in in the given format, prepared for (rate, block); null with a failure message if
    it cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance> load (Format, double sampleRate, int blockSize, juce::String& error);

/** Prepares an instance (again) for a new rate and block size. */
void prepare (juce::AudioPluginInstance&, double sampleRate, int blockSize);

/** One block under the instance's callback lock, silence while it is suspended, as a host plays it. */
void processLikeAHost (juce::AudioPluginInstance&, juce::AudioBuffer<float>&);

/** The host-side id of the plug-in parameter with the given id: the VST3 parameter number, or the LV2 control port's
    symbol. */
juce::String hostIdOf (Format, const juce::String& parameterId);

} // namespace hosting
