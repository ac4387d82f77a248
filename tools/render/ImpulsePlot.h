#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace juce
{
class Image;
}

namespace render
{

/** Pixel size of a --plot picture. */
struct PlotSize
{
    int width = 800;
    int height = 450;
};

/** Smallest and largest side of a plot, in pixels. */
constexpr int smallestPlotSide = 200;
constexpr int largestPlotSide = 4000;

/** Reads "WIDTHxHEIGHT" (each side 200 to 4000 pixels). */
std::optional<PlotSize> parsePlotSize (const juce::String& text);

/** What a plot shows: a stereo impulse response and the words above it. */
struct PlotInput
{
    juce::String title; ///< large, top left (the preset, or the room type for "Default")
    juce::String subtitle; ///< small, top right (preset and settings)
    double rate = 48000;
    const std::vector<float>& left;
    const std::vector<float>& right;
};

/** Draws the first 300 ms of the impulse response and its early reflections (left) beside the
    Schroeder decay curve of every octave band 125 Hz to 8 kHz with its T30 (right), on the
    editor's palette. */
juce::Image drawImpulsePlot (const PlotInput& input, PlotSize size);

/** Writes image as PNG to target as the audio output is written (see
    SafeOutputFile): any bytes of name, links written through, no partial file
    left by a failed write; path is the name given for messages. */
juce::Result writePng (const juce::Image& image, const juce::File& target, const juce::String& path);

} // namespace render
