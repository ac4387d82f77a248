#pragma once

// The editor's three views: the impulse response (rendered in the background
// through a private engine), the tone curve of the band decays and cut
// filters, and the peak meters.

#include "engine/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

class TeskReverbProcessor;

namespace tesk
{
struct Engine;
}

namespace tui
{

/** The pure steps of the impulse view: what to render and how to draw it. */
namespace impulse
{
constexpr double renderRate = 48000;
constexpr int renderBlock = 512;
constexpr int envelopeBlock = 96;          // 2 ms at 48000 Hz
constexpr int rawCaptureExtra = 5760;      // 120 ms at 48000 Hz
constexpr double minLength = 0.5;
constexpr double maxLength = 12;
constexpr double minDragDecay = 0.2;
constexpr double maxDragDecay = 40;

using Snapshot = std::array<double, tesk::numParams>;

/** The render snapshot of raw parameter values: "precision" as 32 or 64, the
    four output controls always 0 so they never cause a render. */
Snapshot snapshotOf (const std::array<float, tesk::numParams>& raw);

/** True when every element is equal (a NaN counts as different). */
bool sameSnapshot (const Snapshot& a, const Snapshot& b);

/** Render length in seconds: decay × 1.25 + predelay + 0.2 s, within [0.5, 12]. */
double renderLength (double decay, double predelayMs);

/** Samples of the raw response kept for the early markers: predelay + 120 ms. */
int rawCaptureLength (double predelayMs);

/** Time-axis grid step in seconds for an axis of length seconds. */
double gridStep (double lengthSeconds);

/** Decay after a horizontal drag of dx pixels from startDecay, within [0.2, 40]. */
double dragDecay (double startDecay, int dx);

/** Gives a fresh engine the snapshot the way the processor gives its engine
    parameters, forces wet-only output at unity gain and prepares it at 48 kHz. */
void configureEngine (tesk::Engine& engine, const Snapshot& s);

/** One rendered impulse response. */
struct Render
{
    std::vector<float> envelope;   // dB relative to the loudest 2 ms block
    std::vector<float> rawLeft, rawRight;
    double lengthSeconds = 1.0;
};

/** Renders the response of the snapshot through a private engine; nothing
    when shouldStop() turns true before a block. */
std::optional<Render> render (const Snapshot& s, const std::function<bool()>& shouldStop);
} // namespace impulse

/** The reverb's impulse response, rendered on a background thread; dragging
    sideways changes "decay". */
class ImpulseView : public juce::Component,
                    public juce::Thread,
                    public juce::Timer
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
    juce::RangedAudioParameter* decayParameter() const;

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
    float dragStartDecay = 0;
    const juce::Component::SafePointer<ImpulseView> self;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImpulseView)
};

/** The pure geometry of the tone view. */
namespace tone
{
/** The eight values the view draws, plain. */
struct Values
{
    double decay = 1.8, ratioLo = 1, ratioMid = 1, ratioHi = 1;
    double xoverLo = 800, xoverHi = 4000, loCut = 20, hiCut = 12000;
};

/** The plot inside a view of w × h pixels. */
struct Geometry
{
    float pw = 0, ph = 0;

    /** The geometry of a view of w × h pixels. */
    static Geometry of (float w, float h);
    /** Top edge of the plot. */
    static constexpr float top = 12;
    /** Bottom edge of the plot. */
    float bottom() const { return top + ph; }
    /** x of frequency f on the 20 Hz to 20 kHz axis. */
    float xOf (double f) const;
    /** Frequency under x, 20 Hz to the left of the plot, at most 20 kHz. */
    double frequencyAt (float x) const;
    /** y of the filter curve for a response of db. */
    float curveY (double db) const;
};

/** Seconds at the top of the plot: max(1, ratios) × decay × 1.3, at least 0.5. */
double timeScale (const Values& v);

/** The cheap change detector over the eight drawn values. */
float hash (const Values& v);

/** The parameter under x: a crossover within 7 px (low first), else the band. */
tesk::Param hit (const Geometry& g, const Values& v, float x);

/** The band ratio for a drag to y with the scale frozen at the drag's start. */
double ratioAt (const Geometry& g, const Values& v, float y, double frozenScale);

/** The crossover value for a drag to x, never past the other crossover. */
double crossoverAt (const Geometry& g, const Values& v, tesk::Param target, float x);

/** Response of the lo-cut and hi-cut shapes at f, dB; a filter at its range end is left out. */
double filterResponseDb (double f, double loCut, double hiCut);

/** Height of a band's decay label, its least distance from the view's top, and how far
    it keeps from the middle of the filter curve's 2 px stroke. */
constexpr float labelHeight = 16, labelMargin = 2, curveClearance = 1.5f;

/** The lowest and highest y of the filter curve between x = left and x = right, widened by its clearance. */
std::pair<float, float> curveSpan (const Geometry& g, const Values& v, float left, float right);

/** Top of the decay label of a band whose bar tops out at barTop, the text centred at centreX and
    halfWidth wide each side: above the bar where it fits, never across the filter curve and never
    outside the plot. */
float labelTop (const Geometry& g, const Values& v, float centreX, float halfWidth, float barTop);
} // namespace tone

/** Band decays, crossovers and cut filters over a 20 Hz to 20 kHz axis, with
    draggable bars and crossover handles. */
class ToneView : public juce::Component,
                 public juce::Timer
{
public:
    explicit ToneView (juce::AudioProcessorValueTreeState& state);

    /** Repaints when one of the drawn values changed (message thread, 33 ms). */
    void timerCallback() override;

    /** Hash of the eight drawn values. */
    float hash() const;

    /** Sets parameter p to a plain value, clamped to its range, through the host. */
    void set (tesk::Param p, double value);

    /** The parameter a press at pt would drag. */
    tesk::Param hit (juce::Point<float> pt) const;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    static constexpr int noTarget = tesk::numParams;

    tone::Values values() const;
    tone::Geometry geometry() const;
    juce::RangedAudioParameter* parameter (int p) const;

    juce::AudioProcessorValueTreeState& apvts;
    float lastHash = 0;
    int dragTarget = noTarget;
    double frozenScale = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneView)
};

/** The pure ballistics and scale of the level meter. */
namespace meter
{
constexpr float releasePerTick = 0.85f;

/** The level after one tick: instant attack to peak, else release by 0.85. */
float nextLevel (float level, float peak);

/** Filled fraction of the bar: -60 dBFS at the bottom, +6 dBFS at the top. */
float fillFraction (float level);

/** Colour of the bar's top: red from 0 dBFS up, else ember. */
juce::Colour topColour (float level);
} // namespace meter

/** A two-bar peak meter with a caption, fed by the processor's peak pair. */
class Meter : public juce::Component,
              public juce::Timer
{
public:
    Meter (std::atomic<float>* peaks, const juce::String& caption);

    /** Takes and resets both peaks and applies the release (message thread, 33 ms). */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;

    /** Displayed linear level of channel 0 (left) or 1 (right). */
    float level (int channel) const { return channel == 0 ? levelLeft : levelRight; }

private:
    std::atomic<float>* source;
    float levelLeft = 0, levelRight = 0;
    juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

} // namespace tui
