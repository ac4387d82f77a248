/*
 * Builds the processor with a pointer to the function that makes its window.
 */
#include "editor/PluginEntry.h"

#include "editor/PluginEditor.h"

juce::AudioProcessorEditor* makeTeskEditor (TeskReverbProcessor& p) { return new TeskReverbEditor (p); }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TeskReverbProcessor (&makeTeskEditor); }
