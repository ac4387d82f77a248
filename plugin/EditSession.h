#pragma once

// What the editor remembers about one editing session, outside the plug-in
// state: the two compare slots A and B, and the undo history of parameter
// changes, preset loads and slot switches.
//
// Steps are recorded from the change gestures the editor's controls and the
// preset library make on the message thread; host automation (which makes
// none) and anything on another thread never add to the history.

#include "engine/Params.h"
#include "plugin/HostParameters.h"
#include "plugin/Presets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <bitset>
#include <functional>
#include <vector>

namespace tesk
{

class EditSession : private juce::AudioProcessorParameter::Listener
{
public:
    /** Plain values of the 25 parameters, by tesk::Param index. */
    using Values = std::array<double, tesk::numParams>;

    /** Most steps kept; the oldest are dropped beyond it. */
    static constexpr size_t maxSteps = 200;

    /** A session on the processor's parameters and preset library. The other
        slot starts empty and takes the live settings when first switched to. */
    EditSession (HostParameters& parameters, Presets& presets);
    ~EditSession() override;

    /** 0 while A is the live slot, 1 while B is. */
    int activeSlot() const { return active; }

    /** Keeps the live settings in the active slot and loads the other one (all but the mix), as one step. */
    void switchSlot();

    /** Puts the live settings into the other slot, as one step. */
    void copyToOtherSlot();

    bool canUndo() const { return position > 0; }
    bool canRedo() const { return position < steps.size(); }

    /** Names of the step undo and redo would take back or do again; empty when there is none. */
    juce::String undoName() const;
    juce::String redoName() const;

    /** Takes back the last step; the host is told of every value that changes. */
    void undo();

    /** Does the last undone step again. */
    void redo();

    /** Number of steps in the history, undone ones included. */
    size_t historySize() const { return steps.size(); }

    /** Groups every change until the matching endStep into one step called name (nestable). */
    void beginStep (const juce::String& name);
    void endStep();

    /** Set by the open editor: called on the message thread after each change of the history
        or the active slot. Gestures are recorded only while it is set, so that the plug-in's own
        start-up preset is no step. */
    std::function<void()> onChange;

private:
    struct Slot
    {
        bool filled = false;
        Values values {};
        int presetIndex = 0;
        juce::String presetName;
    };

    struct Snapshot
    {
        Values live {};
        std::array<Slot, 2> slots;
        int active = 0;
        int presetIndex = 0;
        juce::String presetName;
    };

    struct Step
    {
        juce::String name;
        Snapshot before, after;
        std::bitset<tesk::numParams> touched;
    };

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    Values liveValues() const;
    Slot liveSlot() const;
    Snapshot capture() const;
    void restore (const Snapshot& s, const std::bitset<tesk::numParams>& touched);
    void setValue (int index, double plain);
    void finishStep();
    void changed();

    HostParameters& parameters;
    Presets& presets;
    std::array<Slot, 2> slots;
    int active = 0;

    std::vector<Step> steps;
    size_t position = 0; // steps before it are done, from it on undone
    int depth = 0; // open gestures and groups
    bool replaying = false;
    Step pending;

    JUCE_DECLARE_NON_COPYABLE (EditSession)
};

/** Makes everything done in its lifetime one step of a session. */
struct ScopedStep
{
    ScopedStep (EditSession& s, const juce::String& name) : session (s) { session.beginStep (name); }
    ~ScopedStep() { session.endStep(); }
    EditSession& session;
    JUCE_DECLARE_NON_COPYABLE (ScopedStep)
};

} // namespace tesk
