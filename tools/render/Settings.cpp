#include "tools/render/Settings.h"

#include "tools/render/CloseMatches.h"
#include "tools/render/Paths.h"

#include "plugin/HostValue.h"
#include "plugin/XmlReading.h"

using tesk::Param;

namespace render
{

namespace
{
juce::String cannotRead (const juce::String& path, const juce::String& why)
{
    return "cannot read " + path + ": " + why;
}

/** The state file, read as the plug-in reads what a host hands it, and
    restored into a processor exactly as a host's restore does. */
juce::Result readState (const juce::String& path, TeskReverbProcessor& probe, ResolvedSettings& out)
{
    auto file = tesk::readSmallFile (nativePath (fileFor (path)).c_str(), tesk::maxPresetFileBytes);
    if (! file.ok())
        return juce::Result::fail (cannotRead (path, file.error));
    if (! probe.restoreState (file.bytes.getData(), static_cast<int> (file.bytes.getSize())))
        return juce::Result::fail (path + ": not a TeskReverb state file");
    out.state = std::move (file.bytes);
    out.hasState = true;
    return juce::Result::ok();
}

/** A preset file's root element through the plug-in's guarded reader, or a failure naming why. */
juce::Result readPresetXml (const juce::File& file, const juce::String& path, std::unique_ptr<juce::XmlElement>& xml)
{
    const auto read = tesk::readSmallFile (nativePath (file).c_str(), tesk::maxPresetFileBytes);
    if (! read.ok())
        return juce::Result::fail (cannotRead (path, read.error));
    juce::String why;
    xml = tesk::parseXmlFileBytes (read.bytes, &why);
    if (xml == nullptr)
        return juce::Result::fail (path + ": not a preset file (" + why + ")");
    return juce::Result::ok();
}

juce::Result findPresetByName (const juce::String& name, tesk::Presets& presets, ResolvedSettings& out)
{
    if (presets.factoryIndexOf (name) < 0)
        presets.rescan();
    out.presetIndex = findPreset (presets, name);
    if (out.presetIndex < 0)
    {
        juce::StringArray names;
        for (const auto& e : presets.entries())
            names.addIfNotAlreadyThere (e->name);
        return juce::Result::fail ("unknown preset " + quoted (name) + didYouMean (name, names)
                                   + " (see --list-presets)");
    }

    // A user preset is a file: read it now, so one that cannot be loaded is an error rather than silence.
    const auto& entry = *presets.entries()[static_cast<size_t> (out.presetIndex)];
    if (entry.xml != nullptr)
        return juce::Result::ok();
    out.userPresetName = entry.name;
    if (auto r = readPresetXml (entry.file, entry.file.getFullPathName(), out.userPreset); r.failed())
        return juce::Result::fail ("cannot load preset " + quoted (entry.name) + ": " + r.getErrorMessage());
    return juce::Result::ok();
}

juce::Result readPresetFile (const juce::String& path, ResolvedSettings& out)
{
    const juce::File file = fileFor (path);
    if (auto r = readPresetXml (file, path, out.presetFile); r.failed())
        return r;
    // Stricter than the plug-in's file loader: any other XML would reset every
    // parameter it does not name to its default without a word.
    if (! out.presetFile->getTagName().equalsIgnoreCase ("Preset"))
        return juce::Result::fail (path + ": not a preset file (root element \"" + out.presetFile->getTagName()
                                   + "\", expected \"Preset\")");
    out.presetFileName = out.presetFile->getStringAttribute ("name", file.getFileNameWithoutExtension());
    return juce::Result::ok();
}
} // namespace

int findPreset (const tesk::Presets& presets, const juce::String& name)
{
    if (const int exact = presets.indexOf (name); exact >= 0)
        return exact;
    const int count = static_cast<int> (presets.entries().size());
    for (int i = 0; i < count; ++i)
        if (presets.entries()[static_cast<size_t> (i)]->name.equalsIgnoreCase (name.trim()))
            return i;
    return -1;
}

juce::Result resolveSettings (const Options& options, TeskReverbProcessor& probe, ResolvedSettings& out,
                              juce::StringArray& warnings)
{
    auto& presets = probe.presets;
    if (options.stateFile.isNotEmpty())
        if (auto r = readState (options.stateFile, probe, out); r.failed())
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
    processor.hostParameters.setPlain (p, plain);
}

double plainValue (const TeskReverbProcessor& processor, Param p) { return processor.hostParameters.plain (p); }

void applySettings (TeskReverbProcessor& processor, const ResolvedSettings& settings)
{
    if (settings.hasState)
        processor.setStateInformation (settings.state.getData(), static_cast<int> (settings.state.getSize()));

    if (settings.userPreset != nullptr)
    {
        // The file as it was read and checked, not as it may be now; this processor's list may not hold it.
        auto& presets = processor.presets;
        presets.apply (*settings.userPreset);
        presets.setCurrentName (settings.userPresetName);
    }
    else if (settings.presetIndex >= 0)
        processor.presets.load (settings.presetIndex);

    if (settings.presetFile != nullptr)
    {
        processor.presets.apply (*settings.presetFile);
        processor.presets.setCurrentName (settings.presetFileName);
    }

    for (const auto& v : settings.values)
        setPlainValue (processor, v.param, v.value);
}

} // namespace render
