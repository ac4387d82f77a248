/*
 * Implements three live views: an impulse response, a tone plot and a pair of level bars. The
 * impulse view polls the parameters on a timer and hands changed snapshots to a low-priority
 * thread, which plays an impulse through an engine of its own and publishes the result under a
 * lock for paint to copy. The tone view keeps no copy of the parameters: painting and mouse
 * handling read them afresh, edits go out through the host, and a timer notices the change and
 * repaints. Pure functions for geometry, scaling and rendering sit apart from the components that
 * call them. Value changes made by a drag are bracketed by a begin and an end gesture.
 */
#include "editor/Views.h"

#include "editor/TeskLookAndFeel.h"
#include "engine/Engine.h"
#include "plugin/HostValue.h"
#include "plugin/ParameterText.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace tui
{

using tesk::Param;

namespace
{
template <typename T>
T clamp01 (T x) { return std::clamp (x, T (0), T (1)); }

/** A decay time as the views show it: "1.80 s", "12.5 s". */
juce::String decayText (double seconds) { return tx::format (Param::decay, seconds); }

void fillPanel (juce::Graphics& g, juce::Component& c)
{
    g.setColour (C::well);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) c.getWidth(), (float) c.getHeight(), 12.0f);
    g.setColour (C::line);
    g.drawRoundedRectangle (c.getLocalBounds().toFloat().reduced (0.5f), 12.0f, 1.0f);
}

// The natural log of 20 kHz / 20 Hz, the span of the tone view's logarithmic axis.
constexpr double lnThousand = 6.907755278982137;
} // namespace

//==============================================================================
namespace impulse
{

// Turns host values into plain ones up to and including precision. Entries after it keep their
// zero, so moving an output control leaves the snapshot equal and starts no render.
Snapshot snapshotOf (const std::array<float, tesk::numParams>& raw)
{
    Snapshot s {};
    for (int i = 0; i <= Param::precision; ++i)
        s[(size_t) i] = tesk::plainFromHost (static_cast<Param> (i), (double) raw[(size_t) i]);
    return s; // the output controls stay 0
}

// Compares exactly. NaN equals nothing, itself included, so a snapshot that holds one counts as
// changed.
bool sameSnapshot (const Snapshot& a, const Snapshot& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (! (a[i] == b[i]))
            return false;
    return true;
}

// Leaves room for the tail to fade: a decay of 1.8 s with 20 ms predelay gives 2.25 + 0.02 + 0.2 =
// 2.47 s, before clamping. A NaN or infinite sum falls back to the minimum length.
double renderLength (double decay, double predelayMs)
{
    const auto length = decay * 1.25 + predelayMs / 1000.0 + 0.2;
    return std::isfinite (length) ? std::clamp (length, minLength, maxLength) : minLength;
}

// The predelay is added to the captured length so that a late first reflection still falls inside
// it. A non-finite predelay counts as 0 and a long one is capped at one second.
int rawCaptureLength (double predelayMs)
{
    const auto predelay = std::isfinite (predelayMs) ? std::clamp (predelayMs, 0.0, 1000.0) : 0.0;
    return (int) (predelay / 1000.0 * renderRate) + rawCaptureExtra;
}

// Widens the spacing as the axis grows, to keep labels apart. The limits are exclusive: 2.47 s
// gets a line every 0.5 s, while exactly 1.6 s still gets 0.1 s.
double gridStep (double lengthSeconds)
{
    if (lengthSeconds > 8) return 2;
    if (lengthSeconds > 4) return 1;
    if (lengthSeconds > 1.6) return 0.5;
    return 0.1;
}

// Exponential, so equal distances multiply the decay by equal factors wherever the drag starts:
// 100 px to the right turns 1.8 s into about 3.28 s, 100 px to the left into about 0.99 s.
double dragDecay (double startDecay, int dx)
{
    const auto d = std::exp (0.006 * dx) * startDecay;
    return d < minDragDecay ? minDragDecay : std::min (d, maxDragDecay);
}

void configureEngine (tesk::Engine& engine, const Snapshot& s)
{
    for (int i = 0; i <= Param::precision; ++i)
        engine.setParameter (static_cast<Param> (i), s[(size_t) i]);
    // Set after the loop so that they override the snapshot: the picture shows the wet signal at 0
    // dB even while the user has it turned down or off.
    engine.setParameter (Param::wetDb, 0);
    engine.setParameter (Param::wetOn, 1);
    engine.prepare (renderRate, renderBlock);
}

namespace
{
/** Accumulates the energy of 2 ms blocks into the envelope. */
struct EnvelopeBuilder
{
    std::vector<float>& out;
    double sum = 0;
    int frames = 0;

