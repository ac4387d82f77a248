#pragma once

// Preset elements and files: the values a preset element asks for, the
// element for a set of current values, and writing one to a file.

#include "engine/Params.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace tesk
{

/** The tag of a preset element, in factory documents and preset files alike. */
inline const char* const presetTag = "Preset";

/** True when element is a preset (its tag presetTag, in any case). */
inline bool isPresetElement (const juce::XmlElement& element)
{
    return element.getTagName().equalsIgnoreCase (presetTag);
}

/** The plain value of p that a preset element asks for, or nothing to leave p alone. */
std::optional<double> presetValue (const juce::XmlElement& preset, Param p);

/** The preset element called name, with each parameter's value as plainOf gives it. */
std::unique_ptr<juce::XmlElement> makePresetElement (const juce::String& name,
                                                     const std::function<double (Param)>& plainOf);

/** Writes preset to file; fails, naming the file, when it cannot be written. */
juce::Result writePresetFile (const juce::XmlElement& preset, const juce::File& file);

} // namespace tesk
