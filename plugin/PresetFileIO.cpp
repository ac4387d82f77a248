#include "plugin/PresetFileIO.h"

#include "plugin/XmlReading.h"

#include <cmath>
#include <limits>

namespace tesk
{

std::optional<double> presetValue (const juce::XmlElement& preset, Param p)
{
    const auto& info = paramInfo (p);
    double v = preset.hasAttribute (info.id) ? readNumber (preset.getStringAttribute (info.id))
                                             : std::numeric_limits<double>::quiet_NaN();

    // A missing attribute, or a number that is not finite, resets p to its
    // default, except that the mix settings are left as they are.
    if (! std::isfinite (v))
    {
        if (info.mix)
            return std::nullopt;
        v = info.def;
    }
    return v;
}

std::unique_ptr<juce::XmlElement> makePresetElement (const juce::String& name,
                                                     const std::function<double (Param)>& plainOf)
{
    auto preset = std::make_unique<juce::XmlElement> (presetTag);
    preset->setAttribute ("name", name);
    for (int i = 0; i < numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        preset->setAttribute (paramInfo (p).id, plainOf (p));
    }
    return preset;
}

juce::Result writePresetFile (const juce::XmlElement& preset, const juce::File& file)
{
    if (! preset.writeTo (file))
        return juce::Result::fail ("cannot write " + file.getFullPathName());
    return juce::Result::ok();
}

} // namespace tesk
