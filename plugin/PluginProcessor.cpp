#include "plugin/PluginProcessor.h"

#include "engine/FlushDenormals.h"

#include "plugin/HostValue.h"
#include "plugin/ParameterLayout.h"

#include <algorithm>
#include <new>
#include <cmath>
#include <cstdint>
#include <cstring>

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
    prepared = false;
    try
    {
        prepareEngine (sampleRate, samplesPerBlock);
    }
    catch (const std::bad_alloc&)
    {
        // A host that cannot give the engine its memory gets silence and a line saying why, never an
        // exception it does not expect (most abort on one).
        const juce::ScopedLock lock (getCallbackLock());
        lackedMemory = "not enough memory for the reverb at " + juce::String (juce::roundToInt (sampleRate)) + " Hz";
        juce::Logger::writeToLog ("TeskReverb: " + lackedMemory);
        return;
    }
    const juce::ScopedLock lock (getCallbackLock());
    lackedMemory.clear();
    prepared = true;
}

void TeskReverbProcessor::prepareEngine (double sampleRate, int samplesPerBlock)
{
    for (int i = 0; i < tesk::numParams; ++i)
        passToEngine (static_cast<Param> (i));

    // A host's rate outside the engine's range plays at the nearest one it has;
    // a block beyond the longest prepared one is processed in parts of that length.
    sampleRate = tesk::Engine::supportedRateNear (sampleRate);
    maxChunk = std::clamp (samplesPerBlock, 1, longestPreparedBlock);
    engine.prepare (sampleRate, maxChunk);

    if (scratch.getNumChannels() != scratchChannels || scratch.getNumSamples() != maxChunk)
        scratch.setSize (scratchChannels, maxChunk);
    scratch.clear (silence, 0, maxChunk);

    dryGain.reset (sampleRate, 0.02);
    dryGain.setCurrentAndTargetValue (dryTargetOf (rawParams[Param::dryDb]->load(), rawParams[Param::dryOn]->load()));
}

juce::String TeskReverbProcessor::memoryFailure() const
{
    const juce::ScopedLock lock (getCallbackLock());
    return lackedMemory;
}

void TeskReverbProcessor::releaseResources() {}

namespace
{
/** The largest magnitude among n samples, in one pass that the compiler vectorises: the magnitudes'
    bit patterns order as their values do. */
float magnitudeOf (const float* x, int n)
{
    uint32_t largest = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        largest = std::max (largest, bits & 0x7fffffffu);
    }
    float m;
    std::memcpy (&m, &largest, sizeof (m));
    return m;
}
} // namespace

void TeskReverbProcessor::raisePeaks (std::array<std::atomic<float>, 2>& peaks, const float* const (&channels)[2],
                                      int n)
{
    for (int c = 0; c < 2; ++c)
    {
        const float m = magnitudeOf (channels[c], n);
        auto& peak = peaks[static_cast<size_t> (c)];
        if (m > peak.load (std::memory_order_relaxed)) // the meter takes the peak with exchange (0)
            peak.store (m, std::memory_order_relaxed);
    }
}

void TeskReverbProcessor::addDry (float* const (&out)[2], const float* const (&dry)[2], int n, bool rightOnly)
{
    const int first = rightOnly ? 1 : 0;
    if (! dryGain.isSmoothing()) // a steady gain: the same products as below, in one vector loop
    {
        const float g = dryGain.getTargetValue();
        for (int c = first; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                out[c][i] += g * dry[c][i];
        return;
    }
    const auto start = dryGain;
    for (int c = first; c < 2; ++c)
    {
        dryGain = start; // each channel glides the same way
        for (int i = 0; i < n; ++i)
        {
            const float g = dryGain.getNextValue();
            if (g != 0.0f) // silent dry path: a non-finite input sample stays out of a wet-only output
                out[c][i] += g * dry[c][i];
        }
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
    if (buffer.getNumChannels() < 2 || ! prepared)
    {
        buffer.clear();
        return;
    }
    float* const channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    const bool mono = getTotalNumInputChannels() < 2;
    process ({ channels[0], mono ? channels[0] : channels[1] }, channels, buffer.getNumSamples());
}

namespace
{
/** True when n frames from a and from b share memory. */
bool overlap (const float* a, const float* b, int n) { return a < b + n && b < a + n; }
} // namespace

void TeskReverbProcessor::process (const float* const (&in)[2], float* const (&out)[2], int n)
{
    if (! prepared)
    {
        for (auto* channel : out)
            std::fill_n (channel, std::max (n, 0), 0.0f);
        return;
    }
    const tesk::detail::ScopedFlushDenormals noDenormals;

    if (parametersMoved.exchange (false, std::memory_order_acq_rel))
        followParameters();

    for (int start = 0; start < n; start += maxChunk)
    {
        const int m = std::min (maxChunk, n - start);
        const auto from = [&] (int c) { return in[c] != nullptr ? in[c] + start : scratch.getReadPointer (silence); };
        processChunk ({ from (0), from (1) }, { out[0] + start, out[1] + start }, m);
    }
}

void TeskReverbProcessor::processChunk (const float* const (&in)[2], float* const (&out)[2], int n)
{
    raisePeaks (inPeak, in, n);

    // A dry input that an output overwrites is kept first.
    const bool dryHeard = dryGain.isSmoothing() || dryGain.getTargetValue() != 0.0f;
    const float* dry[2] = { in[0], in[1] };
    if (dryHeard)
        for (int c = 0; c < 2; ++c)
            if (overlap (in[c], out[0], n) || overlap (in[c], out[1], n))
            {
                float* kept = scratch.getWritePointer (c == 0 ? dryLeft : dryRight);
                std::copy_n (in[c], n, kept);
                dry[c] = kept;
            }

    // Outputs that share a buffer: the left one goes aside, the right one stays.
    const bool sharedOut = overlap (out[0], out[1], n);
    float* const wet[2] = { sharedOut ? scratch.getWritePointer (sharedLeftOut) : out[0], out[1] };
    engine.process (in, wet, n);

    if (dryHeard)
        addDry (wet, dry, n, sharedOut);

    raisePeaks (outPeak, { wet[0], wet[1] }, n);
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
    presets.load (index, tesk::Presets::Telling::atNextNotify);
    hostParameters.notifyMovedSoon();
}

const juce::String TeskReverbProcessor::getProgramName (int index)
{
    if (index >= 0 && index < presets.factoryCount())
        return presets.factoryName (index);
    return presets.currentName();
}

void TeskReverbProcessor::changeProgramName (int, const juce::String& name) { presets.setCurrentName (name); }

void TeskReverbProcessor::getStateInformation (juce::MemoryBlock& dest) { state.write (dest); }

void TeskReverbProcessor::setStateInformation (const void* data, int size) { restoreState (data, size); }

bool TeskReverbProcessor::restoreState (const void* data, int size)
{
    const int programBefore = getCurrentProgram();
    if (! state.restore (data, size))
        return false;
    // A host may have read the program before the state came (a VST3 controller given its state first):
    // told that the program changed, it reads it again. Its values are the state's, not set again.
    if (getCurrentProgram() != programBefore)
        programAnnouncer.triggerAsyncUpdate();
    // A host that changed the program just before (Ardour does, opening a session) may still hold
    // the program's values to send back; told the restored ones after them, it sends those last.
    if (programSinceRestore.exchange (false))
    {
        hostParameters.announceAll();
        hostParameters.notifyMovedSoon();
    }
    return true;
}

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
