// The built plug-ins loaded the way a host loads them: parameters, state,
// processing at several rates and block sizes with automation, the editor,
// oversized blocks and re-preparing.

#include "HostedPlugin.h"

#include "engine/Params.h"
#include "plugin/ParameterText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

namespace hosting
{
namespace
{
using tesk::Param;

bool isChoice (Param p) { return p == Param::type || p == Param::quality; }
bool isSwitch (Param p) { return p == Param::precision || p == Param::dryOn || p == Param::wetOn; }

/** The plain VST3 default: the table's, except the host default of the dry level, 0 dB; precision as a switch. */
double plainDefault (Param p)
{
    if (p == Param::dryDb)
        return 0.0;
    if (p == Param::precision)
        return 0.0;
    return tesk::paramInfo (p).def;
}

/** The LV2 precision port is an enumeration of 32 and 64, not a switch. */
bool isPrecisionPort (Format f, Param p) { return f == Format::lv2 && p == Param::precision; }

class Hosted : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = hosting::load (GetParam(), rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance != nullptr)
            prepare (*instance, rate, block);
        return instance;
    }

    /** The instance's parameters by plug-in parameter id. */
    std::map<juce::String, juce::AudioProcessorParameter*> byId (juce::AudioPluginInstance& instance)
    {
        std::map<juce::String, juce::AudioProcessorParameter*> found;
        for (auto* parameter : instance.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                for (int i = 0; i < tesk::numParams; ++i)
                    if (hosted->getParameterID() == hostIdOf (GetParam(), tesk::paramInfo (static_cast<Param> (i)).id))
                        found[tesk::paramInfo (static_cast<Param> (i)).id] = parameter;
        return found;
    }

    /** The plain value a host parameter stands for at normalised v. */
    double plainOf (Param p, float v) const
    {
        const auto& info = tesk::paramInfo (p);
        if (isPrecisionPort (GetParam(), p))
            return info.min + v * (info.max - info.min);
        if (isSwitch (p)) // an LV2 toggle is on above zero
            return (GetParam() == Format::lv2 ? v > 0.0f : v >= 0.5f) ? 1.0 : 0.0;
        if (isChoice (p))
            return std::round (v * info.max);
        // VST3 passes the plug-in's own normalised value; LV2 parameters are linear in the plain value.
        return GetParam() == Format::vst3 ? tesk::fromNormalised (p, v) : info.min + v * (info.max - info.min);
    }

    static void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));
    }

    static bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    /** Lets the plug-in's message-thread work (state flushes) run. */
    static void settle (int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
};

TEST_P (Hosted, TwentyFiveParametersWithTheirIdsNamesDefaultsAndTexts)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto parameters = byId (*instance);
    ASSERT_EQ (parameters.size(), static_cast<size_t> (tesk::numParams));

    // Both keep the plug-in's order (LV2: the control ports' order).
    std::vector<juce::String> expectedOrder;
    for (int i = 0; i < tesk::numParams; ++i)
        expectedOrder.push_back (hostIdOf (GetParam(), tesk::paramInfo (static_cast<Param> (i)).id));
    std::vector<juce::String> order;
    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (std::find (expectedOrder.begin(), expectedOrder.end(), hosted->getParameterID()) != expectedOrder.end())
                order.push_back (hosted->getParameterID());
    EXPECT_EQ (order, expectedOrder);

    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        const auto& info = tesk::paramInfo (p);
        SCOPED_TRACE (info.id);
        auto* parameter = parameters.at (info.id);

        EXPECT_EQ (parameter->getName (100), juce::String (info.name));
        // An LV2 host starts a new instance from the ports' defaults: they are where the instance starts.
        const double expectedDefault =
            GetParam() == Format::lv2 ? plainOf (p, parameter->getValue()) : plainDefault (p);
        EXPECT_NEAR (plainOf (p, parameter->getDefaultValue()), expectedDefault, 1e-4 * (info.max - info.min));

        for (float v : { 0.0f, 0.37f, 1.0f })
        {
            const auto plain = plainOf (p, v);
            const auto text = parameter->getText (v, 100);
            if (isPrecisionPort (GetParam(), p))
                EXPECT_EQ (text, plain >= tesk::precisionThreshold ? "64-bit" : "32-bit");
            else if (isSwitch (p))
                EXPECT_EQ (text, plain > 0.5 ? "On" : "Off");
            else if (isChoice (p))
                EXPECT_EQ (text, tesk::parameterText (p, plain));
            else if (GetParam() == Format::vst3)
            {
                EXPECT_EQ (text, tesk::parameterText (p, plain)); // LV2 has no value texts: the host prints the number
            }
        }
    }
}

