#pragma once

#include "plugin/PluginProcessor.h"
#include "tools/render/DecayAnalysis.h"

namespace render
{

/** Measured and set decay of one octave band. */
struct BandReport
{
    BandDecay measured;
    double setSeconds = 0;
    juce::String setBand; ///< "low", "mid" or "high"
};

/** What --analyze prints. */
struct AnalysisReport
{
    juce::String presetName;
    double rate = 48000;
    double seconds = 0;
    double xoverLo = 800;
    double xoverHi = 4000;
    std::vector<BandReport> bands;
};

/** The engine's decay for a band centre: low below the low crossover, high
    above the high crossover, mid from one crossover to the other. */
BandReport setDecayFor (const tesk::DecaySettings& decay, const BandDecay& measured);

/** The readable --analyze table. */
juce::String analysisTable (const AnalysisReport& report);

/** The --analyze --json document. */
juce::String analysisJson (const AnalysisReport& report);

/** The --list-presets table. */
juce::String presetList (const tesk::Presets& presets);

/** The --list-params table, with the values processor holds now. */
juce::String parameterList (const TeskReverbProcessor& processor);

} // namespace render
