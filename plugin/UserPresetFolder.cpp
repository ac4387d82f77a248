/*
 * Builds the preset paths below the user's music folder; only createUserPresetFolder changes the
 * disk. userPresetFile does not create the folder, so that call has to come before a first save.
 */
#include "plugin/UserPresetFolder.h"

namespace tesk
{

juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Tesk/TeskReverb/Presets");
}

juce::Result createUserPresetFolder()
{
    const auto folder = userPresetFolder();
    if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
        return juce::Result::fail ("cannot create the preset folder " + folder.getFullPathName());
    return juce::Result::ok();
}

juce::Result userPresetFile (const juce::String& name, juce::File& file)
{
    const auto trimmed = name.trim();
    // Illegal characters are dropped, so different names can share a file: "a/b" and "ab" both
    // give ab.teskpreset.
    const auto fileName = juce::File::createLegalFileName (trimmed);
    if (fileName.isEmpty())
        return juce::Result::fail ("no file name can be made of \"" + trimmed + "\"");

    const auto folder = userPresetFolder();
    const auto target = folder.getChildFile (fileName + presetFileExtension);
    if (target.getParentDirectory() != folder) // the legal name has no separators, but never write elsewhere
        return juce::Result::fail (target.getFullPathName() + " is outside the user preset folder");
    // Set only on success; after a failure the caller's file is unchanged.
    file = target;
    return juce::Result::ok();
}

} // namespace tesk
