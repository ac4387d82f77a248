#pragma once

#include "tools/render/ImpulsePlot.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace render
{

/** Output sample formats that --bits can ask for. */
enum class SampleFormat
{
    int16,
    int24,
    float32
};

/** Everything the command line asks for, before any file is touched. */
struct Options
{
    juce::String input;
    juce::String output;

    // Settings, applied in this order: state, preset, preset file, then each --set.
    juce::String stateFile;
    juce::String presetName;
    juce::String presetFile;
    juce::StringArray sets;

    std::optional<double> tailSeconds;
    int blockSize = 512;
    std::optional<SampleFormat> bits;

    juce::String irOutput;
    std::optional<double> irRate;
    std::optional<double> irSeconds;

    juce::String plotOutput;
    PlotSize plotSize;

    bool analyze = false;
    bool json = false;
    bool listPresets = false;
    bool listParams = false;
    bool quiet = false;
    bool help = false;
    bool version = false;

    /** True when the command line asks for a file render (IN and OUT given). */
    bool rendersFile() const { return input.isNotEmpty(); }

    /** True when the settings matter for what was asked. */
    bool needsSettings() const { return rendersFile() || irOutput.isNotEmpty() || analyze || plotOutput.isNotEmpty(); }
};

/** The result of reading the command line: options, or one line saying what is wrong. */
struct ParsedCommandLine
{
    Options options;
    juce::String error;
};

/** Reads the arguments (without the program name). */
ParsedCommandLine parseCommandLine (const juce::StringArray& args);

/** The --help text. */
juce::String usageText();

/** Text of a sample format as used by --bits ("16", "24", "32f"). */
juce::String sampleFormatName (SampleFormat f);

/** Strict number parsing: the whole text (spaces around it aside) must be a plain decimal number. */
std::optional<double> parseNumber (const juce::String& text);

} // namespace render
