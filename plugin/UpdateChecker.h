#pragma once

// Placeholder until the update check lands: never reports anything.

#include <juce_events/juce_events.h>

class UpdateChecker : public juce::ChangeBroadcaster
{
public:
    /** Starts a background check, at most once per six hours. */
    void checkForUpdate() {}

    /** The newest reported version when it is newer than this build's, else empty. */
    juce::String newerVersion() const { return {}; }

    /** Opens the download page in the default web browser. */
    void openDownloadPage() const {}
};
