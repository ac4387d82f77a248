#pragma once

// The one way to read and change the processor's host parameters: plain
// values in, plain values out, with the host's gestures and notifications.
//
// A host parameter holds a float in the framework's normalised form, and
// plain -> normalised -> plain rounding turns 7.5 into 7.5000005. So the plain
// value last set through here is kept as it was given, and read back, saved
// and written to presets for as long as the parameter still holds the
// normalised value it was set to. After any other change (host automation, a
// VST3 host's normalised set, a state restore) the plain value is the shortest
// decimal whose normalised form is the one the parameter holds: a host that
// sends 0 dB or 7.5 s as a normalised float still reads and saves 0 and 7.5.
//
// Threads: setPlain, the gesture calls and notifyMoved belong to the message
// thread (in a command-line tool, its one thread); moveFromAudioThread to the
// audio thread, which it never makes allocate or lock, or to a host's thread
// that is not the message thread; plain, hostValue, keepExact and
// announceAll are safe from any thread.

#include "engine/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tesk
{

class HostParameters : private juce::AudioProcessorParameter::Listener, private juce::AsyncUpdater
{
public:
    /** Follows the parameters of state; raises moved (release) on every change of any of them. */
    HostParameters (juce::AudioProcessorValueTreeState& state, std::atomic<bool>& moved);
    ~HostParameters() override;

    /** The host parameter of p. */
    juce::RangedAudioParameter& parameter (Param p) const { return *params[index (p)]; }

    /** The parameter whose processor index (as listeners are told it) is parameterIndex, as a tesk::Param
        index; -1 for none. Allocates nothing and takes no lock. */
    int paramOfIndex (int parameterIndex) const;

    /** The plain value of p: the exact value last set while the parameter still holds it, else the shortest
        decimal the parameter's normalised value stands for. Allocates nothing and takes no lock. */
    double plain (Param p) const;

    /** Sets p to plain value v (clamped to its range) as one gesture, the host told. */
    void setPlain (Param p, double v);

    /** A drag: beginGesture, any number of dragTo (plain values, the host told of each), endGesture. */
    void beginGesture (Param p);
    void dragTo (Param p, double v);
    void endGesture (Param p);

    /** Audio thread: moves p to plain value v (clamped) for the next block, without allocating or
        locking. The parameter's listeners hear of it at the next notifyMoved. */
    void moveFromAudioThread (Param p, double v);

    /** Message thread: tells the parameters' listeners of every move from the audio thread since the last call. */
    void notifyMoved();

    /** Any thread but the audio thread: has notifyMoved run on the message thread soon. */
    void notifyMovedSoon() { triggerAsyncUpdate(); }

    /** Makes the next notifyMoved tell the listeners (and so the host) of every parameter's value as it is then. */
    void announceAll();

    /** Keeps v as p's exact plain value: the caller has just set the parameter from v (a state restore). */
    void keepExact (Param p, double v);

    /** The host parameter's own value that the audio thread plays (see tesk::plainFromHost). */
    std::atomic<float>& hostValue (Param p) { return host[index (p)]; }

private:
    static size_t index (Param p) { return static_cast<size_t> (p); }
    /** The plain value p takes for v: clamped to the range (non-finite gives the minimum), whole for a choice or
        switch. */
    double settable (Param p, double v) const;
    float normalisedOf (Param p, double v) const;
    /** The shortest decimal plain value of p whose normalised float is n; for a choice or switch, its step. */
    double plainOfNormalised (Param p, float n) const;
    float heldAfterSetting (Param p, float n) const;
    /** Sets p to settable value v, kept exact; listeners are told when notify. */
    void store (Param p, double v, bool notify);
    void follow (Param p);

    void parameterValueChanged (int parameterIndex, float) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override { notifyMoved(); }

    std::array<juce::RangedAudioParameter*, numParams> params {};
    std::array<std::atomic<float>, numParams> host {};
    std::array<std::atomic<double>, numParams> exact {};
    /** The normalised value each parameter held when its exact value was set; NaN while none is kept. */
    std::array<std::atomic<float>, numParams> exactAt {};
    std::array<std::atomic<bool>, numParams> unheard {};
    std::atomic<bool>& parametersMoved;

    JUCE_DECLARE_NON_COPYABLE (HostParameters)
};

} // namespace tesk
