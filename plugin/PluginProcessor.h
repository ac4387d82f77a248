#pragma once

#include "editor/EditSession.h"
#include "engine/SwitchingEngine.h"
#include "plugin/Presets.h"
#include "plugin/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The plug-in: owns the parameters, the preset library and one reverb engine,
    drives the engine per block and mixes the dry signal itself. */
class TeskReverbProcessor : public juce::AudioProcessor
{
public:
    TeskReverbProcessor();
    ~TeskReverbProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int size) override;

    /** Restores a state blob as setStateInformation does; false (and nothing
        changed) when the blob is not a state this processor wrote. */
    bool restoreState (const void* data, int size);

    /** Moves parameter p to normalised from the audio thread, without allocating or
        locking: it plays in the next block, while its listeners hear of it only when
        the caller later sends the parameter's value-changed message. */
    void moveParameterFromAudioThread (tesk::Param p, float normalised);
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    /** The 25 host parameters, in table order. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** Linear dry gain for raw "dry_db" and "dry_on" values. */
    static float dryTargetOf (float dryDb, float dryOn);

    juce::AudioProcessorValueTreeState apvts;
    Presets presets;
    std::array<std::atomic<float>, 2> inPeak {};
    std::array<std::atomic<float>, 2> outPeak {};
    tesk::SwitchingEngine engine;
    std::array<std::atomic<float>*, tesk::numParams> rawParams {};
    /** Set whenever a parameter may have moved; the audio thread scans the parameters only then. */
    std::atomic<bool> parametersMoved { true };
    std::array<float, tesk::numParams> lastValues {};
    int maxChunk = 512;
    bool prepared = false;
    juce::AudioBuffer<float> dryBuffer;
    juce::SmoothedValue<float> dryGain;
    UpdateChecker updateChecker;

    /** The editors' A/B slots and undo history: kept while the plug-in lives, never saved in its state. */
    tesk::editor::EditSession editSession { apvts, presets };

private:
    /** Raises parametersMoved on every change of any parameter, from whatever thread it comes. */
    struct MoveFlag : juce::AudioProcessorParameter::Listener
    {
        std::atomic<bool>& moved;
        explicit MoveFlag (std::atomic<bool>& flag) : moved (flag) {}
        void parameterValueChanged (int, float) override { moved.store (true, std::memory_order_release); }
        void parameterGestureChanged (int, bool) override {}
    };
    MoveFlag moveFlag { parametersMoved };

    /** Passes on the parameters whose host values moved since the last block. */
    void followParameters();
    /** Records p's host value as seen and sets it on the engine (see tesk::SwitchingEngine::setParameter). */
    void passToEngine (tesk::Param p);
    /** Adds n frames of the dry signal, times the dry gain as it glides, to the output. */
    void addDry (float* const (&out)[2], float* const (&dry)[2], int n);
    static void raisePeaks (std::array<std::atomic<float>, 2>& peaks, const juce::AudioBuffer<float>& buffer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TeskReverbProcessor)
};
