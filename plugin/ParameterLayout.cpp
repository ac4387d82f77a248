/*
 * Builds one JUCE parameter for each row of the parameter table, in index order, choosing the JUCE
 * class by the row's kind. Each is wrapped in TypedParameter, so typed text runs through
 * valueOfText, snapToRange and hostFromPlain before it becomes a normalised value. Floats also
 * take their curve and their displayed text from the shared functions, which keeps the host's view
 * in step with the rest of the program.
 */
#include "plugin/ParameterLayout.h"

#include "plugin/HostValue.h"
#include "plugin/ParameterText.h"

#include <utility>

namespace tesk
{

namespace
{
/** A host parameter of the framework's kind Base that reads typed text (from a host or the editor's text box)
    with the shared parser: a value beyond the range is clamped, and text that cannot be read leaves the value
    as it is. */
template <typename Base> class TypedParameter final : public Base
{
public:
    template <typename... Args>
    explicit TypedParameter (Param p, Args&&... args) : Base (std::forward<Args> (args)...), param (p)
    {
    }

private:
    float getValueForText (const juce::String& text) const override
    {
        const auto plain = valueOfText (param, text);
        if (! plain)
            return static_cast<const juce::AudioProcessorParameter&> (*this).getValue();
        // The order matters for a switch: 64-bit is read as 64, stays 64 in the range, then
        // becomes the host's 1. Clamping after hostFromPlain would compare a 0 or 1 with the plain
        // range.
        return this->convertTo0to1 (static_cast<float> (hostFromPlain (param, snapToRange (param, *plain))));
    }

    const Param param;
};

std::unique_ptr<juce::RangedAudioParameter> makeChoice (Param p, const ParamInfo& info)
{
    juce::StringArray items;
    // k is both the item's position and its plain value, so a choice row has to start at 0; a
    // maximum of 2 gives three items.
    for (int k = 0; k <= static_cast<int> (info.max); ++k)
        items.add (parameterText (p, k));
    return std::make_unique<TypedParameter<juce::AudioParameterChoice>> (p, juce::ParameterID { info.id, 1 }, info.name,
                                                                         items, static_cast<int> (info.def),
                                                                         juce::AudioParameterChoiceAttributes());
}

std::unique_ptr<juce::RangedAudioParameter> makeSwitch (Param p, const ParamInfo& info)
{
    return std::make_unique<TypedParameter<juce::AudioParameterBool>> (p, juce::ParameterID { info.id, 1 }, info.name,
                                                                       hostFromPlain (p, info.def) >= 0.5,
                                                                       juce::AudioParameterBoolAttributes());
}

std::unique_ptr<juce::RangedAudioParameter> makeFloat (Param p, const ParamInfo& info)
{
    // The callbacks ignore the float bounds JUCE passes and use the table's doubles through p,
    // captured by value because the range outlives this call. The last one only clamps, so the
    // parameter has no step grid.
    juce::NormalisableRange<float> range (
        static_cast<float> (info.min), static_cast<float> (info.max),
        [p] (float, float, float d) { return static_cast<float> (fromNormalised (p, d)); },
        [p] (float, float, float v) { return static_cast<float> (toNormalised (p, v)); },
        [p] (float, float, float v) { return static_cast<float> (snapToRange (p, v)); });

    // The host default of the dry level is unity; the engine's own default stays silent.
    const float hostDefault = p == Param::dryDb ? 0.0f : static_cast<float> (info.def);

    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [p] (float v, int) { return parameterText (p, v); });
    return std::make_unique<TypedParameter<juce::AudioParameterFloat>> (p, juce::ParameterID { info.id, 1 }, info.name,
                                                                        range, hostDefault, attributes);
}
} // namespace

std::unique_ptr<juce::RangedAudioParameter> makeHostParameter (Param p)
{
    const auto& info = paramInfo (p);
    switch (info.kind)
    {
        case Kind::choice: return makeChoice (p, info);
        case Kind::toggle: return makeSwitch (p, info);
        case Kind::continuous:
        default: return makeFloat (p, info);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int i = 0; i < numParams; ++i)
        layout.add (makeHostParameter (static_cast<Param> (i)));
    return layout;
}

} // namespace tesk
