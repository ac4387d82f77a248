#pragma once

// Placeholders until the views land: empty components of the right shape.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class TeskReverbProcessor;

namespace tui
{

class ImpulseView : public juce::Component
{
public:
    explicit ImpulseView (TeskReverbProcessor& p) : processor (p) {}

private:
    TeskReverbProcessor& processor;
};

class ToneView : public juce::Component
{
public:
    explicit ToneView (juce::AudioProcessorValueTreeState& state) : apvts (state) {}

private:
    juce::AudioProcessorValueTreeState& apvts;
};

class Meter : public juce::Component
{
public:
    Meter (std::atomic<float>* peaks, const juce::String& caption) : source (peaks), label (caption) {}

private:
    std::atomic<float>* source;
    juce::String label;
};

} // namespace tui