    void add (float l, float r)
    {
        sum += (double) l * l + (double) r * r;
        if (++frames == envelopeBlock)
        {
            // Both channels' energy goes into one mean, so two channels at a constant 1.0 read
            // about +3 dB. The 1e-20 keeps the logarithm finite and puts digital silence at -200
            // dB. A block that never fills up is not pushed.
            out.push_back ((float) (10.0 * std::log10 (sum / envelopeBlock + 1e-20)));
            sum = 0;
            frames = 0;
        }
    }
};

// Shifts the envelope so that its loudest point is 0 dB: with a maximum of -12 dB, a point at -42
// dB becomes -30 dB. An empty envelope stays empty.
void normalise (std::vector<float>& envelope)
{
    float loudest = -200.0f;
    for (auto v : envelope)
        loudest = std::max (loudest, v);
    for (auto& v : envelope)
        v -= loudest;
}
} // namespace

// Runs offline in fixed blocks and returns nullopt only when asked to stop. The last block is
// processed whole, so the envelope can run slightly past lengthSeconds; the plot's clamping
// absorbs that.
std::optional<Render> render (const Snapshot& s, const std::function<bool()>& shouldStop)
{
    Render result;
    result.lengthSeconds = renderLength (s[Param::decay], s[Param::predelay]);
    const auto total = (juce::int64) (result.lengthSeconds * renderRate);
    const auto capture = (size_t) rawCaptureLength (s[Param::predelay]);
    if (total < 1)
        return result;

    auto engine = std::make_unique<tesk::Engine>();
    configureEngine (*engine, s);

    std::vector<float> left ((size_t) renderBlock), right ((size_t) renderBlock);
    float* channels[] = { left.data(), right.data() };
    EnvelopeBuilder envelope { result.envelope };
    result.envelope.reserve ((size_t) (total / envelopeBlock + 1));
    result.rawLeft.reserve (capture);
    result.rawRight.reserve (capture);

    for (juce::int64 produced = 0; produced < total; produced += renderBlock)
    {
        // Asked once per block, which lets a closing view end a long render early.
        if (shouldStop())
            return std::nullopt;

        // The engine writes its output over these same buffers, so they must be cleared before
        // each block or the previous output would be fed back in as input.
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        // The impulse is a single full-scale sample in both channels at time zero; after it the
        // engine hears silence.
        if (produced == 0)
            left[0] = right[0] = 1.0f;

        engine->process (channels, channels, renderBlock);

        for (int i = 0; i < renderBlock; ++i)
        {
            if (result.rawLeft.size() < capture)
            {
                result.rawLeft.push_back (left[(size_t) i]);
                result.rawRight.push_back (right[(size_t) i]);
            }
            envelope.add (left[(size_t) i], right[(size_t) i]);
        }
    }

    normalise (result.envelope);
    return result;
}

} // namespace impulse

//==============================================================================
ImpulseView::ImpulseView (TeskReverbProcessor& p)
    : juce::Thread ("TeskReverb IR"),
      processor (p),
      self (this)
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    startThread (juce::Thread::Priority::low);
    startTimer (50);
}

ImpulseView::~ImpulseView()
{
    // The order matters: no tick may request more work, the exit flag must be up before the wake
    // so that the woken thread sees it, and the thread must end before the members it uses are
    // destroyed. Without the wake it could sleep on for up to 500 ms.
    stopTimer();
    signalThreadShouldExit();
    wake.signal();
    stopThread (3000);
}

