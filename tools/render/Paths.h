#pragma once

#include <juce_core/juce_core.h>

namespace render
{

/** The file a command-line path names, relative to the working folder. */
juce::File fileFor (const juce::String& path);

/** text in double quotes, for messages. */
juce::String quoted (const juce::String& text);

} // namespace render
