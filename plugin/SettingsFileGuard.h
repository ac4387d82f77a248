#pragma once

// The standalone app's settings file is read by the framework's own
// properties reader, which takes the whole file and parses it, and the audio
// set-up inside it, without limits. It is checked here first.

#include <juce_core/juce_core.h>

namespace tesk
{

/** Why the settings file may not be handed to the framework's reader (too
    large, not a regular file, not XML we accept, or an entry whose XML value
    is not), or empty when it may (a missing file may too). */
juce::String settingsFileProblem (const juce::File& file);

/** When the settings file has a problem, moves it aside to NAME.bad (replacing
    an older one) so the app starts with default settings; returns the problem,
    or empty when the file was left alone. */
juce::String setAsideUnsafeSettingsFile (const juce::File& file);

} // namespace tesk