// Polls every 50 ms and compares with the last snapshot requested, not the last one rendered, so a
// change is requested once even while its render is still running.
void ImpulseView::timerCallback()
{
    std::array<float, tesk::numParams> raw {};
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = processor.rawParams[i] != nullptr ? processor.rawParams[i]->load() : 0.0f;
    const auto s = impulse::snapshotOf (raw);

    {
        const juce::ScopedLock sl (lock);
        if (impulse::sameSnapshot (s, pendingParams))
            return;
        pendingParams = s;
    }
    // Raised after the snapshot is stored: the thread clears this flag before it reads
    // pendingParams, so a change that lands in between leads to one more pass and is not lost.
    renderRequested = true;
    wake.signal();
}

// Sleeps until a change arrives, waits for the values to settle, then renders the newest snapshot.
// A change during a render does not interrupt it; the flag it leaves set starts the next pass.
void ImpulseView::run()
{
    while (! threadShouldExit())
    {
        // The timeout is a fallback: the flag below decides whether there is work, so waking
        // without a request does nothing.
        wake.wait (500);
        if (threadShouldExit())
            return;
        if (! renderRequested.exchange (false))
            continue;

        wait (60); // settle: render only once the parameters have been still
        if (threadShouldExit())
            return;
        // The values moved during the pause. The flag is left set and the event signalled again,
        // so the next pass starts at once with a new 60 ms pause instead of rendering a value
        // already out of date.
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

        // An aborted render returns nullopt and is dropped, leaving the last published picture in
        // place.
        if (auto r = impulse::render (s, [this] { return threadShouldExit(); }))
            publish (std::move (*r), s);
    }
}

