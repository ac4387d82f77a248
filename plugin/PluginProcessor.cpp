#include "plugin/PluginProcessor.h"

#include "plugin/HostValue.h"
#include "plugin/ParameterLayout.h"

#include <algorithm>
#include <cmath>

using tesk::Param;

TeskReverbProcessor::TeskReverbProcessor (EditorMaker makeEditor)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "TeskReverb", createLayout()),
      presets (hostParameters),
      editorMaker (makeEditor)
{
    presets.load (presets.indexOf (startupPresetName));

    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<Param> (i);
        rawParams[static_cast<size_t> (i)] = &hostParameters.hostValue (p);
        passToEngine (p);
    }
}

TeskReverbProcessor::~TeskReverbProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TeskReverbProcessor::createLayout()
{
    return tesk::makeParameterLayout();
}

const juce::String TeskReverbProcessor::getName() const { return JucePlugin_Name; }

float TeskReverbProcessor::dryTargetOf (float dryDb, float dryOn)
{
    if (std::isfinite (dryDb) && dryDb > -100.0f && dryOn >= 0.5f)
        return std::pow (10.0f, 0.05f * dryDb);
    return 0.0f;
}

void TeskReverbProcessor::passToEngine (Param p)
{
    const float raw = rawParams[static_cast<size_t> (p)]->load();
    lastValues[static_cast<size_t> (p)] = raw;
    engine.setParameter (p, tesk::plainFromHost (p, raw));
}

void TeskReverbProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    for (int i = 0; i < tesk::numParams; ++i)
        passToEngine (static_cast<Param> (i));

    // A host's rate outside the engine's range plays at the nearest one it has;
    // a block beyond the longest prepared one is processed in parts of that length.
    sampleRate = tesk::Engine::supportedRateNear (sampleRate);
    maxChunk = std::clamp (samplesPerBlock, 1, longestPreparedBlock);
    engine.prepare (sampleRate, maxChunk);

    if (dryBuffer.getNumChannels() != 2 || dryBuffer.getNumSamples() != maxChunk)
        dryBuffer.setSize (2, maxChunk);

    dryGain.reset (sampleRate, 0.02);
    dryGain.setCurrentAndTargetValue (dryTargetOf (rawParams[Param::dryDb]->load(), rawParams[Param::dryOn]->load()));
    prepared = true;
}

void TeskReverbProcessor::releaseResources() {}

void TeskReverbProcessor::raisePeaks (std::array<std::atomic<float>, 2>& peaks, const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < 2; ++c)
    {
        const float m = buffer.getMagnitude (c, 0, buffer.getNumSamples());
        auto& peak = peaks[static_cast<size_t> (c)];
        if (m > peak.load (std::memory_order_relaxed)) // the meter takes the peak with exchange (0)
            peak.store (m, std::memory_order_relaxed);
    }
}

void TeskReverbProcessor::addDry (float* const (&out)[2], float* const (&dry)[2], int n)
{
    if (! dryGain.isSmoothing()) // a steady gain: the same products as below, in one vector loop
    {
        const float g = dryGain.getTargetValue();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                out[c][i] += g * dry[c][i];
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float g = dryGain.getNextValue();
        if (g == 0.0f)
            continue; // silent dry path: a non-finite input sample stays out of a wet-only output
        out[0][i] += g * dry[0][i];
        out[1][i] += g * dry[1][i];
    }
}

void TeskReverbProcessor::followParameters()
{
    for (int i = 0; i < tesk::numParams; ++i)
    {
        if (rawParams[static_cast<size_t> (i)]->load() != lastValues[static_cast<size_t> (i)])
            passToEngine (static_cast<Param> (i));
    }
    dryGain.setTargetValue (dryTargetOf (rawParams[Param::dryDb]->load(), rawParams[Param::dryOn]->load()));
}

void TeskReverbProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() < 2 || ! prepared)
    {
        buffer.clear();
        return;
    }

    if (parametersMoved.exchange (false, std::memory_order_acq_rel))
        followParameters();

    if (getTotalNumInputChannels() < 2 && numSamples > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    raisePeaks (inPeak, buffer);

    float* const channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    for (int start = 0; start < numSamples; start += maxChunk)
    {
        const int n = std::min (maxChunk, numSamples - start);
        const bool dryHeard = dryGain.isSmoothing() || dryGain.getTargetValue() != 0.0f;
        float* dry[2] = { dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1) };
        if (dryHeard)
            for (int c = 0; c < 2; ++c)
                std::copy (channels[c] + start, channels[c] + start + n, dry[c]);

        float* const chunk[2] = { channels[0] + start, channels[1] + start };
        engine.process (chunk, chunk, n);

        if (dryHeard)
            addDry (chunk, dry, n);
    }

    raisePeaks (outPeak, buffer);
}

double TeskReverbProcessor::getTailLengthSeconds() const
{
    return engine.tailLengthSeconds(); // published by the engine: no lock against the audio thread
}

void TeskReverbProcessor::reset()
{
    if (prepared)
        engine.reset();
}

int TeskReverbProcessor::getNumPrograms() { return std::max (presets.factoryCount(), 1); }

int TeskReverbProcessor::getCurrentProgram()
{
    const int index = presets.currentIndex();
    return index >= 0 && index < presets.factoryCount() ? index : 0;
}

void TeskReverbProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= presets.factoryCount())
        return;
    programSinceRestore = true;
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        presets.load (index);
        return;
    }
    // A host's own thread: the values are set now and the host is told of them
    // from the message thread. Told from here, the framework would hold them
    // back until the next block and hand them to the host then, after a state
    // restore that often follows at once (a session being opened), which would
    // put the program's values back over the restored ones.
    presets.load (index, Presets::Telling::atNextNotify);
    hostParameters.notifyMovedSoon();
}

const juce::String TeskReverbProcessor::getProgramName (int index)
{
    if (index >= 0 && index < presets.factoryCount())
        return presets.entries()[static_cast<size_t> (index)]->name;
    return presets.currentName();
}

void TeskReverbProcessor::changeProgramName (int, const juce::String& name) { presets.setCurrentName (name); }

bool TeskReverbProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono());
}

juce::AudioProcessorEditor* TeskReverbProcessor::createEditor()
{
    return editorMaker != nullptr ? editorMaker (*this) : nullptr;
}
