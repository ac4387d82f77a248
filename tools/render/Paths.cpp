#include "tools/render/Paths.h"

namespace render
{

juce::File fileFor (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); }

juce::String unreadableReason (const juce::File& file, const juce::String& path)
{
    if (! file.exists())
        return "cannot read " + path + ": no such file";
    if (file.isDirectory())
        return "cannot read " + path + ": it is a folder";
    if (! file.hasReadAccess())
        return "cannot read " + path + ": permission denied";
    return {};
}

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

} // namespace render
