#pragma once

#include "engine/SwitchingEngine.h"
#include "plugin/EditSession.h"
#include "plugin/HostParameters.h"
#include "plugin/PluginState.h"
#include "plugin/Presets.h"
#include "plugin/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tesk
{
struct ProcessorInternals;
}

/** The plug-in: owns the parameters, the preset library and one reverb engine,
    drives the engine per block and mixes the dry signal itself. */
class TeskReverbProcessor : public juce::AudioProcessor
{
public:
    /** Makes the processor's window (the editor layer has one: see editor/PluginEntry.h). */
    using EditorMaker = juce::AudioProcessorEditor* (*) (TeskReverbProcessor&);

    /** The factory preset a new processor starts with. */
    static constexpr const char* startupPresetName = "Kestrin Signature";

    /** A processor whose window makeEditor makes; without one it has no window. */
    explicit TeskReverbProcessor (EditorMaker makeEditor = nullptr);
    ~TeskReverbProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** Processes n frames from in to out as processBlock does in place. The four buffers may be
        the same or distinct in any combination (every input is read before an output is
        written); outputs that share a buffer leave the right channel in it; a null input is
        silence. Audio thread. */
    void process (const float* const (&in)[2], float* const (&out)[2], int n);
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return editorMaker != nullptr; }
    /** The programs are the factory presets, for hosts that list a plug-in's programs (VST3). */
    int getNumPrograms() override;
    /** The current factory preset, or 0 while the settings come from elsewhere. */
    int getCurrentProgram() override;
    /** Loads factory preset index as the editor does, the mix kept. */
    void setCurrentProgram (int index) override;
    /** The factory preset's name. */
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int size) override;

    /** Empty while the processor has the memory it needs; after a prepare that could not have it, what it
        lacked ("not enough memory for ..."). The processor then plays silence until a prepare succeeds. */
    juce::String memoryFailure() const;

    /** Restores a state blob as setStateInformation does; false (and nothing
        changed) when the blob is not a state this processor wrote. */
    bool restoreState (const void* data, int size);

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    /** The 25 host parameters, in table order. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** Linear dry gain for raw "dry_db" and "dry_on" values. */
    static float dryTargetOf (float dryDb, float dryOn);

    /** The input's peak level per channel since the meter last took it (the meter exchanges it for 0). */
    std::array<std::atomic<float>, 2>& inputPeaks() { return inPeak; }
    /** The output's peak level per channel since the meter last took it. */
    std::array<std::atomic<float>, 2>& outputPeaks() { return outPeak; }

    /** The longest run of samples prepared for; longer host blocks go through in parts. */
    static constexpr int longestPreparedBlock = 8192;

    /** The engine that plays now (the one fading in while a switch runs): for reports and analysis. */
    const tesk::Engine& playingEngine() const { return engine.active(); }

    // The members follow in the order they are built, their access changing with them.
private:
    friend struct tesk::ProcessorInternals; // the processor's tests look at the engine and the chunk length

    /** Set whenever a parameter may have moved; the audio thread scans the parameters only then. */
    std::atomic<bool> parametersMoved { true };
    juce::AudioProcessorValueTreeState apvts;

public:
    /** The one way to read and change the parameters from outside the processor. */
    tesk::HostParameters hostParameters { apvts, parametersMoved };
    tesk::Presets presets;

private:
    std::array<std::atomic<float>, 2> inPeak {};
    std::array<std::atomic<float>, 2> outPeak {};
    tesk::SwitchingEngine engine;
    std::array<std::atomic<float>*, tesk::numParams> rawParams {};
    std::array<float, tesk::numParams> lastValues {};
    int maxChunk = 512;
    bool prepared = false;
    juce::String lackedMemory; ///< set and cleared by prepareToPlay, read under the callback lock
    /** Scratch of maxChunk frames: the dry input (while it shares a buffer with an output), the
        left output (while both outputs share one buffer) and silence (for a missing input). */
    juce::AudioBuffer<float> scratch;
    enum ScratchChannel
    {
        dryLeft,
        dryRight,
        sharedLeftOut,
        silence,
        scratchChannels
    };
    juce::SmoothedValue<float> dryGain;

public:
    tesk::UpdateChecker updateChecker;
    /** The editors' A/B slots and undo history: kept while the plug-in lives, never saved in its state. */
    tesk::EditSession editSession { hostParameters, presets };

private:
    const EditorMaker editorMaker;
    tesk::PluginState state { apvts, hostParameters, presets };
    /** Set by a program change; a state restore after one tells the host of every restored value. */
    std::atomic<bool> programSinceRestore { false };

    /** Tells the host, on the message thread, that the current program changed without its asking. */
    struct ProgramAnnouncer : juce::AsyncUpdater
    {
        explicit ProgramAnnouncer (juce::AudioProcessor& p) : processor (p) {}
        void handleAsyncUpdate() override { processor.updateHostDisplay (ChangeDetails().withProgramChanged (true)); }
        juce::AudioProcessor& processor;
    };
    ProgramAnnouncer programAnnouncer { *this };

    /** Passes on the parameters whose host values moved since the last block. */
    void followParameters();
    /** Sizes the engine and the dry path for the rate and block length; throws std::bad_alloc. */
    void prepareEngine (double sampleRate, int samplesPerBlock);
    /** Records p's host value as seen and sets it on the engine (see tesk::SwitchingEngine::setParameter). */
    void passToEngine (tesk::Param p);
    /** Adds n frames of the dry signal, times the dry gain as it glides, to the output; with
        rightOnly the left channel is left alone. */
    void addDry (float* const (&out)[2], const float* const (&dry)[2], int n, bool rightOnly);
    /** One chunk of at most maxChunk frames of process(). */
    void processChunk (const float* const (&in)[2], float* const (&out)[2], int n);
    static void raisePeaks (std::array<std::atomic<float>, 2>& peaks, const float* const (&channels)[2], int n);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TeskReverbProcessor)
};
