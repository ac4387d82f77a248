/*
 * Limits the editor's scale to what is allowed and what fits the screen, and keeps it between
 * editors as one attribute of a small XML file. The value passes through clampScale both when
 * written and when read, so a damaged or hand-edited file cannot yield a scale out of range.
 */
#include "editor/EditorSize.h"

#include "plugin/XmlReading.h"

#include <algorithm>
#include <cmath>

namespace tui::EditorSize
{
namespace
{
const juce::String rootTag { "TeskReverbEditor" }, scaleAttribute { "scale" };
}

float clampScale (float scale) { return std::isfinite (scale) ? juce::jlimit (minScale, maxScale, scale) : 1.0f; }

float fittingScale (float wanted, juce::Rectangle<int> workArea, juce::Point<int> frame)
{
    // A 1400 by 740 work area with a frame of 0 by 60 gives 1.25 across and 1.0 down, so 1.0 wins.
    // The outer clamp can raise the result to minScale even where that no longer fits.
    const float across = (float) (workArea.getWidth() - frame.x) / (float) baseWidth;
    const float down = (float) (workArea.getHeight() - frame.y) / (float) baseHeight;
    return clampScale (std::min ({ clampScale (wanted), across, down }));
}

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tesk/TeskReverb/Editor.settings");
}

float rememberedScale()
{
    // The file is outside input: read through the guarded reader, and only the one number.
    const auto root = tesk::parseXmlFile (settingsFile());
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag) || ! root->hasAttribute (scaleAttribute))
        return 1.0f;
    return clampScale ((float) tesk::readNumber (root->getStringAttribute (scaleAttribute)));
}

bool rememberScale (float scale)
{
    const auto file = settingsFile();
    // The folder may not exist before the first save; createDirectory also succeeds when it is
    // already there.
    if (! file.getParentDirectory().createDirectory())
        return false;
    juce::XmlElement root (rootTag);
    root.setAttribute (scaleAttribute, (double) clampScale (scale));
    return root.writeTo (file);
}

} // namespace tui::EditorSize
