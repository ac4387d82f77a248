#pragma once

// Writes the bundle's Turtle files from the processor itself: its parameter
// table, its start-up values and its factory presets.

#include <juce_core/juce_core.h>

namespace lv2port
{

/** Writes manifest.ttl, dsp.ttl, ui.ttl and presets.ttl into bundle for the plug-in binary of the given file name. */
juce::Result writeBundleTurtle (const juce::File& bundle, const juce::String& binaryName);

} // namespace lv2port