// Called on the render thread. The curve, raw samples, length and parameters are replaced under
// one lock, so paint cannot combine parts of two renders.
void ImpulseView::publish (impulse::Render r, const impulse::Snapshot& s)
{
    {
        const juce::ScopedLock sl (lock);
        envelope = std::move (r.envelope);
        rawLeft = std::move (r.rawLeft);
        rawRight = std::move (r.rawRight);
        lengthSeconds = r.lengthSeconds;
        renderedParams = s;
    }
    ++published;

    // Components must be repainted from the message thread. The captured handle gives null once
    // the view has been deleted, which makes a late callback harmless.
    juce::MessageManager::callAsync ([view = self]
    {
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
    static constexpr float left = 14, top = 14;

    float bottom() const { return top + ph; }
    // Clamped, so points past the end of the axis pile up at the right edge instead of leaving the
    // plot.
    float xAt (double seconds) const { return (float) clamp01 (seconds / length) * pw + left; }
    // The plot spans 66 dB downwards: 0 dB lies at the top, -33 dB halfway and -66 dB or less on
    // the floor.
    float yAt (float db) const { return clamp01 (db / -66.0f) * ph + top; }
};

void drawGridLine (juce::Graphics& g, int x, float top, float bottom)
{
    g.setColour (C::line.withAlpha ((juce::uint8) 0x99));
    g.drawVerticalLine (x, top, bottom);
}

void drawTimeGrid (juce::Graphics& g, const ImpulsePlot& plot)
{
    g.setFont (LookAndFeel::font (11.0f, 400));
    const auto step = impulse::gridStep (plot.length);
    // No line would fall inside the axis, which starts its lines at one step and not at zero.
    if (plot.length <= step)
        return;

    const int labelTop = (int) plot.bottom() + 1;
    for (double t = step; t < plot.length; t += step)
    {
        const auto x = (int) (std::min (t / plot.length, 1.0) * plot.pw + ImpulsePlot::left);
        if (plot.ph > 0)
            drawGridLine (g, x, ImpulsePlot::top, plot.bottom());
        // Set again for each label because drawGridLine leaves its own colour behind.
        g.setColour (C::dust);
        const auto text = (step < 1 ? juce::String (t, 1) : juce::String (juce::roundToInt (t))) + " s";
        g.drawText (text, juce::Rectangle<int> (x - 22, labelTop, 44, 14), juce::Justification::centred);
    }
}

void drawEnvelope (juce::Graphics& g, const ImpulsePlot& plot, const std::vector<float>& envelope)
{
    juce::Path curve;
    curve.startNewSubPath (ImpulsePlot::left, plot.bottom());
    // The 0.002 s per point is the envelope builder's block length; if that changes, this and the
    // line after the loop must change too, or the curve no longer matches the time grid.
    for (size_t i = 0; i < envelope.size(); ++i)
        curve.lineTo (plot.xAt ((double) i * 0.002), plot.yAt (envelope[i]));
    curve.lineTo (plot.xAt ((double) envelope.size() * 0.002), plot.bottom());
    curve.closeSubPath();

    g.setGradientFill (juce::ColourGradient (C::flare.withAlpha ((juce::uint8) 0x8c), ImpulsePlot::left, ImpulsePlot::top,
                                             C::flareDeep.withAlpha ((juce::uint8) 0x0f), ImpulsePlot::left, plot.bottom(), false));
    g.fillPath (curve);
    g.setColour (C::flare);
    g.strokePath (curve, juce::PathStrokeType (1.3f));
}

// Peak over both channels in the half-open range from..to, which must fit both vectors. The floor
// is the smallest result, and passing one above zero makes the peak usable as a divisor.
float peakOf (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to, float floor)
{
    for (size_t i = from; i < to; ++i)
        floor = std::max ({ floor, std::abs (a[i]), std::abs (b[i]) });
    return floor;
}

/** One line per loud 1 ms block of the raw response: the strong early part. */
void drawEarlyMarkers (juce::Graphics& g, const ImpulsePlot& plot, const std::vector<float>& rawL, const std::vector<float>& rawR)
{
    constexpr size_t markerBlock = 48;
    const auto n = std::min (rawL.size(), rawR.size());
    if (n < markerBlock)
        return;

    const auto peak = peakOf (rawL, rawR, 0, n, 1e-9f);
    g.setColour (C::ember);
    for (size_t b = 0; b + markerBlock <= n; b += markerBlock)
    {
        // Level relative to the loudest sample; the added 1e-9 turns a silent block into -180 dB
        // instead of minus infinity.
        const auto level = 20.0f * std::log10 (peakOf (rawL, rawR, b, b + markerBlock, 0.0f) / peak + 1e-9f);
        if (level > -30.0f)
        {
            const auto x = plot.xAt ((double) b / impulse::renderRate);
            // The 1.1 stretches the height: the loudest block reaches the top, one at -10 dB
            // starts a sixth of the way down, and one just above the -30 dB limit reaches about
            // half the plot's height.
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
    g.setColour (C::well.withAlpha ((juce::uint8) 0xd9));
    // The backing reaches 6 px beyond the text on the left and 4 px on the right, and follows the
    // text's width, not the area's.
    g.fillRoundedRectangle (area.getRight() - textWidth - 6, area.getY() - 1, textWidth + 10, lineHeight + 2, 5.0f);
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, area, juce::Justification::topRight);
}

void drawDecayReadout (juce::Graphics& g, const ImpulsePlot& plot, double decay)
{
    const auto textWidth = std::max (plot.pw - 12.0f, 0.0f);
    drawBackedText (g, decayText (decay),
                    { 20, 20, textWidth, std::min (std::max (plot.ph - 12.0f, 0.0f), 28.0f) },
                    LookAndFeel::font (22.0f, 600), C::ink);
    drawBackedText (g, "impulse response  -  drag to change decay",
                    { 20, 48, textWidth, std::clamp (plot.ph - 40.0f, 0.0f, 16.0f) }, LookAndFeel::font (11.5f, 400),
                    C::dust);
}
} // namespace

void ImpulseView::paint (juce::Graphics& g)
{
    fillPanel (g, *this);

    std::vector<float> env, rawL, rawR;
    double decay = 0, length = 1;
    {
        // Copies under the lock and draws after releasing it, so the render thread never waits for
        // the painting to finish.
        const juce::ScopedLock sl (lock);
        env = envelope;
        rawL = rawLeft;
        rawR = rawRight;
        // The decay that belongs to the curve on show, not the current setting, so during a drag
        // the number changes together with the picture.
        decay = renderedParams[Param::decay];
        length = lengthSeconds;
    }

    // Takes 14 px off each side and 14 px more below for the time labels: a 300 x 200 view has a
    // 272 x 158 plot. Tiny views end at zero, not below.
    const ImpulsePlot plot { std::max ((float) getWidth() - 28.0f, 0.0f),
                             std::max (std::max ((float) getHeight() - 28.0f, 0.0f) - 14.0f, 0.0f), length };
    drawTimeGrid (g, plot);
    if (! env.empty())
    {
        drawEnvelope (g, plot, env);
        drawEarlyMarkers (g, plot, rawL, rawR);
    }
    drawDecayReadout (g, plot, decay);
}

juce::RangedAudioParameter* ImpulseView::decayParameter() const
{
    return processor.apvts.getParameter (tesk::paramInfo (Param::decay).id);
}

void ImpulseView::mouseDown (const juce::MouseEvent&)
{
    if (auto* p = decayParameter())
    {
        // Kept in plain seconds. Each drag event computes from this start value and the total
        // distance, so rounding does not build up and dragging back to the start restores the
        // decay.
        dragStartDecay = p->convertFrom0to1 (p->getValue());
        p->beginChangeGesture();
    }
}

void ImpulseView::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* p = decayParameter())
        p->setValueNotifyingHost (p->convertTo0to1 ((float) impulse::dragDecay (dragStartDecay, e.getDistanceFromDragStartX())));
}

