/*
 * Shows three decay bars split by two crossover lines, with the filter curve on top, and lets the
 * mouse drag bars and lines. The functions in the tone namespace do the arithmetic on plain values
 * and hold no state: they turn frequencies, levels and ratios into pixels and back. The view reads
 * a snapshot of the parameters whenever it paints or handles the mouse, and writes changes
 * straight back to them. A timer compares a fingerprint of that snapshot and repaints when it
 * differs, so changes from elsewhere show up as well.
 */
#include "editor/ToneView.h"

#include "editor/TeskLookAndFeel.h"
#include "editor/ViewDrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tui
{

using tesk::Param;

namespace
{
// The natural log of 20000 / 20, the span of the frequency axis.
constexpr double lnThousand = 6.907755278982137;
} // namespace

//==============================================================================
namespace tone
{

// Takes 10 px off either side, and 38 px in all off the height. A view of 400 x 200 leaves a plot
// of 380 x 162; a tiny view gives 0, not a negative size.
Geometry Geometry::of (float w, float h)
{
    return { std::max (w - 20.0f, 0.0f), std::max (std::max (h - 24.0f, 0.0f) - 14.0f, 0.0f) };
}

// Logarithmic, so each decade takes a third of the width: with pw = 300, 20 Hz is at 10, 200 Hz at
// 110 and 20 kHz at 310. The result is not clamped, and f must be above 0.
float Geometry::xOf (double f) const { return (float) (std::log (f / 20.0) / lnThousand) * pw + 10.0f; }

// The inverse of xOf(), but held to 20 Hz to 20 kHz when x lies outside the plot. A plot without
// width gives 20 Hz.
double Geometry::frequencyAt (float x) const
{
    const auto frac = pw > 0 ? (x - 10.0f) / pw : 0.0f;
    return frac < 0 ? 20.0 : 20.0 * std::pow (1000.0, std::min (frac, 1.0f));
}

// +6 dB is the top edge and -36 dB the bottom, so 0 dB lies a seventh of the way down.
float Geometry::curveY (double db) const { return (float) clamp01 ((6.0 - db) / 42.0) * ph + top; }

std::pair<float, float> curveSpan (const Geometry& g, const Values& v, float left, float right)
{
    auto lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    // Steps of 2 px, with one step past the end pulled back to right, so that the right edge is
    // sampled too: from 0 to 5 it takes 0, 2, 4 and 5.
    for (float x = left; x <= right + 1.0f; x += 2.0f)
    {
        const auto y = g.curveY (filterResponseDb (g.frequencyAt (std::min (x, right)), v.loCut, v.hiCut));
        lo = std::min (lo, y);
        hi = std::max (hi, y);
    }
    return { lo - curveClearance, hi + curveClearance };
}

float labelTop (const Geometry& g, const Values& v, float centreX, float halfWidth, float barTop)
{
    // Plain variables, not a structured binding: C++17 (clang) does not let a lambda capture one.
    const auto span = curveSpan (g, v, centreX - halfWidth, centreX + halfWidth);
    const float curveTop = span.first, curveBottom = span.second;
    // y grows downwards, so highest is the smaller number.
    const auto highest = labelMargin, lowest = g.bottom() - labelHeight;
    const auto fits = [&] (float y) {
        return y >= highest && y <= lowest && (y + labelHeight <= curveTop || y >= curveBottom);
    };

    // Above the bar as usual; else just under its cap; else clear of the curve, below or above it.
    for (const auto y : { barTop - labelHeight - 2, barTop + 4, curveBottom + 1, curveTop - labelHeight - 1 })
        if (fits (y))
            return y;
    // No place is free, so the label may cross the curve but stays in the plot. The inner max
    // keeps the upper limit from falling below the lower one in a very low view, which std::clamp
    // does not allow.
    return std::clamp (barTop + 4, highest, std::max (lowest, highest));
}

double timeScale (const Values& v)
{
    // Leaves headroom above the longest band: a decay of 2 with ratios 1, 1 and 0.5 gives 2.6, and
    // the tallest bar fills about 77 %. The 1.0 in the list keeps the scale from shrinking when
    // all ratios are below 1.
    return std::max (std::max ({ 1.0, v.ratioLo, v.ratioMid, v.ratioHi }) * v.decay * 1.3, 0.5);
}

float fingerprint (const Values& v)
{
    // Each value ends up multiplied by a different power of 1.31, so two values trading places
    // also alter the sum.
    float h = 0;
    for (double x : { v.decay, v.ratioLo, v.ratioMid, v.ratioHi, v.xoverLo, v.xoverHi, v.loCut })
        h = (h + (float) x) * 1.31f;
    return h + (float) v.hiCut;
}

Param hit (const Geometry& g, const Values& v, float x)
{
    const auto xLo = g.xOf (v.xoverLo), xHi = g.xOf (v.xoverHi);
    // The lines are tested before the bars, and the lower one first: where both lie at the same x,
    // the press takes xoverLo. With xLo at 110, x = 104 takes the line and x = 103 the low band.
    if (std::abs (x - xLo) < 7)
        return Param::xoverLo;
    if (std::abs (x - xHi) < 7)
        return Param::xoverHi;
    if (x < xLo)
        return Param::ratioLo;
    if (x < xHi)
        return Param::ratioMid;
    return Param::ratioHi;
}

// The inverse of barTop() within the plot. With a decay of 2 and a scale of 2.6, half the plot's
// height is a ratio of 0.65. Both use the same floor of 0.2 for the decay, which also avoids a
// division by zero.
double ratioAt (const Geometry& g, const Values& v, float y, double frozenScale)
{
    const auto frac = g.ph > 0 ? (g.bottom() - y) / g.ph : 0.0f;
    return clamp01 ((double) frac) * frozenScale / std::max (v.decay, 0.2);
}

float barTop (const Geometry& g, const Values& v, double ratio, double frozenScale)
{
    const auto frac = frozenScale > 0 ? ratio * std::max (v.decay, 0.2) / frozenScale : 0.0;
    return g.bottom() - (float) clamp01 (frac) * g.ph;
}

double crossoverAt (const Geometry& g, const Values& v, Param target, float x)
{
    const auto f = g.frequencyAt (x);
    // The lines may meet but not cross: with xoverHi at 2000, dragging the lower one to 3000 stops
    // at 2000.
    return target == Param::xoverLo ? std::min (f, v.xoverHi) : std::max (f, v.xoverLo);
}

// Each cut is 3 dB down at its own frequency and falls towards 12 dB per octave beyond it: an
// octave below loCut it is about -12.3 dB. A loCut under 21 or a hiCut above 19999 counts as off
// and adds nothing.
double filterResponseDb (double f, double loCut, double hiCut)
{
    double db = 0;
    if (loCut >= 21)
        db -= 10.0 * std::log10 (std::pow (loCut / f, 4.0) + 1.0);
    if (hiCut <= 19999)
        db -= 10.0 * std::log10 (std::pow (f / hiCut, 4.0) + 1.0);
    return db;
}

} // namespace tone

//==============================================================================
ToneView::ToneView (tesk::HostParameters& hostParameters) : parameters (hostParameters) { startTimer (33); }

tone::Values ToneView::values() const
{
    const auto raw = [this] (Param p) { return parameters.plain (p); };
    // Filled by position, so this order has to match the order of the fields in tone::Values.
    return { raw (Param::decay),   raw (Param::ratioLo), raw (Param::ratioMid), raw (Param::ratioHi),
             raw (Param::xoverLo), raw (Param::xoverHi), raw (Param::loCut),    raw (Param::hiCut) };
}

tone::Geometry ToneView::geometry() const { return tone::Geometry::of ((float) getWidth(), (float) getHeight()); }

float ToneView::fingerprint() const { return tone::fingerprint (values()); }

void ToneView::timerCallback()
{
    const auto h = fingerprint();
    if (! (h == lastFingerprint))
    {
        lastFingerprint = h;
        repaint();
    }
}

void ToneView::set (Param p, double value)
{
    parameters.dragTo (static_cast<Param> (std::clamp ((int) p, 0, tesk::numParams - 1)), value);
}

Param ToneView::hit (juce::Point<float> pt) const { return tone::hit (geometry(), values(), pt.x); }

void ToneView::mouseMove (const juce::MouseEvent& e)
{
    const auto target = hit (e.position);
    setMouseCursor (target == Param::xoverLo || target == Param::xoverHi ? juce::MouseCursor::LeftRightResizeCursor
                                                                         : juce::MouseCursor::UpDownResizeCursor);
}

void ToneView::mouseDown (const juce::MouseEvent& e)
{
    dragTarget = hit (e.position);
    selected = dragTarget;
    // The scale depends on the ratio being dragged. Held from the press on, it keeps the bar under
    // the mouse; a live scale would resize the plot during the drag.
    frozenScale = tone::timeScale (values());
    startValue = parameters.plain (static_cast<Param> (dragTarget));
    if (e.mods.isAltDown() && dragTarget != noTarget)
    {
        // Clearing the target after the reset means no gesture begins here, and the drag and
        // release that follow do nothing.
        resetToDefault (static_cast<Param> (dragTarget));
        dragTarget = noTarget;
    }
    // Nothing changes until the mouse moves: a click only selects.
    if (dragTarget != noTarget)
        parameters.beginGesture (static_cast<Param> (dragTarget));
    repaint();
}

void ToneView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragTarget == noTarget || ! e.mouseWasDraggedSinceMouseDown())
        return;
    const auto target = static_cast<Param> (dragTarget);
    const auto g = geometry();
    const auto v = values();
    // The bar or line moves with the mouse from where it stood, wherever on it the press was.
    const auto moved = e.position - e.mouseDownPosition;
    if (target == Param::xoverLo || target == Param::xoverHi)
        set (target, tone::crossoverAt (g, v, target, g.xOf (startValue) + moved.x));
    else
        set (target, tone::ratioAt (g, v, tone::barTop (g, v, startValue, frozenScale) + moved.y, frozenScale));
}

