#include "tools/render/Paths.h"

namespace render
{

juce::File fileFor (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); }

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

} // namespace render