void ImpulseView::mouseUp (const juce::MouseEvent&)
{
    if (auto* p = decayParameter())
        p->endChangeGesture();
}

//==============================================================================
namespace tone
{

// Leaves 10 px at the left and right, 12 px above and 12 + 14 px below, the latter for the
// frequency labels: 300 x 200 gives a 280 x 162 plot.
Geometry Geometry::of (float w, float h)
{
    return { std::max (w - 20.0f, 0.0f), std::max (std::max (h - 24.0f, 0.0f) - 14.0f, 0.0f) };
}

// 20 Hz lands on x = 10 and 20 kHz on 10 + pw, with about 632 Hz in the middle. The result is not
// clamped, and f must be above zero.
float Geometry::xOf (double f) const
{
    return (float) (std::log (f / 20.0) / lnThousand) * pw + 10.0f;
}

double Geometry::frequencyAt (float x) const
{
    const auto frac = pw > 0 ? (x - 10.0f) / pw : 0.0f;
    return frac < 0 ? 20.0 : 20.0 * std::pow (1000.0, std::min (frac, 1.0f));
}

// The scale runs from +6 dB at the top to -36 dB at the floor, so a flat 0 dB response lies one
// seventh of the way down.
float Geometry::curveY (double db) const
{
    return (float) clamp01 ((6.0 - db) / 42.0) * ph + top;
}

// Samples every 2 px, the spacing at which the curve is drawn. Going on to right + 1 with x
// limited to right includes the right end too: for 0 to 5 it visits 0, 2, 4 and 5.
std::pair<float, float> curveSpan (const Geometry& g, const Values& v, float left, float right)
{
    auto lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    for (float x = left; x <= right + 1.0f; x += 2.0f)
    {
        const auto y = g.curveY (filterResponseDb (g.frequencyAt (std::min (x, right)), v.loCut, v.hiCut));
        lo = std::min (lo, y);
        hi = std::max (hi, y);
    }
    return { lo - curveClearance, hi + curveClearance };
}

// With a 162 px plot and a flat curve at about y = 35, a bar top at 60 puts the label at 42. At 40
// the place above would cross the curve, so the label goes under the cap at 44.
float labelTop (const Geometry& g, const Values& v, float centreX, float halfWidth, float barTop)
{
    // Plain variables, not a structured binding: C++17 (clang) does not let a lambda capture one.
    const auto span = curveSpan (g, v, centreX - halfWidth, centreX + halfWidth);
    const float curveTop = span.first, curveBottom = span.second;
    const auto highest = labelMargin, lowest = g.bottom() - labelHeight;
    const auto fits = [&] (float y)
    { return y >= highest && y <= lowest && (y + labelHeight <= curveTop || y >= curveBottom); };

    // Above the bar as usual; else just under its cap; else clear of the curve, below or above it.
    for (const auto y : { barTop - labelHeight - 2, barTop + 4, curveBottom + 1, curveTop - labelHeight - 1 })
        if (fits (y))
            return y;
    // The last resort checks just the plot's limits. The inner max keeps the clamp's bounds in
    // order when the plot is too low to hold a label.
    return std::clamp (barTop + 4, highest, std::max (lowest, highest));
}

// A decay of 1.8 s with ratios of 1 gives 2.34 s, so the tallest bar fills about 77 % of the plot.
// Ratios below 1 do not shrink the scale; their bars get shorter instead.
double timeScale (const Values& v)
{
    return std::max (std::max ({ 1.0, v.ratioLo, v.ratioMid, v.ratioHi }) * v.decay * 1.3, 0.5);
}

// Multiplying after each addition makes the order count, so two values that swap places also
// change the result.
float hash (const Values& v)
{
    float h = 0;
    for (double x : { v.decay, v.ratioLo, v.ratioMid, v.ratioHi, v.xoverLo, v.xoverHi, v.loCut })
        h = (h + (float) x) * 1.31f;
    return h + (float) v.hiCut;
}

// Where both handles are in reach the low one wins. If they coincide, dragging it to the left
// uncovers the high one again.
Param hit (const Geometry& g, const Values& v, float x)
{
    const auto xLo = g.xOf (v.xoverLo), xHi = g.xOf (v.xoverHi);
    if (std::abs (x - xLo) < 7) return Param::xoverLo;
    if (std::abs (x - xHi) < 7) return Param::xoverHi;
    if (x < xLo) return Param::ratioLo;
    if (x < xHi) return Param::ratioMid;
    return Param::ratioHi;
}

double ratioAt (const Geometry& g, const Values& v, float y, double frozenScale)
{
    const auto frac = g.ph > 0 ? (g.bottom() - y) / g.ph : 0.0f;
    return clamp01 ((double) frac) * frozenScale / std::max (v.decay, 0.2);
}

double crossoverAt (const Geometry& g, const Values& v, Param target, float x)
{
    const auto f = g.frequencyAt (x);
    // The crossovers may meet but not pass each other; a target other than xoverLo is treated as
    // the high one.
    return target == Param::xoverLo ? std::min (f, v.xoverHi) : std::max (f, v.xoverLo);
}

// Each filter is about 3 dB down at its cut frequency and 12.3 dB down an octave beyond it, and
// the two add up in dB.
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
ToneView::ToneView (juce::AudioProcessorValueTreeState& state) : apvts (state)
{
    startTimer (33);
}

tone::Values ToneView::values() const
{
    const auto raw = [this] (Param p)
    {
        auto* v = apvts.getRawParameterValue (tesk::paramInfo (p).id);
        return v != nullptr ? (double) v->load() : tesk::paramInfo (p).def;
    };
    // Positional: the order must match the members of tone::Values.
    return { raw (Param::decay), raw (Param::ratioLo), raw (Param::ratioMid), raw (Param::ratioHi),
             raw (Param::xoverLo), raw (Param::xoverHi), raw (Param::loCut), raw (Param::hiCut) };
}

tone::Geometry ToneView::geometry() const
{
    return tone::Geometry::of ((float) getWidth(), (float) getHeight());
}

// The index is clamped, so noTarget would give the last parameter rather than null; check for it
// before calling.
juce::RangedAudioParameter* ToneView::parameter (int p) const
{
    return apvts.getParameter (tesk::paramInfo (static_cast<Param> (std::clamp (p, 0, tesk::numParams - 1))).id);
}

float ToneView::hash() const { return tone::hash (values()); }

void ToneView::timerCallback()
{
    const auto h = hash();
    // No listener reports parameter changes, so this comparison is what redraws the view after
    // edits, automation and drags alike.
    if (! (h == lastHash))
    {
        lastHash = h;
        repaint();
    }
}

void ToneView::set (Param p, double value)
{
    const auto index = std::clamp ((int) p, 0, tesk::numParams - 1);
    if (auto* param = parameter (index))
    {
        const auto& info = tesk::paramInfo (static_cast<Param> (index));
        param->setValueNotifyingHost (param->convertTo0to1 ((float) std::clamp (value, info.min, info.max)));
    }
}

Param ToneView::hit (juce::Point<float> pt) const { return tone::hit (geometry(), values(), pt.x); }

void ToneView::mouseMove (const juce::MouseEvent& e)
{
    const auto target = hit (e.position);
    setMouseCursor (target == Param::xoverLo || target == Param::xoverHi ? juce::MouseCursor::LeftRightResizeCursor
                                                                          : juce::MouseCursor::UpDownResizeCursor);
}

// The target and the time scale are fixed here for the whole drag, so passing over another handle
// does not switch to it. The gesture opens before the first value is sent, and the closing call
// makes a plain click set the value under the mouse.
void ToneView::mouseDown (const juce::MouseEvent& e)
{
    dragTarget = hit (e.position);
    frozenScale = tone::timeScale (values());
    if (auto* p = parameter (dragTarget))
        p->beginChangeGesture();
    mouseDrag (e);
}

void ToneView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragTarget == noTarget)
        return;
    const auto target = static_cast<Param> (dragTarget);
    const auto g = geometry();
    const auto v = values();
    if (target == Param::xoverLo || target == Param::xoverHi)
        set (target, tone::crossoverAt (g, v, target, e.position.x));
    else
        set (target, tone::ratioAt (g, v, e.position.y, frozenScale));
}