void ToneView::mouseUp (const juce::MouseEvent&)
{
    // Closes the gesture that mouseDown() began; the target must be cleared only after this.
    if (dragTarget != noTarget)
        parameters.endGesture (static_cast<Param> (dragTarget));
    dragTarget = noTarget;
    // The plot returns to the live scale here, which the timer would not notice, as no value
    // changes.
    repaint();
}

void ToneView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto target = hit (e.position);
    if (target != static_cast<Param> (noTarget))
        resetToDefault (target);
}

void ToneView::resetToDefault (Param p) { parameters.setPlain (p, tesk::paramInfo (p).def); }

namespace
{
void drawFrequencyGrid (juce::Graphics& g, const tone::Geometry& geo)
{
    g.setFont (LookAndFeel::font (LookAndFeel::smallestText, 400));
    for (int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const auto x = (int) geo.xOf (f);
        if (geo.ph > 0)
            drawGridLine (g, x, tone::Geometry::top, geo.bottom());
        g.setColour (Colours::dust);
        // From 1000 up the label is in thousands: 2000 becomes 2k.
        const auto text = f < 1000 ? juce::String (f) : juce::String (f / 1000) + "k";
        g.drawText (text, juce::Rectangle<int> (x - 16, (int) geo.bottom() + 1, 32, 14), juce::Justification::centred);
    }
}

void drawBandBar (juce::Graphics& g, const tone::Geometry& geo, const tone::Values& v, float left, float right,
                  double bandDecay, double scale, bool dragged)
{
    const auto bottom = geo.bottom();
    const auto barTop = bottom - (float) clamp01 (bandDecay / scale) * geo.ph;
    const auto x = left + 1.5f;
    // Crossovers that meet leave a band no width, and the floor keeps it from turning negative.
    const auto bw = std::max (right - left - 3.0f, 0.0f);
    const auto bh = std::max (bottom - barTop, 0.0f);

    g.setGradientFill (juce::ColourGradient (Colours::ember.withAlpha ((juce::uint8) (dragged ? 0x8c : 0x59)), 0,
                                             barTop, Colours::ember.withAlpha ((juce::uint8) 0x0a), 0, bottom, false));
    g.fillRoundedRectangle (x, barTop, bw, bh, 4.0f);
    g.setColour (Colours::ember);
    g.fillRoundedRectangle (x, barTop, bw, 2.5f, 1.2f);
    if (bw > 50)
    {
        const auto font = LookAndFeel::font (12.0f, 600);
        const auto text = decayText (bandDecay);
        // Half the text's width plus 3 px, so that only the stretch of curve behind the label
        // counts in labelTop().
        const auto halfWidth = font.getStringWidthFloat (text) / 2 + 3;
        const auto y = tone::labelTop (geo, v, x + bw / 2, halfWidth, barTop);
        g.setColour (Colours::ink);
        g.setFont (font);
        g.drawText (text, juce::Rectangle<float> (x, y, bw, tone::labelHeight), juce::Justification::centred);
    }
}

void drawCrossoverHandle (juce::Graphics& g, const tone::Geometry& geo, float x)
{
    g.setColour (Colours::dust);
    g.drawLine (x, tone::Geometry::top, x, geo.bottom(), 1.0f);
    // The dot stands on the plot's floor, clear of the frequency labels underneath.
    g.setColour (Colours::ink);
    g.fillEllipse (x - 4.5f, geo.bottom() - 9.5f, 9.0f, 9.0f);
}

void drawFilterCurve (juce::Graphics& g, const tone::Geometry& geo, const tone::Values& v)
{
    juce::Path curve;
    curve.startNewSubPath (10.0f, geo.curveY (tone::filterResponseDb (20.0, v.loCut, v.hiCut)));
    for (int i = 2; i <= (int) geo.pw; i += 2)
    {
        // The same mapping as frequencyAt(), with i counted from the plot's left edge.
        const auto f = 20.0 * std::pow (1000.0, std::min ((double) i / geo.pw, 1.0));
        curve.lineTo ((float) i + 10.0f, geo.curveY (tone::filterResponseDb (f, v.loCut, v.hiCut)));
    }
    g.setColour (Colours::flare);
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}
} // namespace

void ToneView::paint (juce::Graphics& g)
{
    fillPanel (g, *this);

    const auto geo = geometry();
    const auto v = values();
    const auto scale = dragTarget != noTarget ? frozenScale : tone::timeScale (v);
    drawFrequencyGrid (g, geo);

    const auto xLo = geo.xOf (v.xoverLo), xHi = geo.xOf (v.xoverHi);
    const float edges[] = { 10.0f, xLo, xHi, 10.0f + geo.pw };
    const double ratios[] = { v.ratioLo, v.ratioMid, v.ratioHi };
    // The comparison with ratioLo + k needs the three ratio parameters to be consecutive in Param,
    // in the order of ratios[].
    for (int k = 0; k < 3; ++k)
        drawBandBar (g, geo, v, edges[k], edges[k + 1], ratios[k] * v.decay, scale, selected == Param::ratioLo + k);

    drawCrossoverHandle (g, geo, xLo);
    drawCrossoverHandle (g, geo, xHi);
    // Drawn last, so that the curve stays visible over bars and handles.
    drawFilterCurve (g, geo, v);
}

} // namespace tui
