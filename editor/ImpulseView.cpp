/*
 * Keeps a picture of the impulse response in step with the parameters without blocking the message
 * thread. A timer compares the current values with the last snapshot and hands a changed one to a
 * low-priority thread, which waits for the values to settle, renders and publishes; paint() then
 * draws a copy of what was published. The lock guards the pending snapshot and the published
 * result, while an atomic flag and an event carry the request. Dragging only changes the
 * parameter, and the new curve comes back through the timer.
 */
#include "editor/ImpulseView.h"

#include "editor/TeskLookAndFeel.h"
#include "editor/ViewDrawing.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace tui
{

using tesk::Param;

//==============================================================================
namespace impulse
{

double gridStep (double lengthSeconds)
{
    // The tests are strict and run from long to short, which keeps the lines few: 2.72 s takes a
    // 0.5 s step and gets five lines, 51.2 s takes 10 s and also gets five.
    if (lengthSeconds > 30)
        return 10;
    if (lengthSeconds > 16)
        return 5;
    if (lengthSeconds > 8)
        return 2;
    if (lengthSeconds > 4)
        return 1;
    if (lengthSeconds > 1.6)
        return 0.5;
    return 0.1;
}

double dragDecay (double startDecay, int dx)
{
    // Exponential, so equal distances multiply the decay by equal factors: 100 px to the right is
    // e^0.6, about 1.82, which turns 2 s into 3.64 s, and about 115 px doubles it.
    const auto d = std::exp (0.006 * dx) * startDecay;
    return d < minDragDecay ? minDragDecay : std::min (d, maxDragDecay);
}

} // namespace impulse

//==============================================================================
ImpulseView::ImpulseView (TeskReverbProcessor& p) : juce::Thread ("TeskReverb IR"), processor (p), self (this)
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    // Started in the body, when all members the thread uses have been constructed.
    startThread (juce::Thread::Priority::low);
    startTimer (50);
}

ImpulseView::~ImpulseView()
{
    // The order matters: no new requests first, then the exit flag, then the signal, so that a
    // thread woken from its wait finds the flag set. The thread must have ended before the members
    // go; a render in progress notices the flag at its next block.
    stopTimer();
    signalThreadShouldExit();
    wake.signal();
    stopThread (3000);
}

void ImpulseView::timerCallback()
{
    std::array<float, tesk::numParams> raw {};
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = processor.hostParameters.hostValue (static_cast<tesk::Param> (i)).load();
    const auto s = impulse::snapshotOf (raw);

    {
        const juce::ScopedLock sl (lock);
        if (impulse::sameSnapshot (s, pendingParams))
            return;
        pendingParams = s;
    }
    // Set after the snapshot is stored and before the signal, so a thread that sees the flag also
    // finds at least this snapshot.
    renderRequested = true;
    wake.signal();
}

void ImpulseView::run()
{
    while (! threadShouldExit())
    {
        wake.wait (500);
        if (threadShouldExit())
            return;
        // Clearing the flag before the snapshot is read means a change arriving later sets it
        // again and gets a render of its own. A wait that merely timed out ends here.
        if (! renderRequested.exchange (false))
            continue;

        wait (60); // settle: render only once the parameters have been still
        if (threadShouldExit())
            return;
        // The 60 ms wait is longer than the timer's 50 ms period, so while a control is still
        // moving a new request normally shows up here. The signal makes the next wait return at
        // once and the settling starts over.
        if (renderRequested.load())
        {
            wake.signal();
            continue;
        }

        impulse::Snapshot s;
        {
            const juce::ScopedLock sl (lock);
            s = pendingParams;
        }

        // A render stopped by the destructor returns nothing and is not published. A parameter
        // change does not stop it: the finished curve is shown and the next pass renders the newer
        // values.
        if (auto r = impulse::render (s, [this] { return threadShouldExit(); }))
            publish (std::move (*r), s);
    }
}

