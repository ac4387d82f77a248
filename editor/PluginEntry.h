#pragma once

// Where the plug-in is put together: the processor with the editor as its window.

#include "plugin/PluginProcessor.h"

/** The editor window of p (what a TeskReverbProcessor is given to make its window with). */
juce::AudioProcessorEditor* makeTeskEditor (TeskReverbProcessor& p);
