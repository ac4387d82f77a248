#include "tools/render/Settings.h"

#include "tools/render/CloseMatches.h"
#include "tools/render/Paths.h"

using tesk::Param;

namespace render
{

namespace
{
juce::Result readState (const juce::String& path, ResolvedSettings& out)
{
    const juce::File file = fileFor (path);
    if (auto reason = unreadableReason (file, path); reason.isNotEmpty())
        return juce::Result::fail (reason);
    if (! file.loadFileAsData (out.state))
        return juce::Result::fail ("cannot read " + path);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (out.state.getData(), static_cast<int> (out.state.getSize()));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("TeskReverb"))
        return juce::Result::fail (path + ": not a TeskReverb state file");
    out.hasState = true;
    return juce::Result::ok();
}

juce::Result findPresetByName (const juce::String& name, const Presets& presets, ResolvedSettings& out)
{
    out.presetIndex = findPreset (presets, name);
    if (out.presetIndex >= 0)
        return juce::Result::ok();

    juce::StringArray names;
    for (const auto& e : presets.entries)
        names.addIfNotAlreadyThere (e->name);
    return juce::Result::fail ("unknown preset " + quoted (name) + didYouMean (name, names) + " (see --list-presets)");
}

juce::Result readPresetFile (const juce::String& path, ResolvedSettings& out)
{
    const juce::File file = fileFor (path);
    if (auto reason = unreadableReason (file, path); reason.isNotEmpty())
        return juce::Result::fail (reason);
    juce::XmlDocument document (file);
    out.presetFile = document.getDocumentElement();
    if (out.presetFile == nullptr || document.getLastParseError().isNotEmpty())
        return juce::Result::fail (path + ": not a preset file (no XML element)");
    // Stricter than the plug-in's file loader: any other XML would reset every
    // parameter it does not name to its default without a word.
    if (! out.presetFile->getTagName().equalsIgnoreCase ("Preset"))
        return juce::Result::fail (path + ": not a preset file (root element \"" + out.presetFile->getTagName()
                                   + "\", expected \"Preset\")");
    out.presetFileName = out.presetFile->getStringAttribute ("name", file.getFileNameWithoutExtension());
    return juce::Result::ok();
}
} // namespace

int findPreset (const Presets& presets, const juce::String& name)
{
    const int count = static_cast<int> (presets.entries.size());
    for (int i = 0; i < count; ++i)
        if (presets.entries[static_cast<size_t> (i)]->name == name)
            return i;
    for (int i = 0; i < count; ++i)
        if (presets.entries[static_cast<size_t> (i)]->name.equalsIgnoreCase (name.trim()))
            return i;
    return -1;
}

juce::Result resolveSettings (const Options& options, const Presets& presets, ResolvedSettings& out,
                              juce::StringArray& warnings)
{
    if (options.stateFile.isNotEmpty())
        if (auto r = readState (options.stateFile, out); r.failed())
            return r;

    if (options.presetName.isNotEmpty())
        if (auto r = findPresetByName (options.presetName, presets, out); r.failed())
            return r;

    if (options.presetFile.isNotEmpty())
        if (auto r = readPresetFile (options.presetFile, out); r.failed())
            return r;

    for (const auto& text : options.sets)
    {
        juce::String error;
        auto setting = parseParameterSetting (text, error);
        if (! setting)
            return juce::Result::fail (error);
        if (setting->warning.isNotEmpty())
            warnings.add (setting->warning);
        out.values.push_back (*setting);
    }
    return juce::Result::ok();
}

void setPlainValue (TeskReverbProcessor& processor, Param p, double plain)
{
    auto* parameter = processor.apvts.getParameter (tesk::paramInfo (p).id);
    if (parameter == nullptr)
        return;
    const float normalised = p == Param::precision ? (plain >= tesk::precisionThreshold ? 1.0f : 0.0f)
                                                   : parameter->convertTo0to1 (static_cast<float> (plain));
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

double plainValue (const TeskReverbProcessor& processor, Param p)
{
    const double raw = processor.rawParams[static_cast<size_t> (p)]->load();
    if (p == Param::precision)
        return raw >= 0.5 ? 64.0 : 32.0;
    return raw;
}

void applySettings (TeskReverbProcessor& processor, const ResolvedSettings& settings)
{
    if (settings.hasState)
        processor.setStateInformation (settings.state.getData(), static_cast<int> (settings.state.getSize()));

    if (settings.presetIndex >= 0)
        processor.presets.load (settings.presetIndex);

    if (settings.presetFile != nullptr)
    {
        processor.presets.apply (*settings.presetFile);
        processor.presets.currentName = settings.presetFileName;
    }

    for (const auto& v : settings.values)
        setPlainValue (processor, v.param, v.value);

    // "quality" and "precision" reach the engine through the processor's
    // asynchronous update; run it now rather than waiting for a message loop.
    processor.handleUpdateNowIfNeeded();
}

} // namespace render
