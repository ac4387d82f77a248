#include "plugin/PluginProcessor.h"

// The state blob: "VC2!", the XML length, single-line XML of the parameter
// tree with the current preset name, a zero byte.

namespace
{
const juce::Identifier presetNameId { "presetName" };
}

void TeskReverbProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    auto state = apvts.copyState();
    state.setProperty (presetNameId, presets.currentName, nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

void TeskReverbProcessor::setStateInformation (const void* data, int size)
{
    auto xml = getXmlFromBinary (data, size);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    presets.currentName = tree.getProperty (presetNameId, "Default").toString();
    apvts.replaceState (tree);
    triggerAsyncUpdate();
}
