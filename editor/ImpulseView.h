#pragma once

// The impulse view: the reverb's impulse response, rendered in the background
// through a private engine and drawn as an energy envelope with early markers.

#include "editor/ImpulseRender.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

class TeskReverbProcessor;

namespace tui
{

/** The pure drawing and dragging rules of the impulse view. */
namespace impulse
{
constexpr double minDragDecay = 0.2;
constexpr double maxDragDecay = 40;

/** Time-axis grid step in seconds for an axis of length seconds. */
double gridStep (double lengthSeconds);

/** Decay after a horizontal drag of dx pixels from startDecay, within [0.2, 40]. */
double dragDecay (double startDecay, int dx);
} // namespace impulse

/** The reverb's impulse response, rendered on a background thread; dragging
    sideways changes "decay". */
class ImpulseView : public juce::Component, public juce::Thread, public juce::Timer
{
public:
    explicit ImpulseView (TeskReverbProcessor& p);
    ~ImpulseView() override;

    /** Hands a changed parameter snapshot to the render thread (message thread, 50 ms). */
    void timerCallback() override;

    /** The render loop: wait, settle for 60 ms, render, publish. */
    void run() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Number of renders published so far (any thread). */
    int publishedRenders() const { return published.load(); }

    /** The time axis of the published render, in seconds. */
    double publishedLength() const;

private:
    void publish (impulse::Render r, const impulse::Snapshot& s);

    TeskReverbProcessor& processor;
    juce::CriticalSection lock;
    impulse::Snapshot pendingParams {};
    impulse::Snapshot renderedParams {};
    std::vector<float> envelope;
    std::vector<float> rawLeft, rawRight;
    double lengthSeconds = 1.0;
    juce::WaitableEvent wake;
    std::atomic<bool> renderRequested { true };
    std::atomic<int> published { 0 };
    double dragStartDecay = 0;
    const juce::Component::SafePointer<ImpulseView> self;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImpulseView)
};

} // namespace tui
