#pragma once

// Placeholder until the update check lands: never reports anything.

#include <juce_events/juce_events.h>

class UpdateChecker : public juce::ChangeBroadcaster
{
public:
    /** Starts a background check, at most once per six hours. */
    void checkForUpdate() {}
};
