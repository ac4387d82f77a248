#include "plugin/PluginProcessor.h"

#include "plugin/HostValue.h"
#include "plugin/XmlReading.h"

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <optional>
#include <utility>

// The state blob: "VC2!", the XML length, single-line XML of the parameter
// tree with the current preset name, a zero byte.

namespace
{
const juce::Identifier presetNameId { "presetName" };
const juce::Identifier idId { "id" };
const juce::Identifier valueId { "value" };
const juce::Identifier paramType { "PARAM" };

constexpr char blobMagic[4] = { 'V', 'C', '2', '!' };
constexpr int blobHeaderBytes = 8;

/** The root element of a state blob's XML, or null when the blob is not one. */
std::unique_ptr<juce::XmlElement> xmlOfBlob (const void* data, int size)
{
    if (data == nullptr || size <= blobHeaderBytes || std::memcmp (data, blobMagic, sizeof (blobMagic)) != 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return {};

    // A length beyond the data present is cut to what is there.
    const auto present = juce::jmin (size - blobHeaderBytes, static_cast<int> (length));
    return tesk::parseXmlBytes (bytes + blobHeaderBytes, static_cast<size_t> (present));
}

/** The plain value a parameter child asks for. */
double valueOf (const juce::var& stored)
{
    return stored.isString() ? tesk::readNumber (stored.toString()) : static_cast<double> (stored);
}

double currentValueOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

/** Removes every child but the last of its id. The framework binds each
    parameter to the last child carrying its id, whatever the child's type, and
    plays that value, so the last is the one to keep; an earlier one would be
    saved again, stale. */
void keepLastChildPerParameter (juce::ValueTree& tree)
{
    std::set<juce::String> seen;
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);
        if (child.hasProperty (idId) && ! seen.insert (child.getProperty (idId).toString()).second)
            tree.removeChild (i, nullptr);
    }
}

/** The lowest and highest host value of the parameter with the given id: the table's, in double (the
    framework's float range would move a value at the end of the range, 0.1 to 0.10000000149). */
std::pair<double, double> hostRangeOf (const juce::String& id, const juce::RangedAudioParameter& parameter)
{
    for (int i = 0; i < tesk::numParams; ++i)
        if (const auto p = static_cast<tesk::Param> (i); id == tesk::paramInfo (p).id)
            return { tesk::hostFromPlain (p, tesk::paramInfo (p).min),
                     tesk::hostFromPlain (p, tesk::paramInfo (p).max) };
    const auto& range = parameter.getNormalisableRange();
    return { range.start, range.end };
}

/** Makes the restored tree safe to bind. A "value" that is not a finite number
    is replaced by the parameter's current value and any other value is clamped
    to the parameter's range, so nothing non-finite is ever stored. A parameter
    without a child gets one holding its current value: left to itself, the
    framework would append an empty child and reset the parameter to its default. */
void sanitiseValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto child : tree)
    {
        auto* parameter = apvts.getParameter (child.getProperty (idId).toString());
        if (parameter == nullptr || ! child.hasProperty (valueId))
            continue;

        const double v = valueOf (child.getProperty (valueId));
        const auto [lowest, highest] = hostRangeOf (child.getProperty (idId).toString(), *parameter);
        const double safe = std::isfinite (v) ? juce::jlimit (lowest, highest, v) : currentValueOf (*parameter);
        child.setProperty (valueId, safe, nullptr);
    }

    for (int i = 0; i < tesk::numParams; ++i)
    {
        const juce::String id (tesk::paramInfo (static_cast<tesk::Param> (i)).id);
        auto* parameter = apvts.getParameter (id);
        if (parameter == nullptr || tree.getChildWithProperty (idId, id).isValid())
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idId, id, nullptr);
        child.setProperty (valueId, currentValueOf (*parameter), nullptr);
        tree.appendChild (child, nullptr);
    }
}
} // namespace

void TeskReverbProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    auto state = apvts.copyState();
    keepLastChildPerParameter (state);
    state.setProperty (presetNameId, presets.currentName(), nullptr);
    // The tree holds the parameters' floats; a continuous value set exactly is saved as it was set.
    // Choices and switches hold whole values, and keep the tree's.
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<tesk::Param> (i);
        auto child = state.getChildWithProperty (idId, juce::String (tesk::paramInfo (p).id));
        if (child.isValid() && dynamic_cast<juce::AudioParameterFloat*> (&hostParameters.parameter (p)) != nullptr)
            child.setProperty (valueId, hostParameters.plain (p), nullptr);
    }
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

void TeskReverbProcessor::setStateInformation (const void* data, int size) { restoreState (data, size); }

bool TeskReverbProcessor::restoreState (const void* data, int size)
{
    const auto xml = xmlOfBlob (data, size);
    const auto stateType = apvts.state.getType();
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return false;

    // Keep the tree's own type even when the blob spells the root differently.
    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    keepLastChildPerParameter (tree);
    sanitiseValues (tree, apvts);

    // The values as the blob gives them (once bound, the tree takes the parameters' floats);
    // a child without a value leaves its parameter to the framework, which resets it.
    std::array<std::optional<double>, tesk::numParams> restored {};
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<tesk::Param> (i);
        const auto child = tree.getChildWithProperty (idId, juce::String (tesk::paramInfo (p).id));
        if (child.hasProperty (valueId))
            restored[static_cast<size_t> (i)] = tesk::plainFromHost (p, valueOf (child.getProperty (valueId)));
    }

    // A host may have read the program before the state came (a VST3 controller given its state first):
    // told that the program changed, it reads it again. Its values are the state's, not set again.
    const int programBefore = getCurrentProgram();
    presets.showName (tree.getProperty (presetNameId, "Default").toString());
    if (getCurrentProgram() != programBefore)
        programAnnouncer.triggerAsyncUpdate();
    apvts.replaceState (tree);
    for (int i = 0; i < tesk::numParams; ++i)
        if (const auto& v = restored[static_cast<size_t> (i)])
            hostParameters.keepExact (static_cast<tesk::Param> (i), *v);
    // A host that changed the program just before (Ardour does, opening a session) may still hold
    // the program's values to send back; told the restored ones after them, it sends those last.
    if (programSinceRestore.exchange (false))
    {
        hostParameters.announceAll();
        hostParameters.notifyMovedSoon();
    }
    return true;
}
