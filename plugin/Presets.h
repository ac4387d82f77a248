#pragma once

// Placeholder preset library until the real one lands: an empty list.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class Presets
{
public:
    struct Entry
    {
        juce::String category;
        juce::String name;
        bool factory = false;
        juce::File file;
        std::unique_ptr<juce::XmlElement> xml;
    };

    explicit Presets (juce::AudioProcessorValueTreeState& state) : apvts (state) {}

    /** Rebuilds the user part of the list from the user preset folder. */
    void rescan() {}

    /** The user preset folder, created if needed. */
    static juce::File userFolder() { return {}; }

    /** Sets the parameters from a preset element. */
    void apply (const juce::XmlElement&) {}

    /** Loads entry index and makes it current; false when nothing was loaded. */
    bool load (int) { return false; }

    juce::AudioProcessorValueTreeState& apvts;
    std::vector<std::unique_ptr<Entry>> entries;
    int factoryCount = 0;
    int current = 0;
    juce::String currentName { "Default" };
};
