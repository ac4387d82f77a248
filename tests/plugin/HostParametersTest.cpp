// The processor's parameters as hosts, presets and the editor change them:
// plain values kept exactly through the state, the audio thread's move, and
// the factory presets offered as the host's program list, and what a host
// hears of a program change made from its own thread.

#include "plugin/HostValue.h"
#include "plugin/PluginProcessor.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

using tesk::Param;

namespace
{
struct ExactCase
{
    Param param;
    double plain;
};

// Values whose float normalised form does not give them back (decay 7.5 came back as 7.500000476837158).
const ExactCase exactCases[] = {
    { Param::decay, 7.5 },    { Param::decay, 0.3 },      { Param::size, 60.0 },      { Param::size, 2.7 },
    { Param::hiCut, 6500.0 }, { Param::loCut, 123.45 },   { Param::predelay, 12.3 },  { Param::xoverLo, 800.1 },
    { Param::ratioLo, 0.7 },  { Param::width, 33.3 },     { Param::dryDb, 0.0 },      { Param::dryDb, -4.2 },
    { Param::wetDb, -0.1 },   { Param::modulation, 3.2 }, { Param::precision, 64.0 }, { Param::type, 5.0 },
    { Param::quality, 2.0 },  { Param::dryOn, 0.0 },
};

/** The "value" attribute the state blob holds for p, as text. */
juce::String savedText (TeskReverbProcessor& processor, Param p)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == tesk::paramInfo (p).id)
            return child->getStringAttribute ("value");
    return {};
}

double savedValue (TeskReverbProcessor& processor, Param p)
{
    const double host = savedText (processor, p).getDoubleValue();
    return p == Param::precision ? (host >= 0.5 ? 64.0 : 32.0) : host;
}

juce::String caseName (const ExactCase& c)
{
    return juce::String (tesk::paramInfo (c.param).id) + " " + juce::String (c.plain);
}
} // namespace

TEST (ExactPlainValues, SetSavedAndRestoredAsTheyWereSet)
{
    for (const auto& c : exactCases)
    {
        TeskReverbProcessor source;
        source.hostParameters.setPlain (c.param, c.plain);
        EXPECT_EQ (source.hostParameters.plain (c.param), c.plain) << caseName (c);
        EXPECT_EQ (savedValue (source, c.param), c.plain) << caseName (c);

        juce::MemoryBlock blob;
        source.getStateInformation (blob);
        TeskReverbProcessor restored;
        restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        EXPECT_EQ (restored.hostParameters.plain (c.param), c.plain) << caseName (c);
        EXPECT_EQ (savedText (restored, c.param), savedText (source, c.param)) << caseName (c);
    }
}

TEST (ExactPlainValues, AudioThreadMoveIsKeptAndHeardWithoutANudge)
{
    for (const auto& c : exactCases)
    {
        TeskReverbProcessor p;
        auto& parameters = p.hostParameters;
        parameters.moveFromAudioThread (c.param, c.plain);
        EXPECT_EQ (parameters.plain (c.param), c.plain) << caseName (c);
        parameters.notifyMoved();
        // The state tree heard of the move: its copy is the parameter's own float.
        const auto& target = parameters.parameter (c.param);
        EXPECT_EQ (p.hostParameters.hostValue (c.param).load(), target.convertFrom0to1 (target.getValue()))
            << caseName (c);
        EXPECT_EQ (savedValue (p, c.param), c.plain) << caseName (c);
    }
}

TEST (ExactPlainValues, AnotherChangeOfTheParameterDropsTheExactValue)
{
    TeskReverbProcessor p;
    auto& parameters = p.hostParameters;
    parameters.setPlain (Param::decay, 7.5);
    auto& decay = parameters.parameter (Param::decay);
    const float automated = decay.convertTo0to1 (3.0f);
    decay.setValueNotifyingHost (automated); // host automation, normalised
    EXPECT_EQ (parameters.plain (Param::decay), 3.0);
}

TEST (ExactPlainValues, AHostsNormalisedSetIsReadAndSavedAsTheShortestDecimal)
{
    // As a VST3 host (JUCE's VST3 wrapper, host automation) sets a parameter: the value's normalised float,
    // notifying. The state holds the very text the facade's own set of the value saves.
    for (const auto& c : exactCases)
    {
        TeskReverbProcessor reference;
        reference.hostParameters.setPlain (c.param, c.plain);

        TeskReverbProcessor p;
        auto& target = p.hostParameters.parameter (c.param);
        target.setValueNotifyingHost (
            target.convertTo0to1 (static_cast<float> (tesk::hostFromPlain (c.param, c.plain))));
        EXPECT_EQ (p.hostParameters.plain (c.param), c.plain) << caseName (c);
        EXPECT_EQ (savedValue (p, c.param), c.plain) << caseName (c);
        EXPECT_EQ (savedText (p, c.param), savedText (reference, c.param)) << caseName (c);
    }
}

