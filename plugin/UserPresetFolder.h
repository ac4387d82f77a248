#pragma once

// Where the user's preset files live, below the user's music folder, and the
// one file a preset of a given name is saved as.

#include <juce_core/juce_core.h>

namespace tesk
{

/** The extension of preset files. */
inline constexpr const char* presetFileExtension = ".teskpreset";

/** The user preset folder; it may not exist. */
juce::File userPresetFolder();

/** Creates the user preset folder if needed; fails, naming it, when it cannot be made. */
juce::Result createUserPresetFolder();

/** The file in the user preset folder that the preset called name (trimmed) is saved as; fails for
    a name that gives no legal file name. */
juce::Result userPresetFile (const juce::String& name, juce::File& file);

} // namespace tesk
