#pragma once

#include "plugin/PluginProcessor.h"

#include <random>

namespace robustness
{

/** Host-side helpers around the real processor: parameters are set the way a
    host or the editor sets them (normalised, notifying); every one of them,
    "quality" and "precision" too, reaches the engine in the next block. */
struct ProcessorRig
{
    TeskReverbProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::mt19937 random { 1234 };

    /** Prepares the processor and sizes the host buffer for blocks of up to hostMaxBlock samples. */
    void prepare (double sampleRate, int preparedBlock, int hostMaxBlock);

    /** Sets plain value x of parameter p through the host parameter. */
    void set (tesk::Param p, double plain);

    /** Sets normalised value v (0..1) of parameter p. */
    void setNormalised (tesk::Param p, float v);

    /** Resizes the host buffer to n samples without reallocating and fills it with noise of the given peak. */
    void fillNoise (int n, float peak);

    /** Resizes the host buffer to n samples without reallocating and clears it. */
    void fillSilence (int n);

    /** One processBlock call on the current buffer contents. */
    void process() { processor.processBlock (buffer, midi); }

    /** Largest absolute sample of the current buffer (both channels); infinity if any is not finite. */
    float peak() const;
};

/** The host parameter of p. */
juce::RangedAudioParameter& hostParameter (TeskReverbProcessor&, tesk::Param p);

} // namespace robustness