void ToneView::mouseUp (const juce::MouseEvent&)
{
    if (dragTarget != noTarget)
        if (auto* p = parameter (dragTarget))
            p->endChangeGesture();
    // Releases the frozen scale and the highlight. Neither is part of the hash, so the timer would
    // not notice, and the repaint has to be asked for here.
    dragTarget = noTarget;
    repaint();
}

namespace
{
void drawFrequencyGrid (juce::Graphics& g, const tone::Geometry& geo)
{
    g.setFont (LookAndFeel::font (11.0f, 400));
    for (int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const auto x = (int) geo.xOf (f);
        if (geo.ph > 0)
            drawGridLine (g, x, tone::Geometry::top, geo.bottom());
        g.setColour (C::dust);
        const auto text = f < 1000 ? juce::String (f) : juce::String (f / 1000) + "k";
        g.drawText (text, juce::Rectangle<int> (x - 16, (int) geo.bottom() + 1, 32, 14), juce::Justification::centred);
    }
}

void drawBandBar (juce::Graphics& g, const tone::Geometry& geo, const tone::Values& v, float left, float right,
                  double bandDecay, double scale, bool dragged)
{
    const auto bottom = geo.bottom();
    // A band of 1.8 s on a 2.34 s scale is about 125 px high in a 162 px plot.
    const auto barTop = bottom - (float) clamp01 (bandDecay / scale) * geo.ph;
    const auto x = left + 1.5f;
    const auto bw = std::max (right - left - 3.0f, 0.0f);
    const auto bh = std::max (bottom - barTop, 0.0f);

    g.setGradientFill (juce::ColourGradient (C::ember.withAlpha ((juce::uint8) (dragged ? 0x8c : 0x59)), 0, barTop,
                                             C::ember.withAlpha ((juce::uint8) 0x0a), 0, bottom, false));
    g.fillRoundedRectangle (x, barTop, bw, bh, 4.0f);
    g.setColour (C::ember);
    g.fillRoundedRectangle (x, barTop, bw, 2.5f, 1.2f);
    if (bw > 50)
    {
        const auto font = LookAndFeel::font (12.0f, 600);
        const auto text = decayText (bandDecay);
        const auto halfWidth = font.getStringWidthFloat (text) / 2 + 3;
        // Passes the text's width, not the bar's, so a curve that dips elsewhere over the bar does
        // not push the label away.
        const auto y = tone::labelTop (geo, v, x + bw / 2, halfWidth, barTop);
        g.setColour (C::ink);
        g.setFont (font);
        g.drawText (text, juce::Rectangle<float> (x, y, bw, tone::labelHeight), juce::Justification::centred);
    }
}

void drawCrossoverHandle (juce::Graphics& g, const tone::Geometry& geo, float x)
{
    g.setColour (C::dust);
    g.drawLine (x, tone::Geometry::top, x, geo.bottom(), 1.0f);
    // The dot stands on the plot's floor, clear of the frequency labels underneath.
    g.setColour (C::ink);
    g.fillEllipse (x - 4.5f, geo.bottom() - 9.5f, 9.0f, 9.0f);
}

void drawFilterCurve (juce::Graphics& g, const tone::Geometry& geo, const tone::Values& v)
{
    juce::Path curve;
    curve.startNewSubPath (10.0f, geo.curveY (tone::filterResponseDb (20.0, v.loCut, v.hiCut)));
    for (int i = 2; i <= (int) geo.pw; i += 2)
    {
        // The inverse of xOf, worked out in double for each pixel offset i from the plot's left
        // edge.
        const auto f = 20.0 * std::pow (1000.0, std::min ((double) i / geo.pw, 1.0));
        curve.lineTo ((float) i + 10.0f, geo.curveY (tone::filterResponseDb (f, v.loCut, v.hiCut)));
    }
    g.setColour (C::flare);
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}
} // namespace

