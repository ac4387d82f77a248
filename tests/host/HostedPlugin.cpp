#include "HostedPlugin.h"

#include "support/TestHome.h"

namespace
{
// The framework installs its X error handlers only in a standalone
// application, and without them the first harmless X error (a missing atom on
// a bare X server) ends the program. Registering an application factory makes
// this test program count as one; the factory is never called.
juce::JUCEApplicationBase* noApplication() { return nullptr; }
[[maybe_unused]] const bool countsAsStandalone = (juce::JUCEApplicationBase::createInstance = &noApplication, true);
} // namespace

namespace hosting
{
namespace
{
/** The built bundle, or an installed copy named by the environment variable (TESK_HOST_VST3, TESK_HOST_LV2). */
juce::File bundleToLoad (const char* variable, const char* built)
{
    const auto installed = juce::SystemStats::getEnvironmentVariable (variable, {});
    return juce::File (installed.isNotEmpty() ? installed : juce::String (built));
}

/** The LV2 host finds bundles only in its fixed folders; the temporary home's ~/.lv2 is one. */
void installLv2Bundle()
{
    [[maybe_unused]] static const bool installed = [] {
        const auto bundle = bundleToLoad ("TESK_HOST_LV2", TESK_LV2_BUNDLE);
        const auto target =
            juce::File (testing_support::temporaryHome()).getChildFile (".lv2").getChildFile (bundle.getFileName());
        target.deleteRecursively();
        return target.getParentDirectory().createDirectory() && bundle.copyDirectoryTo (target);
    }();
    jassert (installed);
}

juce::AudioPluginFormat& formatFor (Format f)
{
    // The LV2 format scans its folders once, when it is created.
    static juce::VST3PluginFormat vst3;
    if (f == Format::vst3)
        return vst3;
    installLv2Bundle();
    static juce::LV2PluginFormat lv2;
    return lv2;
}
} // namespace

const char* nameOf (Format f) { return f == Format::vst3 ? "VST3" : "LV2"; }

std::unique_ptr<juce::AudioPluginInstance> load (Format f, double sampleRate, int blockSize, juce::String& error)
{
    auto& format = formatFor (f);
    const juce::String identifier = f == Format::vst3
                                        ? bundleToLoad ("TESK_HOST_VST3", TESK_VST3_BUNDLE).getFullPathName()
                                        : juce::String (TESK_LV2_URI);

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, identifier);
    if (types.isEmpty())
    {
        error = "no plug-in found at " + identifier;
        return {};
    }
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

void prepare (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    // Not setRateAndBufferSizeDetails first: the VST3 host would take the new
    // size for the one it already has and skip setting the plug-in up again.
    instance.prepareToPlay (sampleRate, blockSize);
}

void processLikeAHost (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    const juce::ScopedLock lock (instance.getCallbackLock());
    if (instance.isSuspended())
        buffer.clear();
    else
        instance.processBlock (buffer, midi);
}

juce::String hostIdOf (Format f, const juce::String& parameterId)
{
    if (f == Format::lv2)
        return "sym:" + parameterId; // the control port's symbol
    // The VST3 wrapper numbers a parameter by the hash of its id, top bit cleared.
    return juce::String (static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu);
}

} // namespace hosting
