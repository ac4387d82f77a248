#pragma once

// The preset library: the factory presets embedded in the program, followed
// by the user's preset files, and loading any of them into the parameters.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class Presets
{
public:
    /** One preset of the combined list. */
    struct Entry
    {
        juce::String category;
        juce::String name;
        bool factory = false;
        juce::File file;
        std::unique_ptr<juce::XmlElement> xml;
    };

    /** Reads the factory document, then scans the user folder. */
    explicit Presets (juce::AudioProcessorValueTreeState& state);

    /** Rebuilds the user part of the list from the user preset folder. */
    void rescan();

    /** The user preset folder, created if needed. */
    static juce::File userFolder();

    /** Sets the parameters from a preset element. */
    void apply (const juce::XmlElement& preset);

    /** Loads entry index and makes it current; false when nothing was loaded. */
    bool load (int index);

    /** True for the mix settings (dry and wet levels and switches), which a preset
        without them leaves as they are. */
    static bool isMix (int paramIndex);

    juce::AudioProcessorValueTreeState& apvts;
    std::vector<std::unique_ptr<Entry>> entries;
    int factoryCount = 0;
    int current = 0;
    juce::String currentName { "Default" };

private:
    void readFactoryDocument();

    JUCE_DECLARE_NON_COPYABLE (Presets)
};