void ToneView::paint (juce::Graphics& g)
{
    fillPanel (g, *this);

    const auto geo = geometry();
    const auto v = values();
    // Uses the scale that mouseDrag computes with, so the bar's top stays under the mouse.
    const auto scale = dragTarget != noTarget ? frozenScale : tone::timeScale (v);
    drawFrequencyGrid (g, geo);

    const auto xLo = geo.xOf (v.xoverLo), xHi = geo.xOf (v.xoverHi);
    const float edges[] = { 10.0f, xLo, xHi, 10.0f + geo.pw };
    const double ratios[] = { v.ratioLo, v.ratioMid, v.ratioHi };
    // Counting up from ratioLo relies on the low, mid and high ratios being consecutive in Param.
    for (int k = 0; k < 3; ++k)
        drawBandBar (g, geo, v, edges[k], edges[k + 1], ratios[k] * v.decay, scale, dragTarget == Param::ratioLo + k);

    drawCrossoverHandle (g, geo, xLo);
    drawCrossoverHandle (g, geo, xHi);
    // Drawn last, so that bars and handles do not cover it.
    drawFilterCurve (g, geo, v);
}

//==============================================================================
namespace meter
{

// Rises to a new peak at once and otherwise falls by a constant factor per tick.
float nextLevel (float level, float peak) { return std::max (level * releasePerTick, peak); }

// The scale runs from -60 dB to +6 dB: a level of 1.0 fills 60/66, about 91 %, and 0.5 about 82 %.
// Zero is handled apart because its logarithm is minus infinity.
float fillFraction (float level)
{
    const auto m = level > 0 ? std::max (20.0f * std::log10 (level), -60.0f) + 60.0f : 0.0f;
    return clamp01 (m / 66.0f);
}

juce::Colour topColour (float level) { return level >= 1.0f ? juce::Colours::red : C::ember; }

} // namespace meter