TEST_P (Hosted, StateOfOneInstanceRestoresEveryValueIntoAFreshOne)
{
    auto source = load();
    ASSERT_NE (source, nullptr);
    auto sourceParameters = byId (*source);
    ASSERT_EQ (sourceParameters.size(), static_cast<size_t> (tesk::numParams));

    juce::Random random (5);
    std::map<juce::String, float> written;
    for (auto& [id, parameter] : sourceParameters)
    {
        // Switches and choices take one of their steps.
        const int steps = parameter->getNumSteps();
        float v = random.nextFloat();
        if (parameter->isDiscrete() && steps > 1)
            v = static_cast<float> (random.nextInt (steps)) / static_cast<float> (steps - 1);
        parameter->setValueNotifyingHost (v);
        written[id] = parameter->getValue();
    }
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    processLikeAHost (*source, buffer);
    settle();

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    processLikeAHost (*fresh, buffer);
    settle();

    for (auto& [id, parameter] : byId (*fresh))
        EXPECT_NEAR (parameter->getValue(), written[id], 1e-5) << id;
}

/** A VST3 plug-in's own state blob as text: the host keeps it in base64 inside its own XML. */
juce::String pluginStateText (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState, blob;
    instance.getStateInformation (hostState);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr
        || ! blob.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()) || blob.getSize() <= 8)
        return {};
    // The XML after the blob's binary header, up to the zero byte that ends it.
    const auto* text = static_cast<const char*> (blob.getData()) + 8;
    return juce::String::fromUTF8 (text, static_cast<int> (strnlen (text, blob.getSize() - 8)));
}

/** The names of the factory presets, in the document's order. */
juce::StringArray factoryPresetNames()
{
    juce::StringArray names;
    if (const auto document = juce::XmlDocument::parse (juce::File (TESK_PRESETS_XML)))
        for (auto* preset : document->getChildWithTagNameIterator ("Preset"))
            names.add (preset->getStringAttribute ("name"));
    return names;
}

TEST_P (Hosted, TheFactoryPresetsAreItsProgramsAndOneLoadsWithTheMixKept)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    // VST3: the program list; LV2: the bundle's presets. Each once (the document's names are distinct), none missing.
    const auto names = factoryPresetNames();
    ASSERT_EQ (names.size(), 37);
    ASSERT_EQ (instance->getNumPrograms(), names.size());
    juce::StringArray programs;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        programs.add (instance->getProgramName (i));
    programs.sort (false);
    auto sortedNames = names;
    sortedNames.sort (false);
    EXPECT_EQ (programs, sortedNames);
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (instance->getProgramName (10), names[10]) << "the editor's order";
    }

    auto parameters = byId (*instance);
    const std::map<Param, float> mix {
        { Param::dryDb, 0.3f }, { Param::wetDb, 0.6f }, { Param::dryOn, 0.0f }, { Param::wetOn, 1.0f }
    };
    for (const auto& [p, v] : mix)
        parameters.at (tesk::paramInfo (p).id)->setValueNotifyingHost (v);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    processLikeAHost (*instance, buffer);
    settle();

    const int gatedPunch = [&] {
        for (int i = 0; i < instance->getNumPrograms(); ++i)
            if (instance->getProgramName (i) == "Gated Punch")
                return i;
        return -1;
    }();
    ASSERT_GE (gatedPunch, 0);
    instance->setCurrentProgram (gatedPunch);
    for (int i = 0; i < 3; ++i) // the program change reaches the plug-in's controller, whose edits come back
    {
        processLikeAHost (*instance, buffer);
        settle();
    }

    EXPECT_EQ (instance->getCurrentProgram(), gatedPunch);

    // Gated Punch in the preset document: type 10, decay 0.35 s, size 30 m. A VST3 plug-in's own
    // message thread is not this host's, so its edits reach this host's parameters only through its
    // state; the LV2 instance's ports show them.
    const auto stateText = pluginStateText (*instance);
    const auto plainNow = [&] (Param p) {
        const auto id = tesk::paramInfo (p).id;
        if (GetParam() == Format::lv2)
            return plainOf (p, parameters.at (id)->getValue());
        const auto value = stateText.fromFirstOccurrenceOf ("id=\"" + juce::String (id) + "\" value=\"", false, false);
        return value.upToFirstOccurrenceOf ("\"", false, false).getDoubleValue();
    };
    if (GetParam() == Format::vst3)
    {
        EXPECT_TRUE (stateText.contains ("presetName=\"Gated Punch\""));
    }
    EXPECT_NEAR (plainNow (Param::type), 10.0, 1e-6);
    EXPECT_NEAR (plainNow (Param::decay), 0.35, 1e-4);
    EXPECT_NEAR (plainNow (Param::size), 30.0, 1e-3);
    for (const auto& [p, v] : mix)
        EXPECT_NEAR (plainNow (p), plainOf (p, v), 1e-4 * (tesk::paramInfo (p).max - tesk::paramInfo (p).min))
            << tesk::paramInfo (p).id;
}