TEST (ExactPlainValues, ZeroDecibelsDrySentNormalisedIsSavedAsZeroNotMinusHalfAMillionth)
{
    TeskReverbProcessor p;
    auto& dry = p.hostParameters.parameter (Param::dryDb);
    const float unity = dry.convertTo0to1 (0.0f);
    ASSERT_NE (dry.convertFrom0to1 (unity), 0.0f) << "the float form no longer hides 0 dB, so this shows nothing";
    dry.setValueNotifyingHost (unity); // what Ardour's VST3 host writes back after a factory preset load
    EXPECT_EQ (savedText (p, Param::dryDb).getDoubleValue(), 0.0) << savedText (p, Param::dryDb);
}

TEST (ExactPlainValues, EveryNormalisedValueReadsBackAsAPlainValueOfTheSameNormalisedForm)
{
    // Across the normalised range, not only at short decimals: what is read (and saved) sets the parameter to the
    // very normalised value it holds, and lies within the float's resolution of the framework's plain value.
    for (const auto p : { Param::decay, Param::hiCut, Param::wetDb, Param::ratioLo, Param::size })
    {
        TeskReverbProcessor processor;
        auto& target = processor.hostParameters.parameter (p);
        for (int k = 0; k <= 1000; ++k)
        {
            target.setValue (static_cast<float> (k) / 1000.0f);
            const float n = target.getValue();
            const double read = processor.hostParameters.plain (p);
            const auto name = juce::String (tesk::paramInfo (p).id) + " at " + juce::String (n, 9);
            EXPECT_EQ (target.convertTo0to1 (static_cast<float> (read)), n) << name;
            EXPECT_NEAR (read, target.convertFrom0to1 (n), 1e-6 * std::max (1.0, std::abs (read))) << name;
        }
    }
}

TEST (ExactPlainValues, PresetFilesAndPresetLoadsKeepThem)
{
    TeskReverbProcessor p;
    p.hostParameters.setPlain (Param::decay, 7.5);
    p.hostParameters.setPlain (Param::hiCut, 6500.0);
    const auto preset = p.presets.createPresetElement ("Exact");
    EXPECT_EQ (preset->getStringAttribute ("decay"), "7.5");
    EXPECT_EQ (preset->getStringAttribute ("hicut"), "6500.0");

    TeskReverbProcessor other;
    other.presets.apply (*preset);
    EXPECT_EQ (other.hostParameters.plain (Param::decay), 7.5);
    EXPECT_EQ (savedValue (other, Param::hiCut), 6500.0);
}

TEST (FactoryPrograms, TheProgramListIsTheFactoryPresets)
{
    TeskReverbProcessor p;
    ASSERT_EQ (p.presets.factoryCount(), 37);
    ASSERT_EQ (p.getNumPrograms(), 37);
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_EQ (p.getProgramName (i), p.presets.entries()[static_cast<size_t> (i)]->name) << i;
    EXPECT_EQ (p.getProgramName (p.getCurrentProgram()), p.presets.currentName()); // the start-up preset
}

TEST (FactoryPrograms, SetCurrentProgramLoadsThePresetAndKeepsTheMix)
{
    TeskReverbProcessor p;
    auto& parameters = p.hostParameters;
    const ExactCase mix[] = {
        { Param::dryDb, -7.5 }, { Param::wetDb, -3.3 }, { Param::dryOn, 0.0 }, { Param::wetOn, 0.0 }
    };
    for (const auto& c : mix)
        parameters.setPlain (c.param, c.plain);

    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        p.setCurrentProgram (i);
        EXPECT_EQ (p.getCurrentProgram(), i);
        EXPECT_EQ (p.presets.currentName(), p.getProgramName (i));

        // What the editor's load of the same entry gives, to the last bit.
        TeskReverbProcessor editor;
        ASSERT_TRUE (editor.presets.load (i));
        for (int k = 0; k < tesk::numParams; ++k)
        {
            const auto q = static_cast<Param> (k);
            if (! tesk::paramInfo (q).mix)
            {
                EXPECT_EQ (parameters.plain (q), editor.hostParameters.plain (q))
                    << p.getProgramName (i) << " " << tesk::paramInfo (q).id;
            }
        }
        for (const auto& c : mix)
            EXPECT_EQ (parameters.plain (c.param), c.plain)
                << p.getProgramName (i) << " " << tesk::paramInfo (c.param).id;
    }
}