void ImpulseView::publish (impulse::Render r, const impulse::Snapshot& s)
{
    {
        const juce::ScopedLock sl (lock);
        envelope = std::move (r.envelope);
        rawLeft = std::move (r.rawLeft);
        rawRight = std::move (r.rawRight);
        lengthSeconds = r.lengthSeconds;
        // Kept with the curve so that the decay readout belongs to the response on screen, not to
        // values still waiting to be rendered.
        renderedParams = s;
    }
    ++published;

    // Runs on the render thread, which must not touch the component. The safe pointer is only
    // copied here and is tested on the message thread, so a view deleted in the meantime is
    // skipped.
    juce::MessageManager::callAsync ([view = self] {
        if (auto* v = view.getComponent())
            v->repaint();
    });
}

double ImpulseView::publishedLength() const
{
    const juce::ScopedLock sl (lock);
    return lengthSeconds;
}

namespace
{
/** The impulse view's plot: x from 14 to 14 + pw, y from 14 to 14 + ph, over a time axis of length seconds. */
struct ImpulsePlot
{
    float pw, ph;
    double length;
    // The decay readout and the hint sit in a strip above the plot, so that no curve runs under them.
    static constexpr float left = 14, top = 68;

    float bottom() const { return top + ph; }
    // Times past the end of the axis land on its right edge. Below, 0 dB is the top and -66 dB or
    // less the bottom: with ph at 154, -33 dB gives 68 + 77 = 145.
    float xAt (double seconds) const { return (float) clamp01 (seconds / length) * pw + left; }
    float yAt (float db) const { return clamp01 (db / -66.0f) * ph + top; }
};

void drawTimeGrid (juce::Graphics& g, const ImpulsePlot& plot)
{
    g.setFont (LookAndFeel::font (LookAndFeel::smallestText, 400));
    const auto step = impulse::gridStep (plot.length);
    if (plot.length <= step)
        return;

    const int labelTop = (int) plot.bottom() + 1;
    for (double t = step; t < plot.length; t += step)
    {
        const auto x = (int) (std::min (t / plot.length, 1.0) * plot.pw + ImpulsePlot::left);
        if (plot.ph > 0)
            drawGridLine (g, x, ImpulsePlot::top, plot.bottom());
        g.setColour (Colours::dust);
        const auto text = (step < 1 ? juce::String (t, 1) : juce::String (juce::roundToInt (t))) + " s";
        g.drawText (text, juce::Rectangle<int> (x - 22, labelTop, 44, 14), juce::Justification::centred);
    }
}

void drawEnvelope (juce::Graphics& g, const ImpulsePlot& plot, const std::vector<float>& envelope)
{
    juce::Path curve;
    // Starts and ends on the base line so that the closed path can be filled. The 0.002 s per
    // point is one envelope block, 96 samples at 48 kHz.
    curve.startNewSubPath (ImpulsePlot::left, plot.bottom());
    for (size_t i = 0; i < envelope.size(); ++i)
        curve.lineTo (plot.xAt ((double) i * 0.002), plot.yAt (envelope[i]));
    curve.lineTo (plot.xAt ((double) envelope.size() * 0.002), plot.bottom());
    curve.closeSubPath();

    g.setGradientFill (juce::ColourGradient (Colours::flare.withAlpha ((juce::uint8) 0x8c), ImpulsePlot::left,
                                             ImpulsePlot::top, Colours::flareDeep.withAlpha ((juce::uint8) 0x0f),
                                             ImpulsePlot::left, plot.bottom(), false));
    g.fillPath (curve);
    g.setColour (Colours::flare);
    g.strokePath (curve, juce::PathStrokeType (1.3f));
}

float peakOf (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to, float floor)
{
    // Reads both channels over [from, to), so each must hold at least that many samples; the floor
    // is returned when nothing is louder.
    for (size_t i = from; i < to; ++i)
        floor = std::max ({ floor, std::abs (a[i]), std::abs (b[i]) });
    return floor;
}

/** One line per loud 1 ms block of the raw response: the strong early part. */
void drawEarlyMarkers (juce::Graphics& g, const ImpulsePlot& plot, const std::vector<float>& rawL,
                       const std::vector<float>& rawR)
{
    constexpr size_t markerBlock = 48;
    const auto n = std::min (rawL.size(), rawR.size());
    if (n < markerBlock)
        return;

    // The floor of 1e-9 keeps a silent response from dividing by zero below.
    const auto peak = peakOf (rawL, rawR, 0, n, 1e-9f);
    g.setColour (Colours::ember);
    for (size_t b = 0; b + markerBlock <= n; b += markerBlock)
    {
        const auto level = 20.0f * std::log10 (peakOf (rawL, rawR, b, b + markerBlock, 0.0f) / peak + 1e-9f);
        // A block at a tenth of the peak is at -20 dB and is drawn at -22 dB, two thirds of the
        // plot's height. Blocks 30 dB or more below the peak get no line.
        if (level > -30.0f)
        {
            const auto x = plot.xAt ((double) b / impulse::renderRate);
            g.drawLine (x, plot.bottom(), x, plot.yAt (level * 1.1f), 1.2f);
        }
    }
}

/** Draws text right-aligned in area on a backing of the view's own colour,
    so that an envelope running underneath does not cross it. */
void drawBackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                     juce::Colour colour)
{
    if (area.isEmpty())
        return;
    const auto textWidth = std::min (font.getStringWidthFloat (text), area.getWidth());
    const auto lineHeight = std::min (font.getHeight(), area.getHeight());
    g.setColour (Colours::well.withAlpha ((juce::uint8) 0xd9));
    g.fillRoundedRectangle (area.getRight() - textWidth - 6, area.getY() - 1, textWidth + 10, lineHeight + 2, 5.0f);
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, area, juce::Justification::topRight);
}

