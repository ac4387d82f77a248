// Build step: writes the LV2 bundle's Turtle files next to the plug-in binary.
// Usage: tesk_lv2_turtle BUNDLE_FOLDER BINARY_FILE_NAME

#include "lv2/TurtleWriter.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tesk_lv2_turtle BUNDLE_FOLDER BINARY_FILE_NAME\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto result =
        lv2port::writeBundleTurtle (juce::File (juce::String::fromUTF8 (argv[1])), juce::String::fromUTF8 (argv[2]));
    if (result.failed())
        std::cerr << result.getErrorMessage() << "\n";
    return result.wasOk() ? 0 : 1;
}
