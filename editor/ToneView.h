#pragma once

// The tone view: the band decays, crossovers and cut filters over a 20 Hz to
// 20 kHz axis, each of them draggable.

#include "engine/Params.h"
#include "plugin/HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace tui
{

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

/** A cheap fingerprint of the eight drawn values: it changes when one of them does. */
float fingerprint (const Values& v);

/** The parameter under x: a crossover within 7 px (low first), else the band. */
tesk::Param hit (const Geometry& g, const Values& v, float x);

/** The band ratio for a drag to y with the scale frozen at the drag's start. */
double ratioAt (const Geometry& g, const Values& v, float y, double frozenScale);

/** The y of the top of a band's bar at ratio, with the scale frozen at a drag's start (ratioAt's inverse). */
float barTop (const Geometry& g, const Values& v, double ratio, double frozenScale);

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
class ToneView : public juce::Component, public juce::Timer
{
public:
    explicit ToneView (tesk::HostParameters& parameters);

    /** Repaints when one of the drawn values changed (message thread, 33 ms). */
    void timerCallback() override;

    /** The fingerprint of the eight drawn values. */
    float fingerprint() const;

    /** Sets parameter p to a plain value, clamped to its range, through the host. */
    void set (tesk::Param p, double value);

    /** The parameter a press at pt would drag. */
    tesk::Param hit (juce::Point<float> pt) const;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    /** Returns the band or crossover under the mouse to its default, as the knobs do. */
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** The band or crossover last clicked (highlighted), tesk::numParams for none. */
    int selection() const { return selected; }

private:
    static constexpr int noTarget = tesk::numParams;

    tone::Values values() const;
    tone::Geometry geometry() const;

    tesk::HostParameters& parameters;
    float lastFingerprint = 0;
    int dragTarget = noTarget;
    int selected = noTarget;
    double startValue = 0; // the dragged parameter's value at the press
    void resetToDefault (tesk::Param p);
    double frozenScale = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneView)
};

} // namespace tui
