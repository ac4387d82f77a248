#pragma once

#include "plugin/PluginProcessor.h"
#include "tools/render/CommandLine.h"
#include "tools/render/ParameterValues.h"

#include <memory>
#include <vector>

namespace render
{

/** The settings of the command line, read and checked once, then applied to
    as many processors as a run needs (the render, the impulse response). */
struct ResolvedSettings
{
    juce::MemoryBlock state;
    bool hasState = false;
    int presetIndex = -1;
    std::unique_ptr<juce::XmlElement> userPreset; ///< read for a --preset that is a user file
    juce::String userPresetName;
    std::unique_ptr<juce::XmlElement> presetFile;
    juce::String presetFileName;
    std::vector<ParameterSetting> values;
};

/** Reads the state file (restoring it into probe as a host would, which also
    tells a state that is not one), finds the preset among probe's (reading the
    user folder, within its bounds, for a name no factory preset has) and reads
    it when it is a user file, parses the preset file and the --set values;
    clamping notes go to warnings. Fails with one line on the first problem. */
juce::Result resolveSettings (const Options& options, TeskReverbProcessor& probe, ResolvedSettings& out,
                              juce::StringArray& warnings);

/** Applies state, preset, preset file and values, in that order, then lets the
    processor take over "quality" and "precision" at once. */
void applySettings (TeskReverbProcessor& processor, const ResolvedSettings& settings);

/** Sets one parameter from a plain value, as a host would (with a change gesture). */
void setPlainValue (TeskReverbProcessor& processor, tesk::Param p, double plain);

/** The plain value a parameter holds now. */
double plainValue (const TeskReverbProcessor& processor, tesk::Param p);

/** Index of the preset named name (exact, else ignoring case; the first wins), or -1. */
int findPreset (const tesk::Presets& presets, const juce::String& name);

} // namespace render