TEST_P (Hosted, AChangeAfterAProgramLoadSurvivesASaveAndAReopenThatSetsTheProgramFirst)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const int gatedPunch = factoryPresetNames().indexOf ("Gated Punch");
    ASSERT_GE (gatedPunch, 0);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    const auto play = [&] (juce::AudioPluginInstance& target) {
        for (int i = 0; i < 3; ++i) // the plug-in's edits reach this host, and this host's reach the plug-in
        {
            processLikeAHost (target, buffer);
            settle();
        }
    };

    instance->setCurrentProgram (gatedPunch);
    play (*instance);
    // The user's change after the load: decay 3.782 s (the preset has 0.35 s), a room type of its own.
    const std::map<Param, float> changes { { Param::decay, 0.3f }, { Param::type, 0.25f } };
    auto parameters = byId (*instance);
    for (const auto& [p, v] : changes)
        parameters.at (tesk::paramInfo (p).id)->setValueNotifyingHost (v);
    play (*instance);
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    // Reopening as Ardour does: the saved program is set first, then the saved state.
    auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setCurrentProgram (gatedPunch);
    reopened->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    play (*reopened);

    const auto stateText = pluginStateText (*reopened);
    auto reopenedParameters = byId (*reopened);
    for (const auto& [p, v] : changes)
    {
        const auto id = juce::String (tesk::paramInfo (p).id);
        if (GetParam() == Format::vst3)
        {
            const auto saved = stateText.fromFirstOccurrenceOf ("id=\"" + id + "\" value=\"", false, false);
            EXPECT_NEAR (saved.upToFirstOccurrenceOf ("\"", false, false).getDoubleValue(), plainOf (p, v), 1e-3) << id;
        }
        EXPECT_NEAR (reopenedParameters.at (id)->getValue(), parameters.at (id)->getValue(), 1e-5) << id;
    }
}

TEST_P (Hosted, ProcessingWithAutomationStaysFiniteAtEveryRateAndBlockSize)
{
    juce::Random random (11);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 64, 256, 1024 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            auto instance = load (rate, block);
            ASSERT_NE (instance, nullptr);
            auto& parameters = instance->getParameters();

            juce::AudioBuffer<float> slice (2, 32), full (2, block);
            const int blocks = static_cast<int> (0.25 * rate) / block + 1;
            for (int b = 0; b < blocks; ++b)
            {
                // Automation every 32 samples, then a whole block at the prepared size.
                for (int start = 0; start < block; start += 32)
                {
                    parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
                    fillNoise (slice, random);
                    processLikeAHost (*instance, slice);
                    ASSERT_TRUE (allFinite (slice)) << "block " << b << ", sample " << start;
                }
                fillNoise (full, random);
                processLikeAHost (*instance, full);
                ASSERT_TRUE (allFinite (full)) << "block " << b;
                if (b % 16 == 0)
                    settle (1);
            }
        }
}