// Keeps the pointer, so the two atomics, left then right, must outlive the meter.
Meter::Meter (std::atomic<float>* peaks, const juce::String& caption) : source (peaks), label (caption)
{
    startTimer (33);
}

void Meter::timerCallback()
{
    // Reading and clearing in one step means a peak written between ticks is not lost. It also
    // means one reader per pair: a second meter on the same atomics would take peaks away from
    // this one.
    levelLeft = meter::nextLevel (levelLeft, source[0].exchange (0.0f));
    levelRight = meter::nextLevel (levelRight, source[1].exchange (0.0f));
    repaint();
}

void Meter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto lh = std::min (h, 16.0f);
    const auto bh = h - lh;

    g.setColour (C::dust);
    g.setFont (LookAndFeel::font (11.0f, 500));
    g.drawText (label, juce::Rectangle<float> (0, bh, w, lh), juce::Justification::centred, true);

    const auto bw = (w - 4.0f) * 0.5f;
    const std::pair<float, float> bars[] = { { 0.0f, levelLeft }, { 4.0f + bw, levelRight } };
    for (const auto& [x, v] : bars)
    {
        g.setColour (C::well);
        g.fillRoundedRectangle (x, 0, bw, bh, 3.0f);
        const auto fh = meter::fillFraction (v) * bh;
        // The gradient spans the full bar height, not the filled part, so the colour at a given
        // height does not shift as the level moves below 1.0.
        g.setGradientFill (juce::ColourGradient (C::flareDeep, 0, bh, meter::topColour (v), 0, 0, false));
        g.fillRoundedRectangle (x, bh - fh, bw, fh, 3.0f);
    }
}

} // namespace tui