TEST (FactoryPrograms, RestoredStateNamesItsFactoryProgram)
{
    TeskReverbProcessor source;
    source.setCurrentProgram (4);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    TeskReverbProcessor restored;
    restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    // A host that sets its program parameter back after a restore must find it unchanged, or it loads the preset again.
    EXPECT_EQ (restored.getCurrentProgram(), 4);
}

TEST (ExactPlainValues, ARestoredChildWithoutAValueKeepsNoneFromIt)
{
    TeskReverbProcessor source;
    source.hostParameters.setPlain (Param::decay, 7.5);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "decay")
            child->removeAttribute ("value");
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    // The framework resets such a parameter; the value is then its default, 1.8 s, not 0 clamped to the range.
    TeskReverbProcessor restored;
    restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (restored.hostParameters.plain (Param::decay), tesk::paramInfo (Param::decay).def);
    EXPECT_NEAR (savedValue (restored, Param::decay), restored.hostParameters.plain (Param::decay), 1e-12);
}

namespace
{
/** What a host hears through the processor's listener: the parameters told of, and whether any was told off the message
    thread. */
struct HostEar : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        const std::scoped_lock lock (mutex);
        told.insert (index);
        offMessageThread = offMessageThread || ! juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    size_t toldCount()
    {
        const std::scoped_lock lock (mutex);
        return told.size();
    }

    std::mutex mutex;
    std::set<int> told;
    bool offMessageThread = false;
};

void setProgramFromAnotherThread (TeskReverbProcessor& p, int index)
{
    std::thread host ([&] { p.setCurrentProgram (index); });
    host.join();
}
} // namespace

TEST (FactoryPrograms, AProgramSetFromAHostsThreadIsTheHostsAtOnceAndToldFromTheMessageThread)
{
    TeskReverbProcessor p;
    HostEar ear;
    p.addListener (&ear);
    const int gatedPunch = p.presets.indexOf ("Gated Punch");
    setProgramFromAnotherThread (p, gatedPunch);

    // Set at once (a host reads them back right away), told of only from the message thread.
    EXPECT_EQ (p.getCurrentProgram(), gatedPunch);
    EXPECT_EQ (p.hostParameters.plain (Param::type), 10.0);
    EXPECT_EQ (p.hostParameters.plain (Param::decay), 0.35);
    EXPECT_EQ (ear.toldCount(), 0u);
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return ear.toldCount() > 0; }));
    testing_support::pumpFor (50);
    EXPECT_FALSE (ear.offMessageThread);
    EXPECT_TRUE (ear.told.count (p.hostParameters.parameter (Param::decay).getParameterIndex()) == 1);
    p.removeListener (&ear);
}

TEST (FactoryPrograms, ARestoreRightAfterAProgramChangeTellsTheHostEveryRestoredValue)
{
    TeskReverbProcessor source;
    source.hostParameters.setPlain (Param::decay, 3.5);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    TeskReverbProcessor p;
    HostEar ear;
    p.addListener (&ear);
    setProgramFromAnotherThread (p, p.presets.indexOf ("Gated Punch"));
    p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return ear.toldCount() == static_cast<size_t> (tesk::numParams); }));
    EXPECT_EQ (p.hostParameters.plain (Param::decay), 3.5);
    p.removeListener (&ear);

    // Without a program change before it, a restore tells the host only of the values it changed.
    TeskReverbProcessor quiet;
    HostEar quietEar;
    quiet.addListener (&quietEar);
    quiet.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    testing_support::pumpFor (50);
    EXPECT_LT (quietEar.toldCount(), static_cast<size_t> (tesk::numParams));
    quiet.removeListener (&quietEar);
}

TEST (ExactPlainValues, AValueOutsideTheRangeIsClampedAndANonFiniteOneGivesTheMinimum)
{
    TeskReverbProcessor p;
    auto& parameters = p.hostParameters;
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (const Param param : { Param::decay, Param::hiCut, Param::dryDb, Param::type, Param::wetOn })
    {
        const auto& info = tesk::paramInfo (param);
        const struct
        {
            double set, expected;
        } cases[] = { { info.max + 1000, info.max },
                      { info.min - 1000, info.min },
                      { inf, info.min },
                      { -inf, info.min },
                      { nan, info.min } };
        for (const auto& c : cases)
        {
            parameters.setPlain (param, c.expected == info.min ? info.max : info.min); // a value to move from
            parameters.setPlain (param, c.set);
            EXPECT_EQ (parameters.plain (param), c.expected) << info.id << " set to " << c.set;
        }
    }
}