TEST_P (Hosted, BlockTwiceThePreparedSizeAndRepreparingWithoutRelease)
{
    auto instance = load (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    juce::Random random (3);

    // VST3 forbids blocks above the prepared maximum, and the framework's VST3
    // wrapper overruns its own scratch buffers on one (heap corruption inside
    // the wrapper, before and after processBlock); an LV2 host may send one.
    float peak = 0;
    if (GetParam() == Format::lv2)
    {
        juce::AudioBuffer<float> twice (2, 512);
        for (int b = 0; b < 20; ++b)
        {
            fillNoise (twice, random);
            processLikeAHost (*instance, twice);
            ASSERT_TRUE (allFinite (twice));
            peak = std::max (peak, twice.getMagnitude (0, 512));
        }
        EXPECT_GT (peak, 0.01f);
    }

    for (auto [rate, block] : { std::pair { 96000.0, 128 }, std::pair { 44100.0, 1024 }, std::pair { 48000.0, 64 } })
    {
        prepare (*instance, rate, block);
        juce::AudioBuffer<float> buffer (2, block);
        peak = 0;
        for (int b = 0; b < 8192 / block; ++b)
        {
            fillNoise (buffer, random);
            processLikeAHost (*instance, buffer);
            ASSERT_TRUE (allFinite (buffer)) << rate << " Hz";
            peak = std::max (peak, buffer.getMagnitude (0, block));
        }
        EXPECT_GT (peak, 0.01f) << "silent after re-preparing for " << rate << " Hz";
    }
}

/** A host's audio thread: blocks of noise until stopped. */
class HostAudioThread
{
public:
    explicit HostAudioThread (juce::AudioPluginInstance& i) : instance (i), thread ([this] { run(); }) {}
    ~HostAudioThread()
    {
        stop = true;
        thread.join();
    }
    std::atomic<int> blocks { 0 };
    std::atomic<bool> nonFinite { false };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::Random random (8);
        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            processLikeAHost (instance, buffer);
            for (int c = 0; c < 2; ++c)
                if (! std::isfinite (buffer.getMagnitude (c, 0, 256)))
                    nonFinite = true;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }
    juce::AudioPluginInstance& instance;
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** A plug-in's editor shown in a desktop window, as a host shows it, for the object's lifetime. */
struct EditorWindow
{
    explicit EditorWindow (juce::AudioProcessorEditor& e) : editor (e)
    {
        window.setSize (editor.getWidth(), editor.getHeight());
        window.addAndMakeVisible (editor);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~EditorWindow()
    {
        window.removeChildComponent (&editor);
        window.removeFromDesktop();
    }

    juce::AudioProcessorEditor& editor;
    juce::Component window;
};

/** Opens the editor in a desktop window, lets it run, closes it. */
void openAndCloseEditor (juce::AudioPluginInstance& instance)
{
    ASSERT_TRUE (instance.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);

    {
        const EditorWindow shown (*editor);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    }
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

TEST_P (Hosted, EditorOpensAndClosesColdAndWhileAudioRuns)
{
    auto instance = load (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    openAndCloseEditor (*instance);

    {
        HostAudioThread audio (*instance);
        openAndCloseEditor (*instance);
        openAndCloseEditor (*instance);
        EXPECT_GT (audio.blocks.load(), 10);
        EXPECT_FALSE (audio.nonFinite.load());
    }
}

/** The file the editor remembers its size in, under the test's temporary home. */
juce::File editorSizeFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tesk/TeskReverb/Editor.settings");
}

TEST_P (Hosted, EditorOpensAtTheRememberedSizeAndFollowsTheHostsResizingAndContentScale)
{
    ASSERT_TRUE (editorSizeFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (editorSizeFile().replaceWithText ("<TeskReverbEditor scale=\"1.25\"/>"));

    auto instance = load (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1400);
    EXPECT_EQ (editor->getHeight(), 850);

    auto shown = std::make_unique<EditorWindow> (*editor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    // The host drags its window out of proportion: the plug-in's limits hold.
    editor->setSize (1500, 700);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1120.0 / 680.0, 0.01)
        << editor->getWidth() << " x " << editor->getHeight();

    // The host drags its window to 150 %: the plug-in takes the size and remembers it.
    editor->setSize (1680, 1020);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_EQ (editor->getWidth(), 1680);
    EXPECT_EQ (editor->getHeight(), 1020);
    const auto remembered = editorSizeFile().loadFileAsString();
    EXPECT_TRUE (remembered.contains ("scale=\"1.5\"")) << remembered;

    if (GetParam() == Format::vst3)
    {

        // The host's content scale (a HiDPI display) comes on top of the plug-in's own size.
        editor->setScaleFactor (2.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        EXPECT_EQ (editor->getWidth(), 3360);
        EXPECT_EQ (editor->getHeight(), 2040);
        EXPECT_TRUE (editorSizeFile().loadFileAsString().contains ("scale=\"1.5\"")); // the user's choice stays
    }

    shown.reset();
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    editorSizeFile().deleteFile();
}

TEST (HostedVst3, ANormalisedSetFromTheHostIsSavedAsTheShortestDecimal)
{
    juce::String error;
    auto instance = hosting::load (Format::vst3, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    // The plain value, its text in the plug-in's state; the host sends the plug-in's normalised float of it.
    const std::map<Param, std::pair<float, juce::String>> rows { { Param::dryDb, { 0.0f, "0.0" } },
                                                                 { Param::decay, { 7.5f, "7.5" } },
                                                                 { Param::hiCut, { 6500.0f, "6500.0" } },
                                                                 { Param::wetDb, { -0.1f, "-0.1" } },
                                                                 { Param::size, { 60.0f, "60.0" } } };
    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            for (const auto& [p, row] : rows)
                if (hosted->getParameterID() == hostIdOf (Format::vst3, tesk::paramInfo (p).id))
                    parameter->setValueNotifyingHost (static_cast<float> (tesk::toNormalised (p, row.first)));
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    processLikeAHost (*instance, buffer);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    const auto stateText = pluginStateText (*instance);
    for (const auto& [p, row] : rows)
    {
        const auto id = juce::String (tesk::paramInfo (p).id);
        const auto saved = stateText.fromFirstOccurrenceOf ("id=\"" + id + "\" value=\"", false, false);
        EXPECT_EQ (saved.upToFirstOccurrenceOf ("\"", false, false), row.second) << id;
    }
}

TEST (HostedVst3, TypedTextReadsBackThroughTheHostsStringCall)
{
    juce::String error;
    auto instance = hosting::load (Format::vst3, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    std::map<Param, juce::AudioProcessorParameter*> parameters;
    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            for (int i = 0; i < tesk::numParams; ++i)
                if (hosted->getParameterID() == hostIdOf (Format::vst3, tesk::paramInfo (static_cast<Param> (i)).id))
                    parameters[static_cast<Param> (i)] = parameter;
    ASSERT_EQ (parameters.size(), static_cast<size_t> (tesk::numParams));

    // Every parameter's own text at its bounds and a middle value, typed back through the host's string call.
    for (const auto& [p, parameter] : parameters)
        for (const float v : { 0.0f, 0.5f, 1.0f })
        {
            const auto text = parameter->getText (v, 128);
            EXPECT_EQ (parameter->getText (parameter->getValueForText (text), 128), text)
                << tesk::paramInfo (p).id << " " << text;
        }

    // The fault it caught: "8.00 kHz" read as 8 Hz and clamped to 200 Hz.
    auto& hiCut = *parameters.at (Param::hiCut);
    for (const char* typed : { "8.00 kHz", "8 k", "8000 Hz" })
        EXPECT_NEAR (tesk::fromNormalised (Param::hiCut, hiCut.getValueForText (typed)), 8000.0, 0.01) << typed;
    EXPECT_EQ (hiCut.getText (hiCut.getValueForText ("Off"), 128), "Off");
    EXPECT_EQ (parameters.at (Param::type)->getText (parameters.at (Param::type)->getValueForText ("hall"), 128),
               "Hall");

    // Unreadable text leaves the value as it is.
    hiCut.setValueNotifyingHost (0.4f);
    EXPECT_EQ (hiCut.getValueForText ("abc"), hiCut.getValue());
}

INSTANTIATE_TEST_SUITE_P (Formats, Hosted, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& test) { return std::string (nameOf (test.param)); });

} // namespace
} // namespace hosting