void drawDecayReadout (juce::Graphics& g, const ImpulsePlot& plot, double decay)
{
    const auto textWidth = std::max (plot.pw - 12.0f, 0.0f);
    drawBackedText (g, decayText (decay), { 20, 16, textWidth, 28 }, LookAndFeel::font (22.0f, 600), Colours::ink);
    drawBackedText (g, "impulse response  -  drag to change decay", { 20, 46, textWidth, 16 },
                    LookAndFeel::font (LookAndFeel::smallestText, 400), Colours::dust);
}
} // namespace

void ImpulseView::paint (juce::Graphics& g)
{
    fillPanel (g, *this);

    std::vector<float> env, rawL, rawR;
    double decay = 0, length = 1;
    {
        // Copied under the lock and drawn outside it, so that slow drawing does not hold up
        // publish().
        const juce::ScopedLock sl (lock);
        env = envelope;
        rawL = rawLeft;
        rawR = rawRight;
        decay = renderedParams[Param::decay];
        length = lengthSeconds;
    }

    const ImpulsePlot plot { std::max ((float) getWidth() - 28.0f, 0.0f),
                             std::max ((float) getHeight() - ImpulsePlot::top - 28.0f, 0.0f), length };
    drawTimeGrid (g, plot);
    if (! env.empty())
    {
        drawEnvelope (g, plot, env);
        drawEarlyMarkers (g, plot, rawL, rawR);
    }
    drawDecayReadout (g, plot, decay);
}

void ImpulseView::mouseDown (const juce::MouseEvent&)
{
    auto& parameters = processor.hostParameters;
    // Each drag step is worked out from this value and the whole distance moved, so coming back to
    // the start point restores the decay. The gesture opened here is closed in mouseUp().
    dragStartDecay = parameters.plain (Param::decay);
    parameters.beginGesture (Param::decay);
}

void ImpulseView::mouseDrag (const juce::MouseEvent& e)
{
    processor.hostParameters.dragTo (Param::decay, impulse::dragDecay (dragStartDecay, e.getDistanceFromDragStartX()));
}

void ImpulseView::mouseUp (const juce::MouseEvent&) { processor.hostParameters.endGesture (Param::decay); }

} // namespace tui
